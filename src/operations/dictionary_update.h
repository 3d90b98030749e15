// Opening a dictionary file that a command is about to rewrite.
#pragma once

namespace brenwick {

struct OperationContext;
struct TokenDictionary;

// Sets the dictionary's path and loads the file there, printing the load's
// lines. Returns false, with a line saying so, when the path is refused or
// when a file exists at the path but could not be loaded: rewriting it would
// put an empty dictionary over one that may be good (unreadable, a folder,
// damaged). A file that does not exist yet opens as an empty dictionary.
// `command` names the command in the refusal ("Prune", "Merge").
bool OpenDictionaryForUpdate(TokenDictionary& dictionary, const char* path, const char* command,
                             const OperationContext& context);

}  // namespace brenwick
