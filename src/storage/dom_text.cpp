#include "storage/dom_text.h"

#include <cstring>

#include "platform/xml_dom.h"

namespace brenwick {

char* WideToAnsi(const char16_t* wide, char* out, int32_t outSize) {
  if (out == nullptr || outSize <= 0) return out;
  if (wide == nullptr || WideToAnsiChars(wide, -1, out, outSize) == 0) {
    // The conversion leaves an unterminated prefix when the text does not fit:
    // cut it at the last byte the buffer can hold. Any other failure empties it.
    const bool convertible = wide != nullptr && WideToAnsiChars(wide, -1, nullptr, 0) > 0;
    out[convertible ? outSize - 1 : 0] = '\0';
  }
  return out;
}

uint32_t AnsiToBstr(Bstr* result, const char* text) {
  const int32_t units = AnsiToWideChars(text, -1, nullptr, 0);
  if (units <= 0) return StatusUnexpected;
  Bstr converted = AllocBstr(static_cast<uint32_t>(units - 1));
  if (converted == nullptr) return StatusOutOfMemory;
  AnsiToWideChars(text, -1, converted, units);
  converted[units - 1] = u'\0';
  *result = converted;
  return 0;
}


WideText::WideText(const char* text) {
  const size_t length = std::strlen(text);
  if (length < InlineUnits) {
    // The length with the terminator, which is converted along.
    const int32_t units = AnsiToWideChars(text, static_cast<int32_t>(length) + 1, inline_,
                                          static_cast<int32_t>(InlineUnits));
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
  // A short text (a count, a name, most tokens) converts in one pass into a
  // buffer that holds it in any code page: a UTF-16 unit never takes more
  // than three bytes.
  char small[128];
  if (text.size() <= sizeof small / 3) {
    const int32_t written =
        WideToAnsiChars(text.data(), units, small, static_cast<int32_t>(sizeof small));
    return written > 0 ? std::string(small, static_cast<size_t>(written)) : std::string();
  }
  const int32_t needed = WideToAnsiChars(text.data(), units, nullptr, 0);
  if (needed <= 0) return {};
  std::string out(static_cast<size_t>(needed), '\0');
  WideToAnsiChars(text.data(), units, out.data(), needed);
  return out;
}

}  // namespace brenwick
