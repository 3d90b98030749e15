// Giving up root once the socket is open: the milter reads mail from
// anyone, and needs no privilege to score it.
#pragma once

#include <sys/types.h>

#include <string>

namespace brenwick {

struct UserIdentity {
  // The login name (also when the user was named by number).
  std::string name;
  uid_t uid = static_cast<uid_t>(-1);
  gid_t gid = static_cast<gid_t>(-1);
  // Empty when the user was found; else why not.
  std::string failure;
};

// The user named name (a login name, or a number of one).
UserIdentity FindUser(const std::string& name);

// Becomes user: its supplementary groups, its group, then its uid, for good
// (root cannot be taken back). Returns an empty text, or why it could not.
std::string BecomeUser(const UserIdentity& user);

}  // namespace brenwick
