// The token dictionary: for every token trained on, how often it occurred in
// ham and in spam, and how many ham and spam messages went into the training.
//
// One fixed table of DictionaryCapacity slots that never moves, so slot
// numbers stay valid while a dictionary is loaded, with an index from token
// text to slot. Slots 0 to slotsUsed - 1 have been handed out in order; slots
// from slotsUsed on are never read. A dictionary is a value: the front end
// makes the one a command works on, and one process may hold several.
#pragma once

#include <cstdint>
#include <string_view>

#include "dictionary/dictionary_store.h"
#include "dictionary/entry_table.h"
#include "dictionary/token_index.h"
#include "message/message_reading.h"
#include "message/tokenizer.h"
#include "platform/large_memory.h"
#include "platform/path.h"

namespace brenwick {

class OutputSink;
struct MessageToken;
struct ParsedMessage;

// The classes of addMode (and of a message's token list).
inline constexpr int32_t SpamClass = 0;
inline constexpr int32_t HamClass = 1;

struct TokenDictionary {
  EntryTable entries;
  int32_t slotsUsed = 0;
  // The class training adds to: SpamClass or HamClass.
  int32_t addMode = 0;
  // The file the dictionary is loaded from and saved to; its name picks the format.
  char path[PathSize] = {};
  int32_t hamMessages = 0;
  int32_t spamMessages = 0;
  // Cleanses done in the current training walk.
  int32_t cleanseCount = 0;
  // Word grouping of the tokenizers that train it or score against it.
  WordGrouping grouping;
  // The reading that trained the dictionary: which tokens it holds. Kept by
  // the files (the text header's first field, an attribute of the XML
  // header), so that a run reading messages the other way can say so.
  MessageReading reading = MessageReading::Specified;
  // Set from opening the dictionary until closing it.
  bool loaded = false;
  // Also owns the texts of the entries: an entry's text is its index node's key.
  TokenIndex indexRoot{DictionaryCapacity + 1};
  // Whether a load has already said that tokens beyond the capacity were left out.
  bool loadOverflowReported = false;
  // Whether the last opening left out part of what is stored at the path:
  // the file could not be read or loaded, or held more than the capacity.
  // Nothing saves over such a file; it may hold what this dictionary lacks.
  bool loadedInPart = false;
};

// Copies path into the dictionary's path. A path that does not fit (PathSize
// bytes or more) is refused with one line saying so, and the dictionary's
// path becomes empty, so that no save can reach a stale file. Every command
// that takes a dictionary path goes through here. Returns 1 when copied.
int SetDictionaryPath(TokenDictionary& dictionary, const char* path, OutputSink& out);

// Empties the counters and the index; slots, addMode, cleanseCount, the group
// fields and path are left alone.
int InitDictionary(TokenDictionary& dictionary);

// Empties every slot and the counters, then InitDictionary.
int ResetDictionary(TokenDictionary& dictionary);

// Adds the token's count of the current addMode class to its entry, creating
// the entry when new. A full table is cleansed first (through the context's
// store). Returns 0 when the table stayed full and the token was dropped, else 1.
int AddTokenCounts(TokenDictionary& dictionary, const MessageToken& token,
                   const DictionaryContext& context);

// AddTokenCounts of occurrences of text, whose TokenHash is hash.
int AddTokenCounts(TokenDictionary& dictionary, std::string_view text, uint32_t hash,
                   int32_t occurrences, const DictionaryContext& context);

// AddTokenCounts for every token of the message's list, in order (of its
// list in full when it was read in full). Returns 1.
int AddMessageTokens(const ParsedMessage& message, TokenDictionary& dictionary,
                     const DictionaryContext& context);

// Readies the dictionary's index for about entries entries to come from a
// load, so that it need not grow step by step as they arrive. Only a matter
// of speed: a guess that is off costs some growing or some unused room.
void ExpectLoadedEntries(TokenDictionary& dictionary, size_t entries);

// Adds one entry read from a dictionary file; the first entry of a text wins.
// Beyond the capacity nothing is added and the load says so once, to out.
// Returns 1.
int AddLoadedEntry(TokenDictionary& dictionary, const char* text, int32_t textLength,
                   int32_t hamCount, int32_t spamCount, OutputSink& out);

// The entry of the token's text (in use or purged), or null when the index
// has none.
const TokenEntry* FindEntry(const TokenDictionary& dictionary, const MessageToken& token);
// FindEntry of text, whose TokenHash is hash.
const TokenEntry* FindEntry(const TokenDictionary& dictionary, std::string_view text,
                            uint32_t hash);

// Fills the token's counts from its entry. Returns 1 when the token is in the
// index; 0 otherwise, with both counts 0.
int LookupToken(const TokenDictionary& dictionary, MessageToken& token);

// Saves first (through the context's store) when the training-mode setting is
// 1, then frees every text and the index, listing the index's nodes. The
// counters keep their values. Returns 1.
int ReleaseDictionary(TokenDictionary& dictionary, const DictionaryContext& context);

// The release listing of the dictionary's index, composed before its
// release: saving does not change the index, so the listing may be composed
// on another thread while the dictionary is saved. Throws std::bad_alloc
// without the memory, std::length_error should the listing not fit its
// measure; the release can list the index itself then.
struct ComposedListing {
  LargeBytes bytes;
  size_t size = 0;
  std::string_view Text() const { return std::string_view(bytes.get(), size); }
};
ComposedListing ComposeReleaseListing(const TokenDictionary& dictionary);

// ReleaseDictionary with the listing composed ahead by ComposeReleaseListing,
// the index unchanged since.
int ReleaseDictionary(TokenDictionary& dictionary, const DictionaryContext& context,
                      const ComposedListing& composedListing);

}  // namespace brenwick
