#include "dictionary/token_dictionary.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "dictionary/cleanse.h"
#include "dictionary/dictionary_store.h"
#include "dictionary/saturating_count.h"
#include "dictionary/token_prefetch.h"
#include "message/parsed_message.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"

namespace brenwick {
namespace {

// How much of a refused path the refusal shows.
constexpr int RefusedPathShown = 60;

void ReportOutOfMemory(OutputSink& out) { out.PrintText("Insufficient memory available\n"); }

// Hands out the next slot to the index node just made for a new text; the
// entry shares the node's copy of the text. Returns the slot.
int32_t TakeSlot(TokenDictionary& dictionary, const IndexPlace& place, size_t textLength) {
  const int32_t slot = dictionary.slotsUsed++;
  *place.slot = slot;
  TokenEntry& entry = dictionary.entries[static_cast<size_t>(slot)];
  entry.text = place.key;
  entry.textLength = static_cast<int32_t>(textLength);
  entry.inUse = 1;
  return slot;
}

}  // namespace

int SetDictionaryPath(TokenDictionary& dictionary, const char* path, OutputSink& out) {
  if (path == dictionary.path) return 1;
  const size_t length = path == nullptr ? 0 : std::strlen(path);
  if (length >= sizeof dictionary.path) {
    out.Print(
        "Dictionary path refused: it is %ld bytes long, at most %ld are allowed (\"%.*s...\")\n",
        static_cast<long>(length), static_cast<long>(sizeof dictionary.path - 1), RefusedPathShown,
        path);
    dictionary.path[0] = '\0';
    return 0;
  }
  if (length > 0) std::memmove(dictionary.path, path, length);
  dictionary.path[length] = '\0';
  return 1;
}

int InitDictionary(TokenDictionary& dictionary) {
  dictionary.slotsUsed = 0;
  dictionary.hamMessages = 0;
  dictionary.spamMessages = 0;
  dictionary.loadOverflowReported = false;
  dictionary.loadedInPart = false;
  // What a file holds says otherwise; a new dictionary takes its reading
  // from the command that trains it.
  dictionary.reading = MessageReading::Specified;
  IndexInitRoot(dictionary.indexRoot);
  return 1;
}

int ResetDictionary(TokenDictionary& dictionary) {
  // Only slots below slotsUsed were ever handed out since the last reset or
  // load, and TakeSlot sets every field of a slot it hands out: clearing the
  // whole table would write (and make resident) all of it for nothing.
  std::fill_n(dictionary.entries.begin(), dictionary.slotsUsed, TokenEntry{});
  dictionary.slotsUsed = 0;
  dictionary.addMode = 0;
  dictionary.hamMessages = 0;
  dictionary.spamMessages = 0;
  return InitDictionary(dictionary);
}

int AddTokenCounts(TokenDictionary& dictionary, const MessageToken& token,
                   const DictionaryContext& context) {
  const bool ham = dictionary.addMode == 1;
  return AddTokenCounts(dictionary, token.Text(), token.Hash(),
                        ham ? token.hamCount : token.spamCount, context);
}

int AddTokenCounts(TokenDictionary& dictionary, std::string_view text, uint32_t hash,
                   int32_t occurrences, const DictionaryContext& context) {
  if (dictionary.slotsUsed + 1 >= DictionaryCapacity) {
    context.out.PrintText("*");
    CleanseDictionary(dictionary, context);
    if (dictionary.slotsUsed + 1 >= DictionaryCapacity) return 0;
  }
  const IndexPlace place = IndexFindOrInsert(dictionary.indexRoot, text, hash);
  if (place.slot == nullptr) {
    ReportOutOfMemory(context.out);
    return 0;
  }
  const bool ham = dictionary.addMode == 1;
  if (*place.slot != -1) {
    TokenEntry& entry = dictionary.entries[static_cast<size_t>(*place.slot)];
    if (ham) {
      entry.hamCount = AddSaturating(entry.hamCount, occurrences);
    } else if (dictionary.addMode == 0) {
      entry.spamCount = AddSaturating(entry.spamCount, occurrences);
    }
    return 1;
  }
  TokenEntry& entry =
      dictionary.entries[static_cast<size_t>(TakeSlot(dictionary, place, text.size()))];
  entry.hamCount = ham ? occurrences : 0;
  entry.spamCount = ham ? 0 : occurrences;
  return 1;
}

int AddMessageTokens(const ParsedMessage& message, TokenDictionary& dictionary,
                     const DictionaryContext& context) {
  if (message.readInFull) {
    const TokenCounts& tokens = message.full.tokens;
    for (int32_t i = 0; i < tokens.Count(); ++i) {
      const TokenCounts::Token token = tokens.At(i);
      AddTokenCounts(dictionary, token.text, token.hash, token.occurrences, context);
    }
    return 1;
  }
  TokenPrefetcher prefetcher(dictionary, message, message.tokenCount);
  for (int32_t i = 0; i < message.tokenCount; ++i) {
    prefetcher.Before(i);
    AddTokenCounts(dictionary, message.tokens[static_cast<size_t>(i)], context);
  }
  return 1;
}

void ExpectLoadedEntries(TokenDictionary& dictionary, size_t entries) {
  // The root holds a node of its own.
  IndexReserve(dictionary.indexRoot, std::min(entries, size_t{DictionaryCapacity}) + 1);
}

int AddLoadedEntry(TokenDictionary& dictionary, const char* text, int32_t textLength,
                   int32_t hamCount, int32_t spamCount, OutputSink& out) {
  const std::string_view token(text, static_cast<size_t>(textLength));
  if (dictionary.slotsUsed >= DictionaryCapacity) {
    if (IndexFind(dictionary.indexRoot, token) != -1) return 1;
    // The table never grows: keep the first DictionaryCapacity tokens and say
    // once per load that the file holds more.
    if (!dictionary.loadOverflowReported) {
      dictionary.loadOverflowReported = true;
      out.Print("\nDictionary full: only the first %ld tokens are loaded; the rest are left out.\n",
                static_cast<long>(DictionaryCapacity));
    }
    return 1;
  }
  // One lookup both finds a token already present, which stays unchanged,
  // and makes the node of a new one.
  const IndexPlace place = IndexFindOrInsert(dictionary.indexRoot, token);
  if (place.slot == nullptr) {
    ReportOutOfMemory(out);
    return 1;
  }
  if (*place.slot != -1) return 1;
  TokenEntry& entry =
      dictionary.entries[static_cast<size_t>(TakeSlot(dictionary, place, token.size()))];
  entry.hamCount = hamCount;
  entry.spamCount = spamCount;
  return 1;
}

const TokenEntry* FindEntry(const TokenDictionary& dictionary, const MessageToken& token) {
  return FindEntry(dictionary, token.Text(), token.Hash());
}

const TokenEntry* FindEntry(const TokenDictionary& dictionary, std::string_view text,
                            uint32_t hash) {
  const int32_t slot = IndexFind(dictionary.indexRoot, text, hash);
  return slot == -1 ? nullptr : &dictionary.entries[static_cast<size_t>(slot)];
}

int LookupToken(const TokenDictionary& dictionary, MessageToken& token) {
  const TokenEntry* entry = FindEntry(dictionary, token);
  token.hamCount = entry != nullptr ? entry->hamCount : 0;
  token.spamCount = entry != nullptr ? entry->spamCount : 0;
  return entry != nullptr ? 1 : 0;
}

namespace {

// ReleaseDictionary, with the listing as composedListing holds it or, for
// null, as the index gives it now.
int Release(TokenDictionary& dictionary, const DictionaryContext& context,
            const ComposedListing* composedListing) {
  OutputSink& out = context.out;
  if (context.settings.trainingMode == 1) {
    out.PrintText("Saving Dictionary...\n");
    // A save that did not happen has said why in its own line; nothing
    // claims it succeeded.
    if (SaveDictionary(dictionary, context) == 1) out.PrintText("Dictionary Saved.\n");
  }
  out.PrintText("Releasing Dictionary...\n");
  for (int32_t slot = 0; slot < dictionary.slotsUsed; ++slot) {
    TokenEntry& entry = dictionary.entries[static_cast<size_t>(slot)];
    entry.text = nullptr;
    entry.textLength = 0;
  }
  if (composedListing != nullptr) {
    out.PrintText(composedListing->Text());
    IndexFree(dictionary.indexRoot);
  } else {
    IndexRelease(dictionary.indexRoot, out);
  }
  out.PrintText("Dictionary Released.\n");
  return 1;
}

}  // namespace

int ReleaseDictionary(TokenDictionary& dictionary, const DictionaryContext& context) {
  return Release(dictionary, context, nullptr);
}

ComposedListing ComposeReleaseListing(const TokenDictionary& dictionary) {
  // Kept whole in large memory, taken at its exact size: a listing runs to
  // megabytes, which faulted in as the output grew would cost more than
  // composing it. Its pieces are copied in whole, not byte by byte as a
  // vector with its own allocator would.
  // Speed device 23 (bench/SPEED_DEVICES.md): byte by byte, 5.6M more instructions on -c text.
  class ListingSink final : public OutputSink {
   public:
    ListingSink(ComposedListing& listing, size_t capacity)
        : listing_(listing), capacity_(capacity) {}
    void PrintText(std::string_view text) override {
      // The size is exact; should it ever fall short, composing gives up
      // rather than run past the end, and the release lists the index.
      if (text.size() > capacity_ - listing_.size) {
        throw std::length_error("release listing longer than measured");
      }
      std::memcpy(listing_.bytes.get() + listing_.size, text.data(), text.size());
      listing_.size += text.size();
    }

   private:
    ComposedListing& listing_;
    const size_t capacity_;
  };
  const size_t bytes = IndexListingBytes(dictionary.indexRoot);
  ComposedListing listing{MakeLargeBytes(bytes), 0};
  ListingSink sink(listing, bytes);
  IndexListing(dictionary.indexRoot, sink);
  return listing;
}

int ReleaseDictionary(TokenDictionary& dictionary, const DictionaryContext& context,
                      const ComposedListing& composedListing) {
  return Release(dictionary, context, &composedListing);
}

}  // namespace brenwick
