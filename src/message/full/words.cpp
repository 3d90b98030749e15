#include "message/full/words.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "message/full/token_counts.h"
#include "message/full/word_masks.h"

namespace brenwick {
namespace {

constexpr std::string_view UrlPrefix = "url:";
// "scheme://": the separators after a URL's scheme.
constexpr std::string_view SchemeEnd = "://";
// Second-level labels under which a country's registry hands out names
// (co.uk, com.au, or.jp): a domain under one of them keeps three labels.
constexpr std::string_view RegistryLabels[] = {"co",  "com", "net", "org", "ac", "gov",
                                               "edu", "ne",  "or",  "go",  "gob"};
// A country's top-level label has two letters.
constexpr size_t CountryLabelLength = 2;

bool IsAddress(std::string_view host) {
  for (const char c : host) {
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool IsScheme(std::string_view word) {
  return word == "http" || word == "https" || word == "HTTP" || word == "HTTPS" || word == "ftp";
}

// A UTF-8 character of three bytes (U+0800 to U+FFFF) at the start of text:
// its code point, or 0 when text does not start with one.
uint32_t ThreeByteCharacter(std::string_view text) {
  if (text.size() < 3) return 0;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if ((byte(0) & 0xF0) != 0xE0 || (byte(1) & 0xC0) != 0x80 || (byte(2) & 0xC0) != 0x80) return 0;
  return ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
}

// Writing without spaces between words: CJK ideographs, kana, Hangul and
// the full-width forms. Their runs are cut into pairs of characters.
bool IsUnspacedScript(uint32_t point) {
  return (point >= 0x3040 && point <= 0x30FF) || (point >= 0x3400 && point <= 0x9FFF) ||
         (point >= 0xAC00 && point <= 0xD7AF) || (point >= 0xFF10 && point <= 0xFF5A);
}

// The white space and punctuation of those scripts: the ideographic space,
// comma and full stop, the full-width comma, and U+3000 to U+303F in all.
bool IsUnspacedSeparator(uint32_t point) {
  return (point >= 0x3000 && point <= 0x303F) || point == 0xFF0C || point == 0xFF01 ||
         point == 0xFF1F;
}

// Counts a word of the spaced scripts when its length suits.
void AddSpacedWord(std::string_view word, std::string_view prefix, TokenCounts& tokens) {
  if (word.size() >= FullWordMinBytes && word.size() <= FullWordMaxBytes) tokens.Add(prefix, word);
}

// Counts the tokens of one word as the separators delimit it: the runs of
// unspaced scripts in it as overlapping pairs of characters (a run of one as
// that character), the rest as words.
void AddWord(std::string_view word, std::string_view prefix, TokenCounts& tokens) {
  size_t spacedStart = 0;
  size_t at = 0;
  while (at < word.size()) {
    const uint32_t point = ThreeByteCharacter(word.substr(at));
    const bool unspaced = point != 0 && IsUnspacedScript(point);
    if (point == 0 || (!unspaced && !IsUnspacedSeparator(point))) {
      ++at;
      continue;
    }
    AddSpacedWord(word.substr(spacedStart, at - spacedStart), prefix, tokens);
    if (!unspaced) {
      at += 3;
      spacedStart = at;
      continue;
    }
    // A run of unspaced characters, three bytes each.
    const size_t runStart = at;
    while (at < word.size() && IsUnspacedScript(ThreeByteCharacter(word.substr(at)))) at += 3;
    const size_t characters = (at - runStart) / 3;
    if (characters == 1) tokens.Add(prefix, word.substr(runStart, 3));
    for (size_t pair = 0; pair + 1 < characters; ++pair) {
      tokens.Add(prefix, word.substr(runStart + 3 * pair, 6));
    }
    spacedStart = at;
  }
  AddSpacedWord(word.substr(spacedStart), prefix, tokens);
}

}  // namespace

std::string_view HostDomain(std::string_view host) {
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (IsAddress(host)) return host;
  const size_t last = host.rfind('.');
  if (last == std::string_view::npos || last == 0) return host;
  const size_t second = host.rfind('.', last - 1);
  if (second == std::string_view::npos) return host;
  const std::string_view secondLabel = host.substr(second + 1, last - second - 1);
  bool registry = host.size() - last - 1 == CountryLabelLength;
  if (registry) {
    registry = false;
    for (const std::string_view label : RegistryLabels) registry = registry || secondLabel == label;
  }
  if (registry) {
    const size_t third = second == 0 ? std::string_view::npos : host.rfind('.', second - 1);
    return third == std::string_view::npos ? host : host.substr(third + 1);
  }
  return host.substr(second + 1);
}

void AddWords(std::string_view text, std::string_view prefix, TokenCounts& tokens) {
  const size_t size = text.size();
  if (size == 0) return;
  bool afterScheme = false;  // the word before the last separators was a scheme
  // The words are the runs of bytes that are not separators; a run may go on
  // from one block into the next. The bytes past the text are separators, in
  // a last block of its own when the text fills its blocks.
  bool inWord = false;
  size_t wordStart = 0;
  bool longCharacters = false;  // of the word so far, in the blocks before
  for (size_t base = 0; base <= size; base += WordMaskBytes) {
    WordMasks masks;
    if (size - base >= WordMaskBytes) {
      masks = WordMasksOf(text.data() + base);
    } else {
      char last[WordMaskBytes];
      std::memset(last, ' ', sizeof last);
      std::memcpy(last, text.data() + base, size - base);
      masks = WordMasksOf(last);
    }
    const uint64_t inside = ~masks.separators;
    // Bit i: byte i starts a word or ends one.
    uint64_t edges = inside ^ ((inside << 1) | uint64_t{inWord});
    while (edges != 0) {
      const size_t bit = static_cast<size_t>(__builtin_ctzll(edges));
      edges &= edges - 1;
      if (!inWord) {
        wordStart = base + bit;
        inWord = true;
        continue;
      }
      inWord = false;
      const size_t from = wordStart > base ? wordStart - base : 0;
      const uint64_t wordBits = ((uint64_t{1} << bit) - 1) & ~((uint64_t{1} << from) - 1);
      const size_t end = base + bit;
      const std::string_view word = text.substr(wordStart, end - wordStart);
      if (longCharacters || (masks.leads & wordBits) != 0) {
        AddWord(word, prefix, tokens);
      } else {
        AddSpacedWord(word, prefix, tokens);  // no character of three bytes: the common case
      }
      longCharacters = false;
      if (afterScheme) tokens.Add(UrlPrefix, HostDomain(word));
      afterScheme = IsScheme(word) && text.substr(end, SchemeEnd.size()) == SchemeEnd;
    }
    if (inWord) {
      const size_t from = wordStart > base ? wordStart - base : 0;
      longCharacters = longCharacters || (masks.leads >> from) != 0;
    }
  }
}

}  // namespace brenwick
