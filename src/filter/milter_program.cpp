#include "filter/milter_program.h"

#include <libmilter/mfapi.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "filter/line_log.h"
#include "filter/milter_callbacks.h"
#include "filter/milter_options.h"
#include "filter/milter_privileges.h"
#include "filter/milter_service.h"
#include "filter/milter_socket.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "registry/registry.h"

namespace brenwick {
namespace {

// How often the registry is read for requests.
constexpr int RequestPollSeconds = 2;

// The signals the thread of requests waits for, and those libmilter's own
// signal thread takes (an orderly stop; an abort for SIGINT): every thread
// of ours blocks them all, so that none of them kills the process.
sigset_t ServedSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGUSR1, SIGHUP, SIGTERM, SIGINT}) sigaddset(&signals, signal);
  return signals;
}

// Serves the registry's requests and looks for a replaced dictionary file at
// least every RequestPollSeconds and DictionaryPollSeconds, and a reload at
// once on SIGUSR1, until stop is set (and SIGUSR1 sent to wake it). A look
// costs one stat(2): it is taken at every wake.
void ServeRequestsUntilStopped(MilterService& service, const std::atomic<bool>& stop) {
  sigset_t reloadSignal;
  sigemptyset(&reloadSignal);
  sigaddset(&reloadSignal, SIGUSR1);
  const timespec interval{std::min(RequestPollSeconds, DictionaryPollSeconds), 0};
  while (!stop.load()) {
    const bool signalled = sigtimedwait(&reloadSignal, nullptr, &interval) == SIGUSR1;
    if (stop.load()) break;
    service.ServeRequests(signalled);
    service.ReloadIfReplaced();
  }
}

}  // namespace

int RunMilter(int argc, char** argv) {
  LineLog log("brenwick-milter");
  MilterOptions options;
  const std::string problem = ParseMilterOptions(argc, argv, options);
  if (!problem.empty()) {
    log.Print("%s\n", problem.c_str());
    std::fputs(MilterUsage, stderr);
    return MilterUsageError;
  }
  if (options.help) {
    std::fputs(MilterUsage, stdout);
    return MilterStopped;
  }

  // Blocked before any thread starts, so that every thread inherits it.
  const sigset_t served = ServedSignals();
  pthread_sigmask(SIG_BLOCK, &served, nullptr);

  MachineRegistry registry;
  SystemFileSystem files;
  MilterService service(options.dictionary, options.rejectAt, registry, files, log);
  const std::string loadFailure = service.Start();
  if (!loadFailure.empty()) {
    log.Print("cannot load the dictionary %s: %s\n", options.dictionary.c_str(),
              loadFailure.c_str());
    return MilterConfigError;
  }

  UserIdentity user;
  if (!options.user.empty()) {
    user = FindUser(options.user);
    if (!user.failure.empty()) {
      log.Print("%s\n", user.failure.c_str());
      return MilterConfigError;
    }
  }
  ListeningSocket socket = OpenListeningSocket(options.socket, user.uid, user.gid);
  if (!socket.failure.empty()) {
    log.Print("%s\n", socket.failure.c_str());
    return MilterConfigError;
  }
  if (!options.user.empty()) {
    const std::string failure = BecomeUser(user);
    if (!failure.empty()) {
      log.Print("%s\n", failure.c_str());
      CloseListeningSocket(socket);
      return MilterConfigError;
    }
  } else if (geteuid() == 0) {
    log.Print("running as root: -u USER gives root up once the socket is open\n");
  }

  const std::string address = LibmilterAddress(socket);
  if (!RegisterMilter(service) || smfi_setconn(const_cast<char*>(address.c_str())) != MI_SUCCESS) {
    log.Print("libmilter refused the filter or its socket %s\n", options.socket.c_str());
    CloseListeningSocket(socket);
    return MilterFailed;
  }
  if (const std::shared_ptr<const ScoringModel> model = service.Current()) {
    log.Print("serving %s on %s\n", DescribeModel(options.dictionary, *model).c_str(),
              options.socket.c_str());
  } else {
    log.Print("serving on %s, passing mail unscored until the dictionary is loaded: %s\n",
              options.socket.c_str(), service.UnscoredReason().c_str());
  }

  std::atomic<bool> stop{false};
  std::thread requests(ServeRequestsUntilStopped, std::ref(service), std::cref(stop));
  const int servedStatus = smfi_main();
  stop.store(true);
  pthread_kill(requests.native_handle(), SIGUSR1);
  requests.join();
  CloseListeningSocket(socket);
  const int status = servedStatus == MI_SUCCESS ? MilterStopped : MilterFailed;
  log.Print(status == MilterStopped ? "stopped\n" : "libmilter stopped serving on a failure\n");
  // smfi_main does not wait for the sessions still open: their threads may
  // be inside a callback that uses the service. The process ends here, with
  // the service and the dictionary still standing under them.
  std::fflush(stdout);
  std::_Exit(status);
}

}  // namespace brenwick
