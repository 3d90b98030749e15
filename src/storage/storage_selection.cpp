#include "storage/storage_selection.h"

#include <cstring>

#include "dictionary/token_dictionary.h"
#include "platform/console.h"
#include "storage/remote_session.h"
#include "storage/text_dictionary.h"
#include "storage/xml_dictionary.h"
#include "text/text_helpers.h"

namespace brenwick {
namespace {

// How much of a refused path the refusal shows.
constexpr int RefusedPathShown = 60;

}  // namespace

int32_t dictionaryLoaded = 0;

DictionaryStorage StorageOfPath(const char* path) {
  // ".XML" is looked for first: a path holding both markers is an XML path.
  if (FindNoCase(path, ".XML", -1, -1) != nullptr) return DictionaryStorage::Xml;
  if (FindNoCase(path, "HTTP://", -1, -1) != nullptr) return DictionaryStorage::RemoteService;
  return DictionaryStorage::Text;
}

int SetDictionaryPath(TokenDictionary& dictionary, const char* path) {
  if (path == dictionary.path) return 1;
  const size_t length = path == nullptr ? 0 : std::strlen(path);
  if (length >= sizeof dictionary.path) {
    Print("Dictionary path refused: it is %ld bytes long, at most %ld are allowed (\"%.*s...\")\n",
          static_cast<long>(length), static_cast<long>(sizeof dictionary.path - 1),
          RefusedPathShown, path);
    dictionary.path[0] = '\0';
    return 0;
  }
  if (length > 0) std::memmove(dictionary.path, path, length);
  dictionary.path[length] = '\0';
  return 1;
}

int LoadDictionary(TokenDictionary& dictionary) {
  InitDictionary(dictionary);
  switch (StorageOfPath(dictionary.path)) {
    case DictionaryStorage::Xml:
      return LoadXmlDictionary(dictionary) == 1 ? 1 : 0;
    case DictionaryStorage::RemoteService:
      OpenRemoteSession(dictionary);
      return 1;
    case DictionaryStorage::Text:
      break;
  }
  return LoadTextDictionary(dictionary) == 1 ? 1 : 0;
}

int SaveDictionary(TokenDictionary& dictionary) {
  switch (StorageOfPath(dictionary.path)) {
    case DictionaryStorage::Xml:
      return SaveXmlDictionary(dictionary) == 1 ? 1 : 0;
    case DictionaryStorage::RemoteService:
      CloseRemoteSession(dictionary);
      return 1;
    case DictionaryStorage::Text:
      break;
  }
  return SaveTextDictionary(dictionary) == 1 ? 1 : 0;
}

int OpenDictionary(TokenDictionary& dictionary, const char* path) {
  PrintText("Loading Dictionary...\n");
  int loaded = 0;
  if (SetDictionaryPath(dictionary, path) == 1) {
    loaded = LoadDictionary(dictionary);
  } else {
    InitDictionary(dictionary);
  }
  PrintText("Dictionary Loaded.\n");
  dictionaryLoaded = 1;
  return loaded;
}

int OpenDictionary(const char* path) { return OpenDictionary(Dictionary(), path); }

int CloseDictionary() {
  dictionaryLoaded = 0;
  ReleaseDictionary(Dictionary());
  return 1;
}

}  // namespace brenwick
