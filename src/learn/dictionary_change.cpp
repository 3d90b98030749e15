#include "learn/dictionary_change.h"

#include "dictionary/dictionary_store.h"
#include "dictionary/saturating_count.h"
#include "dictionary/token_dictionary.h"
#include "dictionary/token_index.h"
#include "dictionary/token_removal.h"
#include "message/token_hash.h"
#include "operations/dictionary_reading.h"

namespace brenwick {
namespace {

bool IsClass(int32_t tokenClass) { return tokenClass == SpamClass || tokenClass == HamClass; }

int32_t& MessagesOf(TokenDictionary& dictionary, int32_t tokenClass) {
  return tokenClass == HamClass ? dictionary.hamMessages : dictionary.spamMessages;
}

}  // namespace

int32_t NewSlotsOf(const TokenDictionary& dictionary, const DictionaryChange& change) {
  if (!IsClass(change.addTo)) return 0;
  int32_t slots = 0;
  for (const LearnedToken& token : change.tokens) {
    if (IndexFind(dictionary.indexRoot, token.text, TokenHash(token.text)) == -1) ++slots;
  }
  return slots;
}

void ApplyChange(TokenDictionary& dictionary, const DictionaryChange& change,
                 const DictionaryContext& context) {
  if (IsClass(change.removeFrom)) {
    // The dictionary may hold less than the message once added (a purge or a
    // cleanse since took part of it away): what is left goes to 0, no lower.
    int32_t& messages = MessagesOf(dictionary, change.removeFrom);
    if (messages > 0) --messages;
    for (const LearnedToken& token : change.tokens) {
      RemoveTokenCounts(dictionary, token.text, TokenHash(token.text), change.removeFrom,
                        token.occurrences);
    }
  }
  if (!IsClass(change.addTo)) return;
  // A dictionary that holds no message and no token is of any reading: it
  // becomes one of the reading its first tokens come from.
  if (IsUntrained(dictionary)) dictionary.reading = change.reading;
  int32_t& messages = MessagesOf(dictionary, change.addTo);
  messages = AddSaturating(messages, 1);
  // No cleanse runs inside a change: the caller makes room first (see
  // NewSlotsOf) or has spent the cleanses it may run, so that the file a
  // cleanse saves holds whole changes. Should the table be full all the
  // same, a token it cannot take is dropped, as training drops it, and the
  // others still apply.
  const int32_t addMode = dictionary.addMode;
  dictionary.addMode = change.addTo;
  for (const LearnedToken& token : change.tokens) {
    AddTokenCountsInUse(dictionary, token.text, TokenHash(token.text), token.occurrences, context);
  }
  dictionary.addMode = addMode;
}

}  // namespace brenwick
