/*
 * Starts the socket library on open and ends it on close, printing a line before and after each
 * step. The library counts its starts, so opens and closes should be paired.
 */
#include "storage/remote_session.h"

#include "platform/output_sink.h"
#include "platform/sockets.h"

namespace brenwick {

int OpenRemoteSession(OutputSink& out) {
  out.PrintText(
      "Initiating Shared Dictionary Service with Remote Quillmere Content Analysis Service\n");
  StartSocketLibrary();
  out.PrintText("Opened Session Quillmere Content Analysis Service\n");
  return 0;
}

int CloseRemoteSession(OutputSink& out) {
  out.PrintText("Closing Session Quillmere Content Analysis Service\n");
  EndSocketLibrary();
  out.PrintText("Closed Session Quillmere Content Analysis Service\n");
  return 0;
}

}  // namespace brenwick
