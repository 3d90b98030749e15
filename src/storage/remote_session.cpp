#include "storage/remote_session.h"

#include "platform/console.h"
#include "platform/sockets.h"

namespace brenwick {

int OpenRemoteSession(TokenDictionary&) {
  PrintText(
      "Initiating Shared Dictionary Service with Remote Quillmere Content Analysis Service\n");
  StartSocketLibrary();
  PrintText("Opened Session Quillmere Content Analysis Service\n");
  return 0;
}

int CloseRemoteSession(TokenDictionary&) {
  PrintText("Closing Session Quillmere Content Analysis Service\n");
  EndSocketLibrary();
  PrintText("Closed Session Quillmere Content Analysis Service\n");
  return 0;
}

}  // namespace brenwick
