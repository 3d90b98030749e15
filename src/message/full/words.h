// How text read in full is cut into words: at white space, control
// characters and the punctuation that joins words without being part of
// them. Dots, hyphens, apostrophes, "$", "!" and "_" stay inside words (they
// make "v1.5", "e-mail", "don't", "$100" and "FREE!"), as does every byte from
// 0x80 on (UTF-8 text is never split inside a character). A word of
// FullWordMinBytes to FullWordMaxBytes bytes becomes a token; shorter and
// longer ones are left out whole (a longer one is a URL's path or encoded
// data more often than a word).
//
// Scripts written without spaces between words (CJK ideographs, kana,
// Hangul) are cut into overlapping pairs of characters, and their own
// spaces and punctuation (U+3000 to U+303F, full-width commas) separate.
//
// A URL ("scheme://host...") also gives its host's domain as a token of its
// own, "url:" and the host's last two labels (three under a country's
// registry label, "co.uk"; an address whole), so that every host of one
// sender's domain counts as one.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace brenwick {

class TokenCounts;

inline constexpr size_t FullWordMinBytes = 3;
inline constexpr size_t FullWordMaxBytes = 40;

namespace words_detail {
constexpr std::string_view Punctuation = "\"#%&()*+,/:;<=>?@[\\]^`{|}~";
constexpr std::array<bool, 256> SeparatorTable() {
  std::array<bool, 256> table{};
  for (int c = 0; c <= 0x20; ++c) table[static_cast<size_t>(c)] = true;
  table[0x7F] = true;
  for (const char c : Punctuation) table[static_cast<unsigned char>(c)] = true;
  return table;
}
inline constexpr std::array<bool, 256> Separators = SeparatorTable();
}  // namespace words_detail

// Whether the byte ends a word: white space, controls, the punctuation above.
inline bool IsWordSeparator(char c) {
  return words_detail::Separators[static_cast<unsigned char>(c)];
}

// Counts the words of text in tokens, each behind prefix (empty for the
// subject and body text).
void AddWords(std::string_view text, std::string_view prefix, TokenCounts& tokens);

// The domain of a host name by which "url:" tokens count it, as above: a view
// into host.
std::string_view HostDomain(std::string_view host);

}  // namespace brenwick
