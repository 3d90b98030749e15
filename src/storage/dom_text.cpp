#include "storage/dom_text.h"

#include <cstring>

#include "message/text_helpers.h"
#include "platform/xml_dom.h"

namespace brenwick {

WideText::WideText(const char* text) {
  if (std::strlen(text) < InlineUnits) {
    const int32_t units =
        AnsiToWideChars(text, -1, inline_, static_cast<int32_t>(InlineUnits));
    if (units > 0) {
      view_ = std::u16string_view(inline_, static_cast<size_t>(units - 1));
      return;
    }
  }
  Bstr converted = nullptr;
  const uint32_t status = AnsiToBstr(&converted, text);
  if (status != 0) {
    DomError error;
    error.code = static_cast<int32_t>(status);
    throw error;
  }
  long_.reset(converted);
  view_ = std::u16string_view(converted, BstrLength(converted));
}

std::string AnsiText(std::u16string_view text) {
  if (text.empty()) return {};
  const int32_t units = static_cast<int32_t>(text.size());
  const int32_t needed = WideToAnsiChars(text.data(), units, nullptr, 0);
  if (needed <= 0) return {};
  std::string out(static_cast<size_t>(needed), '\0');
  WideToAnsiChars(text.data(), units, out.data(), needed);
  return out;
}

}  // namespace brenwick
