#include "storage/dom_text.h"

#include "message/text_helpers.h"
#include "platform/xml_dom.h"

namespace brenwick {

WideText::WideText(const char* text) {
  Bstr converted = nullptr;
  const uint32_t status = AnsiToBstr(&converted, text);
  if (status != 0) {
    DomError error;
    error.code = static_cast<int32_t>(status);
    throw error;
  }
  text_.reset(converted);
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
