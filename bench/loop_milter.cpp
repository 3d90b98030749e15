// A prototype of brenwick-milter that speaks the milter protocol itself, off
// libmilter: what the filter would reach if it left libmilter's worker pool,
// which hands every packet to another thread (the floor milter, which does
// nothing, shows what that costs). It scores and marks messages as
// brenwick-milter does (milter_session.h says what it leaves out), from the
// same dictionary and registry settings.
//
//   loop_milter [-p SOCKET] [-j LOOPS] DICTIONARY
//
// SOCKET in brenwick-milter's forms (default the same). LOOPS event loops,
// one thread each (default: one per core the process may run on). The main
// thread accepts connections and gives each to the next loop in turn; a
// connection then stays on its loop, which reads, serves and answers its
// packets on nonblocking sockets (epoll, level-triggered): no packet is
// handed between threads. SIGTERM, SIGINT or SIGHUP stop it.
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "filter/line_log.h"
#include "filter/milter_options.h"
#include "filter/milter_service.h"
#include "filter/milter_socket.h"
#include "message/parsed_message.h"
#include "milter_session.h"
#include "milter_wire.h"
#include "operations/message_score.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "registry/registry.h"

namespace {

using brenwick::MessageScore;
using brenwick::MilterSession;
using brenwick::OutputSink;
using brenwick::ScoringModel;
namespace wire = milter_wire;

// A packet longer than this closes its connection: agents send at most
// 65,535 bytes of body a packet (libmilter refuses more than that by
// default), and a header of a megabyte is no mail.
constexpr size_t MaxPacketLength = size_t{1} << 20;
// The read buffer of a connection starts at this size and grows only for a
// packet that does not fit; each read asks for at least MinRead bytes.
constexpr size_t InitialReadBuffer = size_t{128} * 1024;
constexpr size_t MinRead = size_t{64} * 1024;
constexpr int EventsPerWait = 64;

// Scores with one model and one working record; one per loop.
class ModelScorer final : public brenwick::MessageScorer {
 public:
  explicit ModelScorer(const ScoringModel& model)
      : model_(model), scratch_(std::make_unique<brenwick::ParsedMessage>()) {}
  std::optional<MessageScore> Score(const brenwick::MessageBytes& message,
                                    std::string& failure) override {
    return brenwick::ScoreHeldMessage(model_, message, *scratch_, failure);
  }
  double Threshold() const override { return model_.settings.spamThreshold; }

 private:
  const ScoringModel& model_;
  std::unique_ptr<brenwick::ParsedMessage> scratch_;
};

// One accepted connection. Invariant: in[inStart, inEnd) are the bytes read
// and not yet framed; out[outSent, end) the answers not yet written. While
// writing is set the socket waits for room to write, not for bytes to read,
// so a peer that does not read its answers stops being read.
struct Connection {
  Connection(int descriptor, brenwick::MessageScorer& scorer, OutputSink& log)
      : fd(descriptor), in(InitialReadBuffer), session(scorer, log) {}
  ~Connection() { close(fd); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int fd;
  std::vector<char> in;
  size_t inStart = 0;
  size_t inEnd = 0;
  // The size on the wire of the packet that is only partly read (4 while
  // its length is not known).
  size_t partial = 4;
  std::string out;
  size_t outSent = 0;
  bool writing = false;
  MilterSession session;
};

class EventLoop {
 public:
  EventLoop(const ScoringModel& model, OutputSink& log) : scorer_(model), log_(log) {}
  ~EventLoop() {
    connections_.clear();
    if (wake_ >= 0) close(wake_);
    if (epoll_ >= 0) close(epoll_);
  }

  bool Open() {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0) return false;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_;
    return epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event) == 0;
  }

  // From the accepting thread: the loop takes fd (nonblocking) over.
  void Adopt(int fd) {
    {
      const std::lock_guard<std::mutex> lock(adoptedMutex_);
      adopted_.push_back(fd);
    }
    Wake();
  }

  // From any thread: the loop closes its connections and Run returns.
  void Stop() {
    stop_.store(true);
    Wake();
  }

  void Run() {
    epoll_event events[EventsPerWait];
    while (!stop_.load()) {
      const int count = epoll_wait(epoll_, events, EventsPerWait, -1);
      if (count < 0 && errno != EINTR) break;
      for (int i = 0; i < count; ++i) {
        if (events[i].data.fd == wake_) {
          TakeAdopted();
          continue;
        }
        const auto found = connections_.find(events[i].data.fd);
        if (found == connections_.end()) continue;
        Connection& connection = *found->second;
        const bool open = connection.writing
                              ? Flush(connection) && (connection.writing || Read(connection))
                              : Read(connection);
        if (!open) connections_.erase(found);
      }
    }
  }

 private:
  void Wake() {
    const uint64_t one = 1;
    while (write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }

  void TakeAdopted() {
    uint64_t count = 0;
    while (read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
    }
    std::vector<int> fds;
    {
      const std::lock_guard<std::mutex> lock(adoptedMutex_);
      fds.swap(adopted_);
    }
    for (const int fd : fds) {
      auto connection = std::make_unique<Connection>(fd, scorer_, log_);
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.fd = fd;
      if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0)
        connections_[fd] = std::move(connection);
    }
  }

  bool Watch(Connection& connection, bool writing) {
    connection.writing = writing;
    epoll_event event{};
    event.events = writing ? EPOLLOUT : EPOLLIN;
    event.data.fd = connection.fd;
    return epoll_ctl(epoll_, EPOLL_CTL_MOD, connection.fd, &event) == 0;
  }

  // Reads what has arrived, serves every whole packet, then writes the
  // answers. Returns false when the connection is to be closed.
  bool Read(Connection& c) {
    while (true) {
      // Room for at least MinRead bytes and for the partial packet whole.
      const size_t held = c.inEnd - c.inStart;
      const size_t room = std::max(MinRead, c.partial > held ? c.partial - held : 0);
      if (c.in.size() - c.inEnd < room) {
        std::memmove(c.in.data(), c.in.data() + c.inStart, held);
        c.inStart = 0;
        c.inEnd = held;
        if (c.in.size() - c.inEnd < room) c.in.resize(c.inEnd + room);
      }
      const size_t asked = c.in.size() - c.inEnd;
      const ssize_t n = recv(c.fd, c.in.data() + c.inEnd, asked, 0);
      if (n == 0) return false;
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return false;
      }
      c.inEnd += static_cast<size_t>(n);
      if (!ServePackets(c)) {
        Flush(c);  // the last answers (a refusal) go out if they can
        return false;
      }
      // A short read drained the socket; epoll says when more comes.
      if (static_cast<size_t>(n) < asked) break;
    }
    return Flush(c);
  }

  bool ServePackets(Connection& c) {
    while (true) {
      wire::PacketView packet;
      size_t used = 0;
      const std::string_view held(c.in.data() + c.inStart, c.inEnd - c.inStart);
      const wire::Framing framing = wire::FramePacket(held, MaxPacketLength, packet, used);
      if (framing == wire::Framing::Broken) {
        log_.Print("a connection sent a packet length of 0 or over %zu bytes; it is closed\n",
                   MaxPacketLength);
        return false;
      }
      if (framing == wire::Framing::Partial) {
        c.partial = used;
        if (c.inStart == c.inEnd) c.inStart = c.inEnd = 0;
        return true;
      }
      if (!c.session.Serve(packet.command, packet.data, c.out)) return false;
      c.inStart += used;
    }
  }

  // Writes what answers are pending. Returns false when the connection is
  // to be closed; leaves it waiting for room when the socket is full.
  bool Flush(Connection& c) {
    while (c.outSent < c.out.size()) {
      const ssize_t n =
          send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return c.writing || Watch(c, true);
      if (n <= 0) return false;
      c.outSent += static_cast<size_t>(n);
    }
    c.out.clear();
    c.outSent = 0;
    return !c.writing || Watch(c, false);
  }

  ModelScorer scorer_;
  OutputSink& log_;
  int epoll_ = -1;
  int wake_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex adoptedMutex_;
  std::vector<int> adopted_;  // guarded by adoptedMutex_
  // Owned by the loop's thread alone.
  std::unordered_map<int, std::unique_ptr<Connection>> connections_;
};

int UsableCores() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(1, CPU_COUNT(&cores));
}

constexpr char Usage[] = "usage: loop_milter [-p SOCKET] [-j LOOPS] DICTIONARY\n";

struct Options {
  std::string socket = brenwick::DefaultMilterSocket;
  int loops = 0;
  std::string dictionary;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if ((argument == "-p" || argument == "-j") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (argument == "-p") {
        options.socket = value;
      } else {
        options.loops = std::atoi(value.c_str());
        if (options.loops <= 0) return false;
      }
    } else if (argument.starts_with("-") || !options.dictionary.empty()) {
      return false;
    } else {
      options.dictionary = argument;
    }
  }
  return !options.dictionary.empty();
}

// Accepts until one of signals arrives, giving each connection to the next
// loop in turn.
void AcceptUntilSignalled(int listener, const sigset_t& signals,
                          std::vector<std::unique_ptr<EventLoop>>& loops, OutputSink& log) {
  const int signalled = signalfd(-1, &signals, SFD_CLOEXEC);
  if (signalled < 0) return;
  size_t next = 0;
  while (true) {
    pollfd watched[2] = {{listener, POLLIN, 0}, {signalled, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[1].revents != 0) break;
    const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)
        log.Print("cannot accept a connection: %s\n", std::strerror(errno));
      continue;
    }
    loops[next++ % loops.size()]->Adopt(fd);
  }
  close(signalled);
}

}  // namespace

int main(int argc, char** argv) {
  brenwick::LineLog log("loop_milter");
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(Usage, stderr);
    return 2;
  }
  // Blocked before any thread starts, so that every thread inherits it and
  // only the accepting thread's signalfd takes them.
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, signal);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  brenwick::MachineRegistry registry;
  brenwick::SystemFileSystem files;
  brenwick::MilterService service(options.dictionary, std::nullopt, registry, files, log);
  const std::string loadFailure = service.Load();
  if (!loadFailure.empty()) {
    log.Print("cannot load the dictionary %s: %s\n", options.dictionary.c_str(),
              loadFailure.c_str());
    return 1;
  }
  // Never replaced: the prototype takes no reloads.
  const std::shared_ptr<const ScoringModel> model = service.Current();

  brenwick::ListeningSocket socket = brenwick::OpenListeningSocket(options.socket, -1, -1);
  if (!socket.failure.empty()) {
    log.Print("%s\n", socket.failure.c_str());
    return 1;
  }
  const int loopCount = options.loops > 0 ? options.loops : UsableCores();
  std::vector<std::unique_ptr<EventLoop>> loops;
  for (int i = 0; i < loopCount; ++i) {
    loops.push_back(std::make_unique<EventLoop>(*model, log));
    if (!loops.back()->Open()) {
      log.Print("cannot make an event loop: %s\n", std::strerror(errno));
      brenwick::CloseListeningSocket(socket);
      return 1;
    }
  }
  std::vector<std::thread> threads;
  for (auto& loop : loops) threads.emplace_back(&EventLoop::Run, loop.get());
  log.Print("serving %s on %s with %d event loops\n",
            brenwick::DescribeModel(options.dictionary, *model).c_str(), options.socket.c_str(),
            loopCount);

  AcceptUntilSignalled(socket.fd, signals, loops, log);
  for (auto& loop : loops) loop->Stop();
  for (std::thread& thread : threads) thread.join();
  brenwick::CloseListeningSocket(socket);
  log.Print("stopped\n");
  return 0;
}
