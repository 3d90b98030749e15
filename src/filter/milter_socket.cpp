/*
 * Turns a textual socket address into a listening descriptor. The text before the first colon
 * chooses between a unix path, a TCP address and a descriptor that is already open. A failure is
 * returned as text in the result, with the descriptor left at -1 and everything opened on the way
 * closed. The path of a unix socket is recorded only once setup has succeeded, so the closing
 * function unlinks only a file that was bound here.
 */
#include "filter/milter_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace brenwick {
namespace {

// Connections the kernel queues before libmilter accepts them.
constexpr int Backlog = 64;

// The error number is a parameter because callers must save errno before cleanup calls that may
// overwrite it.
std::string Failure(const std::string& socketAddress, const char* what, int error) {
  return "socket " + socketAddress + ": " + what + " (" + std::strerror(error) + ")";
}

ListeningSocket OpenUnix(const std::string& socketAddress, const std::string& path, uid_t owner,
                         gid_t group) {
  ListeningSocket result;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The size must stay below that of sun_path because the copy below includes the terminating NUL.
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    result.failure = "socket " + socketAddress + ": the path is empty or too long";
    return result;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    result.failure = Failure(socketAddress, "cannot make a socket", errno);
    return result;
  }
  struct stat status {};
  // lstat looks at a symbolic link itself, so a link at the path is refused as no socket, even if
  // it points to one.
  if (lstat(path.c_str(), &status) == 0) {
    if (!S_ISSOCK(status.st_mode)) {
      close(fd);
      result.failure =
          "socket " + socketAddress + ": the path is taken by something that is no socket";
      return result;
    }
    // A socket that answers is served by a running milter; one that does
    // not was left by a milter that is gone.
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answers =
        probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0) close(probe);
    if (answers) {
      close(fd);
      result.failure = "socket " + socketAddress + ": in use by another program";
      return result;
    }
    // The stale file has to go first: bind fails on an existing path even when nobody listens
    // there.
    unlink(path.c_str());
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    close(fd);
    result.failure = Failure(socketAddress, "cannot bind", error);
    return result;
  }
  // bind has just created the file, with a mode that depends on the umask. listen comes last, so
  // clients are refused until mode and owner are right. An owner of -1 skips chown altogether, and
  // group is then ignored.
  if (chmod(path.c_str(), 0660) != 0 ||
      (owner != static_cast<uid_t>(-1) && chown(path.c_str(), owner, group) != 0) ||
      listen(fd, Backlog) != 0) {
    const int error = errno;
    close(fd);
    // unixPath is not set yet, so nothing later would remove the file that bind made.
    unlink(path.c_str());
    result.failure = Failure(socketAddress, "cannot set it up", error);
    return result;
  }
  result.fd = fd;
  result.unixPath = path;
  return result;
}

ListeningSocket OpenInet(const std::string& socketAddress, std::string_view rest, int family) {
  ListeningSocket result;
  const size_t at = rest.find('@');
  const std::string port(rest.substr(0, at));
  const std::string host = at == std::string_view::npos ? "" : std::string(rest.substr(at + 1));
  if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) {
    result.failure = "socket " + socketAddress + ": the port is no number";
    return result;
  }
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  // AI_PASSIVE matters only when the host is null, where it yields the wildcard address.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup =
      getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
  if (lookup != 0) {
    result.failure = "socket " + socketAddress + ": cannot resolve (" + gai_strerror(lookup) + ")";
    return result;
  }
  // Only the first address found is used, even if the name resolves to several.
  const int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  const int on = 1;
  // step names the operation being tried. After a failure the remaining blocks are skipped, so
  // step and errno still describe the one that failed.
  const char* step = "cannot make a socket";
  bool ready = fd >= 0;
  if (ready) {
    step = "cannot set its options";
    ready = setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
  }
  if (ready) {
    step = "cannot bind";
    ready = bind(fd, found->ai_addr, found->ai_addrlen) == 0;
  }
  if (ready) {
    step = "cannot listen";
    ready = listen(fd, Backlog) == 0;
  }
  // Read before freeaddrinfo and close, which may change errno; it means something only when ready
  // is false.
  const int error = errno;
  freeaddrinfo(found);
  if (!ready) {
    if (fd >= 0) close(fd);
    result.failure = error == EADDRINUSE ? "socket " + socketAddress + ": in use by another program"
                                         : Failure(socketAddress, step, error);
    return result;
  }
  result.fd = fd;
  return result;
}

}  // namespace

ListeningSocket OpenListeningSocket(const std::string& socketAddress, uid_t owner, gid_t group) {
  const std::string_view text = socketAddress;
  const size_t colon = text.find(':');
  const std::string_view kind = colon == std::string_view::npos ? "" : text.substr(0, colon);
  // Only the first colon splits, so "inet6:8890@::1" keeps "::1" whole in rest.
  const std::string_view rest = colon == std::string_view::npos ? text : text.substr(colon + 1);
  if (kind.empty() && text.starts_with("/"))
    return OpenUnix(socketAddress, socketAddress, owner, group);
  if (kind == "unix" || kind == "local")
    return OpenUnix(socketAddress, std::string(rest), owner, group);
  if (kind == "inet") return OpenInet(socketAddress, rest, AF_INET);
  if (kind == "inet6") return OpenInet(socketAddress, rest, AF_INET6);
  ListeningSocket result;
  if (kind == "fd" && !rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos) {
    result.fd = std::atoi(std::string(rest).c_str());
    return result;
  }
  result.failure =
      "socket " + socketAddress + ": not unix:PATH, inet:PORT@HOST, inet6:PORT@HOST or fd:N";
  return result;
}

// Call this only after a successful open; a failed result would give "fd:-1".
std::string LibmilterAddress(const ListeningSocket& socket) {
  return "fd:" + std::to_string(socket.fd);
}

void CloseListeningSocket(ListeningSocket& socket) {
  if (socket.fd >= 0) close(socket.fd);
  // Resetting both fields makes a second call do nothing.
  socket.fd = -1;
  if (!socket.unixPath.empty()) unlink(socket.unixPath.c_str());
  socket.unixPath.clear();
}

}  // namespace brenwick
