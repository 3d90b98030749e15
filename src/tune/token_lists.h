// The token lists of many messages in one arena, as the tuning program keeps
// the administrator's mail between folds: each list as its reading left it
// (distinct tokens in order of first occurrence, with their occurrences),
// either the fixed list of the specified reading's tokenizers or the list of
// a message read in full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brenwick {

class TokenCounts;
struct ParsedMessage;

class TokenLists {
 public:
  // One token of a stored list; the text lives as long as the store does
  // and is not changed.
  struct Stored {
    std::string_view text;
    uint32_t hash;
    int32_t occurrences;
  };

  // Appends the fixed list of message, whose occurrences are in the count
  // its tokenClass selects.
  void Append(const ParsedMessage& message);
  // Appends the list of a message read in full.
  void Append(const TokenCounts& tokens);
  // Appends every list of other, in order.
  void Append(const TokenLists& other);

  size_t size() const { return lists_.size() - 1; }
  // The tokens of list number `list`, and its token number i.
  size_t Count(size_t list) const { return lists_[list + 1].token - lists_[list].token; }
  Stored At(size_t list, size_t i) const;

  // Fills message's fixed token list with list number `list` (one stored
  // from a fixed list), its occurrences counted as tokenClass (0 spam, 1
  // ham); the text is left alone.
  void Restore(size_t list, int32_t tokenClass, ParsedMessage& message) const;

 private:
  struct Token {
    uint32_t offset;  // into texts_, from its list's first text
    uint32_t hash;
    int32_t occurrences;
    uint8_t length;  // a token of either reading has at most 63 bytes
  };
  // Where a list begins, and where the one before it ends. Texts are
  // counted from their list's start, so that no offset outgrows 32 bits
  // whatever the number of messages.
  struct Start {
    size_t token;
    size_t text;
  };
  void AppendToken(std::string_view text, uint32_t hash, int32_t occurrences);
  void EndList() { lists_.push_back({tokens_.size(), texts_.size()}); }

  std::string texts_;
  std::vector<Token> tokens_;
  std::vector<Start> lists_{{0, 0}};
};

}  // namespace brenwick
