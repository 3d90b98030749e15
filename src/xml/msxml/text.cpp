#include "xml/msxml/text.h"

#include <cstdint>
#include <new>

#include "xml/xml_dom.h"
#include "xml/xml_dom_rules.h"

namespace brenwick {
namespace {

// What a text that cannot be converted raises.
constexpr int32_t Unexpected = static_cast<int32_t>(0x8000FFFF);  // E_UNEXPECTED

}  // namespace

BstrText::BstrText(std::string_view text) {
  // The text is converted with its NUL and the result cut before the last
  // unit, as the NUL-terminated texts of the dictionary always were: a text
  // ending in a lead byte of a double-byte code page keeps converting the same.
  const std::string terminated(text);
  const int length = static_cast<int>(terminated.size()) + 1;
  const int units = MultiByteToWideChar(CP_ACP, 0, terminated.c_str(), length, nullptr, 0);
  if (units <= 0) RaiseDomError(Unexpected);
  text_ = SysAllocStringLen(nullptr, static_cast<UINT>(units - 1));
  if (text_ == nullptr) throw std::bad_alloc();
  MultiByteToWideChar(CP_ACP, 0, terminated.c_str(), length, text_, units);
  text_[units - 1] = L'\0';
}

std::string BstrText::Ansi() const {
  const int length = static_cast<int>(SysStringLen(text_));
  if (length == 0) return {};
  const int size = WideCharToMultiByte(CP_ACP, 0, text_, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text_, length, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace brenwick
