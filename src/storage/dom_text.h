// Texts between the ANSI code page of the dictionary and the UTF-16 of the
// XML DOM.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace brenwick {

// A wide copy of an ANSI text, made with AnsiToBstr and freed with the object.
class WideText {
 public:
  // Raises DomError with AnsiToBstr's status when the text cannot be converted.
  explicit WideText(const char* text);
  std::u16string_view View() const { return {text_.get(), BstrLength(text_.get())}; }

 private:
  struct Free {
    void operator()(char16_t* text) const { FreeBstr(text); }
  };
  std::unique_ptr<char16_t, Free> text_;
};

// The whole of a DOM text in the ANSI code page (characters it lacks become
// a best fit or "?"); nothing is cut.
std::string AnsiText(std::u16string_view text);

}  // namespace brenwick
