// The command line of brenwick-milter:
//
//   brenwick-milter [-p SOCKET] [-u USER] [--reject-at PERCENT] DICTIONARY
//
// Options take their value as the next argument; the long ones also after
// "=", the short ones also joined ("-pinet:8899").
#pragma once

#include <optional>
#include <string>

namespace brenwick {

// Where the milter listens unless -p says otherwise: loopback, which
// Debian's chrooted smtpd reaches without a socket inside its chroot.
inline constexpr char DefaultMilterSocket[] = "inet:8899@127.0.0.1";

inline constexpr char MilterUsage[] =
    "usage: brenwick-milter [-p SOCKET] [-u USER] [--reject-at PERCENT] DICTIONARY\n";

struct MilterOptions {
  // libmilter's forms: unix:/path, local:/path, inet:PORT[@HOST],
  // inet6:PORT[@HOST], fd:N.
  std::string socket = DefaultMilterSocket;
  // The user to become once the socket is open; empty: stay who we are.
  std::string user;
  // Messages at or above this spam percentage are rejected (550 5.7.1)
  // rather than tagged; empty: every message is tagged.
  std::optional<double> rejectAt;
  std::string dictionary;
  // -h or --help: print the usage and stop.
  bool help = false;
};

// Reads argv into options. Returns an empty text when it could, otherwise
// what is wrong, as one line without its end.
std::string ParseMilterOptions(int argc, char** argv, MilterOptions& options);

}  // namespace brenwick
