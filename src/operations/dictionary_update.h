// Opening a dictionary file that a command is about to rewrite, and writing
// it back.
#pragma once

namespace brenwick {

struct OperationContext;
struct TokenDictionary;

// Sets the dictionary's path and loads the file there, printing the load's
// lines. Returns false, with a line saying so, when the path is refused or
// when the file at the path was loaded only in part: it could not be loaded
// (unreadable, a folder, damaged) or holds more tokens than the dictionary
// can, and rewriting it would lose what was left out. A file that does not
// exist yet opens as an empty dictionary.
// `command` names the command in the refusal ("Prune", "Merge").
bool OpenDictionaryForUpdate(TokenDictionary& dictionary, const char* path, const char* command,
                             const OperationContext& context);

// Saves the dictionary, then releases it (SaveDictionary, ReleaseDictionary).
// Where messages are read ahead there is a second core: it composes the
// release listing while the save writes, as neither changes the dictionary,
// and the listing is printed after the save's lines, as ever.
void SaveAndReleaseDictionary(TokenDictionary& dictionary, const OperationContext& context);

}  // namespace brenwick
