// The listening socket of the milter, opened by the milter itself rather
// than by libmilter, for two reasons:
//  - over TCP, Nagle's algorithm holds libmilter's last small packet of
//    every end of message until the client's delayed ACK (40 ms a message);
//    Linux hands TCP_NODELAY from a listening socket to every socket
//    accepted from it, and libmilter takes a socket already open as "fd:N";
//  - libmilter removes a unix socket file it finds in its way, even one a
//    running milter serves; we refuse a socket that answers.
#pragma once

#include <sys/types.h>

#include <string>

namespace brenwick {

struct ListeningSocket {
  int fd = -1;
  // The socket file of a unix socket, to remove at the end; else empty.
  std::string unixPath;
  // Empty when open; else why not, in one line naming the socket.
  std::string failure;
};

// Opens the socket that socketAddress names in libmilter's forms: unix:PATH,
// local:PATH or a bare /PATH; inet:PORT[@HOST] and inet6:PORT[@HOST] (HOST a
// name or an address; without it every address). "fd:N" is taken as open.
// A unix socket file left by a milter that is gone is replaced; its mode is
// 0660 and, when owner is not -1, it is given to owner and group (the user
// the milter becomes), so that the transfer agent's group can connect.
ListeningSocket OpenListeningSocket(const std::string& socketAddress, uid_t owner, gid_t group);

// The address to give libmilter for an open socket: "fd:N".
std::string LibmilterAddress(const ListeningSocket& socket);

// Closes the socket and removes its socket file, if any (best effort: once
// root is given up, the folder may not allow it; the next start replaces a
// file left behind).
void CloseListeningSocket(ListeningSocket& socket);

}  // namespace brenwick
