#include "storage/xml_dictionary.h"

#include "platform/console.h"

namespace brenwick {

// The XML document service has not landed yet: no document can be made.

int SaveXmlDictionary(TokenDictionary&) {
  PrintText("XML Lib error or COM not Init\n");
  return 0;
}

int LoadXmlDictionary(TokenDictionary&) {
  PrintText("Loading Dictionary..\n");
  return 0;
}

}  // namespace brenwick
