/*
 * Routes each load and save to the XML file, the text file or the remote session by the
 * dictionary's path. The path is examined afresh on every call, so it must be set beforehand, and
 * changing it between a load and a save changes the format written. The file loaders' and savers'
 * results are reduced to 1 for success and 0 for anything else.
 */
#include "storage/storage_selection.h"

#include <cstring>

#include "dictionary/token_dictionary.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "storage/remote_session.h"
#include "storage/text_dictionary.h"
#include "storage/xml_dictionary.h"
#include "storage/xml_parser_version.h"
#include "text/text_helpers.h"

namespace brenwick {

DictionaryStorage StorageOfPath(const char* path) {
  // ".XML" is looked for first: a path holding both markers is an XML path.
  if (FindNoCase(path, ".XML", -1, -1) != nullptr) return DictionaryStorage::Xml;
  if (FindNoCase(path, "HTTP://", -1, -1) != nullptr) return DictionaryStorage::RemoteService;
  return DictionaryStorage::Text;
}

XmlDocumentService FileDictionaryStore::Xml() {
  // The version is read once and kept for the life of the store, so a later change in the registry
  // has no effect on it.
  if (!xmlParserVersion_) xmlParserVersion_ = ReadXmlParserVersion(registry_);
  return {*xmlParserVersion_, eventLog_, files_};
}

int FileDictionaryStore::Load(TokenDictionary& dictionary, OutputSink& out) {
  switch (StorageOfPath(dictionary.path)) {
    case DictionaryStorage::Xml:
      return LoadXmlDictionary(dictionary, Xml(), out, xmlEntries_) == 1 ? 1 : 0;
    case DictionaryStorage::RemoteService:
      // The session's own result is 0, which would read as a failed load, so it is dropped.
      OpenRemoteSession(out);
      return 1;
    case DictionaryStorage::Text:
      break;
  }
  return LoadTextDictionary(dictionary, files_, clock_, out) == 1 ? 1 : 0;
}

int FileDictionaryStore::Save(TokenDictionary& dictionary, OutputSink& out) {
  switch (StorageOfPath(dictionary.path)) {
    case DictionaryStorage::Xml:
      return SaveXmlDictionary(dictionary, Xml(), out) == 1 ? 1 : 0;
    case DictionaryStorage::RemoteService:
      CloseRemoteSession(out);
      return 1;
    case DictionaryStorage::Text:
      break;
  }
  return SaveTextDictionary(dictionary, files_, out) == 1 ? 1 : 0;
}

PathStatus FileDictionaryStore::StatusOf(const char* path) { return files_.Status(path); }

}  // namespace brenwick
