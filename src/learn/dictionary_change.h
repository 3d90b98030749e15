// One change that learning makes to a dictionary: a message's tokens and its
// count taken from one class, added to another, or both (a move).
#pragma once

#include <cstdint>
#include <vector>

#include "learn/learned_message.h"
#include "message/message_reading.h"

namespace brenwick {

struct DictionaryContext;
struct TokenDictionary;

// No class: the change takes nothing away, or adds nothing.
inline constexpr int32_t NoClass = -1;

struct DictionaryChange {
  // The journal's number of the change; changes apply in its order.
  int64_t id = 0;
  // SpamClass, HamClass or NoClass.
  int32_t removeFrom = NoClass;
  int32_t addTo = NoClass;
  MessageReading reading = MessageReading::Specified;
  std::vector<LearnedToken> tokens;
};

// Slots the change would take that the dictionary has not handed out yet:
// the tokens it adds that the index does not hold (an entry out of use still
// has its slot). 0 for a change that adds nothing.
int32_t NewSlotsOf(const TokenDictionary& dictionary, const DictionaryChange& change);

// Applies the change: the message count of removeFrom goes down by one and
// every token's count of that class by its occurrences, never below 0 (an
// entry whose two counts are then 0 leaves the table: the next save leaves
// it out); then the message count of addTo and the tokens' counts of that
// class go up as training adds them (saturating; an entry that had left the
// table comes back). A dictionary that holds no message and no token when
// the adding starts takes the change's reading. addMode is the same after
// as before. No cleanse belongs inside a change: the caller has made room
// (see NewSlotsOf) or spent its cleanses, and a token the table cannot take
// is dropped, as training drops it.
void ApplyChange(TokenDictionary& dictionary, const DictionaryChange& change,
                 const DictionaryContext& context);

}  // namespace brenwick
