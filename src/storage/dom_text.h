// Texts between the ANSI code page of the dictionary and the UTF-16 of the
// XML DOM.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace brenwick {

// Status codes of AnsiToBstr.
inline constexpr uint32_t StatusUnexpected = 0x8000FFFF;   // E_UNEXPECTED
inline constexpr uint32_t StatusOutOfMemory = 0x8007000E;  // E_OUTOFMEMORY

// Converts a NUL-terminated UTF-16 string into the ANSI code page. The output
// is always NUL-terminated within outSize bytes: a text that does not fit is
// cut. Returns out.
char* WideToAnsi(const char16_t* wide, char* out, int32_t outSize);

// Converts a NUL-terminated ANSI string into a new BSTR stored in *result,
// which the caller frees with FreeBstr. Returns 0, StatusUnexpected when the
// text cannot be converted or StatusOutOfMemory; on failure *result is untouched.
uint32_t AnsiToBstr(Bstr* result, const char* text);

// A wide copy of an ANSI text, freed with the object. Short texts (names,
// counts, most tokens) are held in the object; longer ones in a string made
// with AnsiToBstr.
class WideText {
 public:
  // Raises DomError with AnsiToBstr's status when the text cannot be converted.
  explicit WideText(const char* text);
  // The view may point into the object itself.
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;
  std::u16string_view View() const { return view_; }

 private:
  struct Free {
    void operator()(char16_t* text) const { FreeBstr(text); }
  };
  // A byte of ANSI text never takes more than one UTF-16 unit.
  static constexpr size_t InlineUnits = 64;
  char16_t inline_[InlineUnits];
  std::unique_ptr<char16_t, Free> long_;
  std::u16string_view view_;
};

// The whole of a DOM text in the ANSI code page (characters it lacks become
// a best fit or "?"); nothing is cut.
std::string AnsiText(std::u16string_view text);

}  // namespace brenwick
