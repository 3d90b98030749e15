// The token dictionary: for every token trained on, how often it occurred in
// ham and in spam, and how many ham and spam messages went into the training.
//
// One fixed table of DictionaryCapacity slots that never moves, so slot
// numbers stay valid while a dictionary is loaded, with an index from token
// text to slot. Slots 0 to slotsUsed - 1 have been handed out in order; slots
// from slotsUsed on are never read. There is one dictionary per process
// (Dictionary()); tests make their own.
#pragma once

#include <cstdint>
#include <string_view>

#include "dictionary/entry_table.h"
#include "dictionary/token_index.h"
#include "platform/path.h"
#include "platform/xml_dom.h"

namespace brenwick {

struct MessageToken;
struct ParsedMessage;

struct TokenDictionary {
  EntryTable entries;
  int32_t slotsUsed = 0;
  // The class training adds to: 0 spam, 1 ham.
  int32_t addMode = 0;
  // The file the dictionary is loaded from and saved to; its name picks the format.
  char path[PathSize] = {};
  int32_t hamMessages = 0;
  int32_t spamMessages = 0;
  // Cleanses done in the current training walk.
  int32_t cleanseCount = 0;
  // Word grouping of the tokenizers: words per token, and words in the current group.
  int32_t groupLimit = 0;
  int32_t groupCount = 0;
  // The document and the entry list of an XML dictionary file while it loads.
  DomDocument xmlDocument;
  DomNodeList xmlEntryList;
  // Also owns the texts of the entries: an entry's text is its index node's key.
  TokenIndex indexRoot{DictionaryCapacity + 1};
  // Whether a load has already said that tokens beyond the capacity were left out.
  bool loadOverflowReported = false;
};

// The process-wide dictionary.
TokenDictionary& Dictionary();

// Empties the counters and the index; slots, addMode, cleanseCount, the group
// fields and path are left alone.
int InitDictionary(TokenDictionary& dictionary);

// Empties every slot and the counters, then InitDictionary.
int ResetDictionary(TokenDictionary& dictionary);

// Adds the token's count of the current addMode class to its entry, creating
// the entry when new. A full table is cleansed first. Returns 0 when the table
// stayed full and the token was dropped, else 1.
int AddTokenCounts(TokenDictionary& dictionary, const MessageToken& token);

// AddTokenCounts for every token of the message's list, in order. Returns 1.
int AddMessageTokens(const ParsedMessage& message, TokenDictionary& dictionary);

// Adds one entry read from a dictionary file; the first entry of a text wins.
// Beyond the capacity nothing is added and the load says so once. Returns 1.
int AddLoadedEntry(TokenDictionary& dictionary, const char* text, int32_t textLength,
                   int32_t hamCount, int32_t spamCount);

// Fills the token's counts from its entry. Returns 1 when the token is in the
// index; 0 otherwise, with both counts 0.
int LookupToken(const TokenDictionary& dictionary, MessageToken& token);

// Saves first when the training-mode setting is 1, then frees every text and
// the index, listing the index's nodes. The counters keep their values. Returns 1.
int ReleaseDictionary(TokenDictionary& dictionary);

}  // namespace brenwick
