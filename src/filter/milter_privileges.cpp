/*
 * Resolves an account to its uid and gid, then moves the process to it; the two steps are separate
 * so that the socket can be opened with those ids while root is still held.
 */
#include "filter/milter_privileges.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace brenwick {

UserIdentity FindUser(const std::string& name) {
  UserIdentity user;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  int error = getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
  // A login name wins over a number: "1001" is tried as a uid only when the lookup worked and
  // found no such name.
  if (found == nullptr && error == 0 && !name.empty() &&
      name.find_first_not_of("0123456789") == std::string::npos) {
    error = getpwuid_r(static_cast<uid_t>(std::stoul(name)), &entry, buffer.data(), buffer.size(),
                       &found);
  }
  if (found == nullptr) {
    user.failure = "no user " + name +
                   (error != 0 ? " (" + std::string(std::strerror(error)) + ")" : std::string());
    return user;
  }
  // pw_name points into buffer, which ends with this call, so the name is copied out.
  user.name = found->pw_name;
  user.uid = found->pw_uid;
  user.gid = found->pw_gid;
  return user;
}

std::string BecomeUser(const UserIdentity& user) {
  const std::string& name = user.name;
  if (geteuid() == user.uid && getuid() == user.uid) return {};
  if (geteuid() != 0) return "only root can become user " + name;
  // The uid goes last: once it is dropped, the process may no longer set its groups.
  if (initgroups(name.c_str(), user.gid) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) {
    return "cannot become user " + name + " (" + std::strerror(errno) + ")";
  }
  // setuid from root drops the saved uid too: root must be out of reach.
  if (setuid(0) == 0) return "cannot give up root for user " + name;
  return {};
}

}  // namespace brenwick
