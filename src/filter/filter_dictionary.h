// The dictionary a mail filter scores against: loaded once, at start-up, by
// the same calls brenwick -s makes, and then only read (by any number of
// threads at once).
#pragma once

#include <memory>
#include <string>

namespace brenwick {

class FileSystem;
class Registry;
struct TokenDictionary;

struct FilterDictionaryLoad {
  // Null when the dictionary cannot serve; failure then says why in one line
  // of text (no line end), naming nothing but the reason.
  std::unique_ptr<TokenDictionary> dictionary;
  std::string failure;
};

// Loads the text or XML dictionary at path, the store chosen by the path as
// brenwick chooses it (registry gives the XML parser version). The load's
// own status lines are kept from the console, whose standard output carries
// mail: they become the failure's text when the load fails.
//
// The filter refuses more than brenwick -s does, since a dictionary that
// finds no token lets every message through unmarked: a path that is no
// readable file (a missing file, a folder, a remote service's address), a
// load that fails, and a dictionary without a single token.
//
// The dictionary is never released through the store: a release in training
// mode would save it, and a filter only reads.
FilterDictionaryLoad LoadFilterDictionary(const char* path, const Registry& registry,
                                          FileSystem& files);

}  // namespace brenwick
