// Taking what a message added out of a dictionary again, and adding to it
// afterwards: the primitives of learning and forgetting single messages.
//
// An entry that removal takes to 0 ham and 0 spam goes out of use (inUse 0),
// so the next save leaves it out, but it keeps its slot and its index node
// until the dictionary is reloaded. AddTokenCounts reaches such an entry and
// adds to it without touching inUse (the training commands rely on that: a
// purged entry stays purged for the rest of their walk), so an add after a
// removal goes through AddTokenCountsInUse, which brings it back.
#pragma once

#include <cstdint>
#include <string_view>

namespace brenwick {

struct DictionaryContext;
struct TokenDictionary;

// Takes occurrences away from the tokenClass count (SpamClass or HamClass)
// of the entry of text, whose TokenHash is hash. A count never goes below 0
// and is never raised (one a file held below 0 stays as it is); occurrences
// of 0 or less take nothing. An entry whose two counts are then both 0 goes
// out of use. Nothing happens to a text the index does not hold or for
// another class. Returns 1 when the index holds the text, else 0.
int RemoveTokenCounts(TokenDictionary& dictionary, std::string_view text, uint32_t hash,
                      int32_t tokenClass, int32_t occurrences);

// AddTokenCounts (the addMode class, a cleanse of a full table, a token
// dropped when it stays full), after which the entry the add reached is in
// use when either of its counts is not 0, and out of use when both are.
// Returns what AddTokenCounts returned.
int AddTokenCountsInUse(TokenDictionary& dictionary, std::string_view text, uint32_t hash,
                        int32_t occurrences, const DictionaryContext& context);

}  // namespace brenwick
