// The text of an HTML part as a reader of the mail sees it: tags give way to
// a space (so that "a<br>b" stays two words), comments to nothing (so that a
// word cut by an empty comment, a spammer's trick, is whole again), the
// contents of style and script elements are left out, and character
// references become the characters they stand for. The values of href and
// src attributes are kept, each followed by a space: a link's address says
// more about a message than most of its words.
#pragma once

#include <string>
#include <string_view>

namespace brenwick {

// Appends the text of html to out.
void AppendHtmlText(std::string_view html, std::string& out);

// Appends the character of the reference at the start of text ("&amp;",
// "&#233;", "&#xE9;") to out in UTF-8 and returns its length, or returns 0,
// appending nothing, when text does not start with one that is known.
size_t AppendCharacterReference(std::string_view text, std::string& out);

}  // namespace brenwick
