#include <winsock2.h>

#include "platform/sockets.h"

namespace brenwick {
namespace {

// The library's start-up record, one per process, as WSAStartup fills it.
WSADATA socketLibrary;

}  // namespace

void StartSocketLibrary() { WSAStartup(MAKEWORD(1, 1), &socketLibrary); }

void EndSocketLibrary() { WSACleanup(); }

}  // namespace brenwick
