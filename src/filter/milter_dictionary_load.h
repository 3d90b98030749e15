// The dictionary the milter scores against: loaded by the same calls
// brenwick -s makes, then only read (by any number of threads at once).
#pragma once

#include <memory>
#include <string>

namespace brenwick {

class FileSystem;
class Registry;
struct TokenDictionary;

struct FilterDictionaryLoad {
  // Null when the dictionary cannot serve; failure then says why in one line
  // of text (no line end).
  std::unique_ptr<TokenDictionary> dictionary;
  std::string failure;
};

// Loads the text or XML dictionary at path, the store chosen by the path as
// brenwick chooses it (registry names the XML parser version). The load's
// own status lines never reach the console: a failed load's lines become the
// failure's text. A path that is no readable file, a failed load and a
// dictionary without a token are refused: scoring against nothing would let
// every message through unmarked.
//
// The dictionary is never released through the store: a release in
// training mode would save it, and the milter only reads.
FilterDictionaryLoad LoadFilterDictionary(const char* path, const Registry& registry,
                                          FileSystem& files);

}  // namespace brenwick
