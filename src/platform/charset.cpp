#include "platform/charset.h"

#include <limits>

#include "platform/charset_os.h"

namespace brenwick {
namespace {

// Labels resolved to another before lookup. UTF-8 stands for every label
// whose bytes are taken as they are. The others are the supersets that mail
// so labelled is written in (and that Windows' own code pages for them
// decode), so that, for instance, Windows-1252's quotation marks in a
// message labelled ISO-8859-1 are read as quotation marks, not as C1
// controls.
struct LabelAlias {
  std::string_view label;
  std::string_view name;
};

constexpr std::string_view Utf8Name = "utf-8";

constexpr LabelAlias Aliases[] = {
    {"utf8", Utf8Name},
    {"us-ascii", Utf8Name},
    {"ascii", Utf8Name},
    {"ansi_x3.4-1968", Utf8Name},
    {"iso-8859-1", "windows-1252"},
    {"iso8859-1", "windows-1252"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-1:1987", "windows-1252"},
    {"latin1", "windows-1252"},
    {"l1", "windows-1252"},
    {"cp819", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    {"gb2312", "gbk"},
    {"gb_2312-80", "gbk"},
    {"csgb2312", "gbk"},
    {"euc-cn", "gbk"},
    {"x-gbk", "gbk"},
    {"cp936", "gbk"},
    {"euc-kr", "cp949"},
    {"ks_c_5601-1987", "cp949"},
    {"ks_c_5601-1989", "cp949"},
    {"ksc5601", "cp949"},
    {"csksc56011987", "cp949"},
    {"uhc", "cp949"},
    {"windows-949", "cp949"},
    {"shift_jis", "cp932"},
    {"shift-jis", "cp932"},
    {"sjis", "cp932"},
    {"x-sjis", "cp932"},
    {"ms_kanji", "cp932"},
    {"csshiftjis", "cp932"},
    {"windows-31j", "cp932"},
    {"tis-620", "windows-874"},
    {"iso-8859-11", "windows-874"},
};

bool IsTrimmed(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

// Only these bytes reach the platform's lookup: iconv reads "/" as the start
// of options ("//IGNORE"), and no charset name needs anything else.
bool IsLabelByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
         c == ':' || c == '+';
}

// The name the label resolves to (Aliases), or empty for a label that can
// name no character set.
std::string ResolveLabel(std::string_view label) {
  label = Trim(label);
  label = Trim(label.substr(0, label.find('*')));  // RFC 2231: charset*language
  if (label.empty() || label.size() > MaxCharsetLabelLength) return {};
  std::string name(label);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!IsLabelByte(c)) return {};
  }
  for (const LabelAlias& alias : Aliases) {
    if (alias.label == name) return std::string(alias.name);
  }
  return name;
}

// Character sets whose text of ASCII bytes alone is not ASCII: the wide
// Unicode forms, the 7-bit ones that shift with escapes or "+", EBCDIC.
constexpr std::string_view NotAsciiCompatible[] = {"utf-16",   "utf-32", "ucs-2", "ucs-4", "utf-7",
                                                   "iso-2022", "hz",     "cp037", "cp500", "ibm"};

bool IsAscii(std::string_view bytes) {
  unsigned char any = 0;
  for (const char c : bytes) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

bool KeepsAscii(std::string_view name) {
  for (const std::string_view prefix : NotAsciiCompatible) {
    if (name.starts_with(prefix)) return false;
  }
  return true;
}

}  // namespace

bool AppendAsUtf8(std::string_view charset, std::string_view bytes, std::string& out) {
  const std::string name = ResolveLabel(charset);
  if (name.empty()) return false;
  // Most text of most messages is ASCII, which every character set but a
  // few writes as ASCII: it needs no conversion.
  if (name == Utf8Name || (KeepsAscii(name) && IsAscii(bytes))) {
    out.append(bytes);
    return true;
  }
  constexpr size_t MaxSize = std::numeric_limits<size_t>::max();
  const size_t limit = bytes.size() > MaxSize / MaxUtf8BytesPerInputByte
                           ? MaxSize
                           : bytes.size() * MaxUtf8BytesPerInputByte;
  return charset_os::AppendConverted(name, bytes, limit, out);
}

std::string ToUtf8(std::string_view charset, std::string_view bytes) {
  std::string out;
  if (!AppendAsUtf8(charset, bytes, out)) out.assign(bytes);
  return out;
}

}  // namespace brenwick
