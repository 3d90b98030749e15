// The texts of the MSXML backend (Windows): the DOM layer's callers give and
// take the ANSI code page (CP_ACP), MSXML takes and gives UTF-16 in BSTRs.
// Only the MSXML backend (xml/msxml/) includes this.
#pragma once

// <windows.h> first: the headers below rely on its types.
// clang-format off
#include <windows.h>
// clang-format on

#include <oleauto.h>

#include <string>
#include <string_view>
#include <utility>

namespace brenwick {

// A BSTR owned by the holder.
class BstrText {
 public:
  BstrText() = default;
  // text converted from the ANSI code page (MultiByteToWideChar). Raises
  // DomError (E_UNEXPECTED) when it cannot be converted, std::bad_alloc when
  // memory is short.
  explicit BstrText(std::string_view text);
  ~BstrText() { SysFreeString(text_); }
  BstrText(const BstrText&) = delete;
  BstrText& operator=(const BstrText&) = delete;

  BSTR Get() const { return text_; }
  BSTR* Out() {
    SysFreeString(text_);
    text_ = nullptr;
    return &text_;
  }
  // Hands the string over to the caller, who frees it.
  BSTR Release() { return std::exchange(text_, nullptr); }
  // The whole text in the ANSI code page (WideCharToMultiByte: a character
  // the code page lacks becomes a best fit or "?"); "" when it cannot be
  // converted.
  std::string Ansi() const;

 private:
  BSTR text_ = nullptr;
};

}  // namespace brenwick
