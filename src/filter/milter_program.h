// brenwick-milter from its command line to its exit status.
#pragma once

namespace brenwick {

// Exit statuses (sysexits.h): systemd's unit keeps from restarting on the
// two that a restart cannot mend.
inline constexpr int MilterStopped = 0;      // stopped by SIGTERM, SIGHUP or SIGINT
inline constexpr int MilterUsageError = 64;  // EX_USAGE: a command line it cannot read
inline constexpr int MilterFailed = 70;      // EX_SOFTWARE: libmilter failed while serving
// EX_CONFIG: a dictionary file that is there cannot be loaded (a missing one
// is waited for), the socket cannot be opened (or is in use), the user
// cannot be become.
inline constexpr int MilterConfigError = 78;

// Runs the milter, and ends the process once it has served (returns only
// when it did not serve): loads the dictionary and the settings (or, the
// file missing, serves mail unscored until it is there), opens the socket,
// gives up root for -u's user, then serves until told to stop, watching the
// registry for reload requests (and SIGUSR1) on a thread of its own. Every
// line it says goes to standard error, the journal under systemd.
int RunMilter(int argc, char** argv);

}  // namespace brenwick
