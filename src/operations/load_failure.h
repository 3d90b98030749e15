// What a failed dictionary load said, as one line for a program whose
// console carries something else (mail, or nothing at all).
#pragma once

#include <string>
#include <string_view>

namespace brenwick {

// The load's lines that say what went wrong, joined into one: every line but
// the empty ones and those that frame every load ("Loading Dictionary...",
// the XML load's "Loading Dictionary..", "Dictionary Loaded."). "the load
// failed" when no line says more.
std::string LoadFailureText(std::string_view loadText);

}  // namespace brenwick
