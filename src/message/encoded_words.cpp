#include "message/encoded_words.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "message/base64.h"
#include "platform/charset.h"
#include "text/text_helpers.h"

namespace brenwick {
namespace {

// The parts of one encoded word: views into the header text.
struct EncodedWord {
  std::string_view charset;  // with its "*language", if any
  char encoding = 0;         // 'B' or 'Q'
  std::string_view text;
  size_t end = 0;  // just past its "?="
};

// A charset token: printable ASCII but RFC 2047's especials, of which "." is
// allowed all the same, as real names have it ("ansi_x3.4-1968").
bool IsCharsetByte(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  if (byte <= ' ' || byte >= 0x7F) return false;
  return std::strchr("()<>@,;:\"/[]?=", byte) == nullptr;
}

bool IsEncodedTextByte(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte > ' ' && byte < 0x7F && byte != '?';
}

bool IsLinearWhiteSpace(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Reads the encoded word that may start at start, where value has "=?". No
// byte at or past start + MaxEncodedWordLength is read: a word is found
// within that many bytes or not at all.
bool ParseEncodedWord(std::string_view value, size_t start, EncodedWord& word) {
  const size_t limit = std::min(value.size(), start + MaxEncodedWordLength);
  size_t i = start + 2;
  while (i < limit && IsCharsetByte(value[i])) ++i;
  // The charset, "?", the encoding and "?" must lie within the limit.
  if (i == start + 2 || i + 2 >= limit || value[i] != '?' || value[i + 2] != '?') return false;
  word.charset = value.substr(start + 2, i - (start + 2));
  word.encoding = static_cast<char>(FoldCase(value[i + 1]));
  if (word.encoding != 'B' && word.encoding != 'Q') return false;
  i += 3;
  const size_t textStart = i;
  while (i < limit && IsEncodedTextByte(value[i])) ++i;
  if (i + 1 >= limit || value[i] != '?' || value[i + 1] != '=') return false;
  word.text = value.substr(textStart, i - textStart);
  word.end = i + 2;
  return true;
}

// Appends the bytes of base64 text to out; false (out unchanged) when it is
// not valid base64.
bool AppendBase64(std::string_view text, std::string& out) {
  // text is shorter than its word, so it and its decoding fit.
  std::array<char, MaxEncodedWordLength + 1> input;
  std::array<char, MaxEncodedWordLength> output;
  std::memcpy(input.data(), text.data(), text.size());
  input[text.size()] = '\0';
  const int32_t count =
      DecodeBase64(input.data(), output.data(), static_cast<int32_t>(output.size()));
  if (count < 0) return false;
  out.append(output.data(), static_cast<size_t>(count));
  return true;
}

// Appends the bytes of Q text to out. A "=" without two hexadecimal digits
// after it is kept as it is: the rest of the word still reads.
void AppendQ(std::string_view text, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      out += ' ';
      continue;
    }
    const int high = c == '=' && i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
    const int low = high < 0 ? -1 : HexDigitValue(text[i + 2]);
    if (low < 0) {
      out += c;
      continue;
    }
    out += static_cast<char>((high << 4) | low);
    i += 2;
  }
}

bool AppendWordBytes(const EncodedWord& word, std::string& out) {
  if (word.encoding == 'B') return AppendBase64(word.text, out);
  AppendQ(word.text, out);
  return true;
}

}  // namespace

std::string DecodeHeaderText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  // The decoded bytes of the latest run of adjacent words in one charset,
  // not yet converted, and that charset.
  std::string run;
  std::string_view runCharset;
  const auto convertRun = [&]() {
    if (run.empty()) return;
    if (!AppendAsUtf8(runCharset, run, out)) out += run;
    run.clear();
  };
  std::string bytes;  // of the word being read
  bool afterWord = false;
  size_t position = 0;  // the first byte not yet taken
  for (;;) {
    const size_t start = value.find("=?", position);
    if (start == std::string_view::npos) break;
    EncodedWord word;
    bytes.clear();
    if (!ParseEncodedWord(value, start, word) || !AppendWordBytes(word, bytes)) {
      // Not a word: its "=?" is text, and a word may start right after it.
      convertRun();
      out.append(value.substr(position, start + 2 - position));
      position = start + 2;
      afterWord = false;
      continue;
    }
    const std::string_view gap = value.substr(position, start - position);
    if (!afterWord || !IsLinearWhiteSpace(gap)) {
      convertRun();
      out.append(gap);
    } else if (!EqualsNoCase(runCharset, word.charset)) {
      convertRun();
    }
    runCharset = word.charset;
    run += bytes;
    position = word.end;
    afterWord = true;
  }
  convertRun();
  out.append(value.substr(position));
  return out;
}

}  // namespace brenwick
