#include <windows.h>

#include <climits>
#include <string_view>
#include <vector>

#include "platform/charset_os.h"

namespace brenwick::charset_os {
namespace {

struct CodePageName {
  std::string_view name;
  UINT codePage;
};

// The resolved names (charset.cpp) of the character sets converted here, and
// their code pages. ISO-8859-1 resolves to windows-1252 and UTF-8 never gets
// here; Windows has no code page for ISO-8859-10, -14 and -16.
constexpr CodePageName CodePages[] = {
    {"windows-1250", 1250},  {"windows-1251", 1251}, {"windows-1252", 1252}, {"windows-1253", 1253},
    {"windows-1254", 1254},  {"windows-1255", 1255}, {"windows-1256", 1256}, {"windows-1257", 1257},
    {"windows-1258", 1258},  {"cp1250", 1250},       {"cp1251", 1251},       {"cp1253", 1253},
    {"cp1254", 1254},        {"cp1255", 1255},       {"cp1256", 1256},       {"cp1257", 1257},
    {"cp1258", 1258},        {"iso-8859-2", 28592},  {"iso-8859-3", 28593},  {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},   {"iso-8859-6", 28596},  {"iso-8859-7", 28597},  {"iso-8859-8", 28598},
    {"iso-8859-8-i", 28598}, {"iso-8859-9", 28599},  {"iso-8859-13", 28603}, {"iso-8859-15", 28605},
    {"windows-874", 874},    {"koi8-r", 20866},      {"koi8-u", 21866},      {"ibm866", 866},
    {"cp866", 866},          {"gbk", 936},           {"gb18030", 54936},     {"big5", 950},
    {"cp932", 932},          {"euc-jp", 20932},      {"iso-2022-jp", 50220}, {"cp949", 949},
    {"macintosh", 10000},    {"utf-7", 65000},
};

UINT CodePageOf(const std::string& name) {
  for (const CodePageName& entry : CodePages) {
    if (entry.name == name) return entry.codePage;
  }
  return 0;
}

// The start of the UTF-8 character that holds position in text.
size_t CharacterStart(const std::string& text, size_t position) {
  while (position > 0 && (static_cast<unsigned char>(text[position]) & 0xC0) == 0x80) {
    --position;
  }
  return position;
}

}  // namespace

bool AppendConverted(const std::string& name, std::string_view bytes, size_t limit,
                     std::string& out) {
  const UINT codePage = CodePageOf(name);
  if (codePage == 0 || IsValidCodePage(codePage) == 0) return false;
  if (bytes.empty()) return true;  // MultiByteToWideChar refuses an empty input
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return false;

  // No flags: several code pages (ISO-2022-JP among them) take none, and
  // without MB_ERR_INVALID_CHARS an invalid sequence becomes the code page's
  // default character rather than failing the call.
  const int inputLength = static_cast<int>(bytes.size());
  const int wideLength = MultiByteToWideChar(codePage, 0, bytes.data(), inputLength, nullptr, 0);
  if (wideLength <= 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(wideLength));
  if (MultiByteToWideChar(codePage, 0, bytes.data(), inputLength, wide.data(), wideLength) !=
      wideLength) {
    return false;
  }
  const int utf8Length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (utf8Length <= 0) return false;
  std::string utf8(static_cast<size_t>(utf8Length), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), utf8Length, nullptr,
                          nullptr) != utf8Length) {
    return false;
  }
  if (utf8.size() > limit) utf8.resize(CharacterStart(utf8, limit));
  out += utf8;
  return true;
}

}  // namespace brenwick::charset_os
