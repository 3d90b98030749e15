// A load generator for milters: speaks the milter protocol as a transfer
// agent does, sends corpus messages over N connections at once, and reports
// messages per second and the latency of the end of message.
//
//   milter_load -p SOCKET [-c CONNECTIONS] [-t SECONDS | -n COUNT]
//               [--timeout SECONDS] [--header NAME] [--latencies FILE] PATH...
//
// SOCKET is unix:PATH or inet:PORT@HOST (libmilter's forms). PATH is a
// message file, a folder (its files, in name order) or @LIST (a file naming
// one path a line). Without -t or -n every message is sent once. A message
// counts as marked when the final reply to its end is accept or continue and
// an add-header action of NAME (default X-Brenwick-Score) came with it.
// --latencies writes every message's reply time (the monotonic clock, in
// seconds) and latency to FILE, for scripts that set them beside events of
// their own. SIGTERM ends the run early: each connection finishes its message and
// the figures are those of the messages sent until then (a script ends a
// run with it when its own events are over, e.g. reloads under load).
// Prints the figures, then one line "RESULT key=value ..." for scripts.
// Exit status: 0 when every message was marked and no connection failed,
// 1 otherwise, 2 for a wrong command line.
#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "milter_wire.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace wire = milter_wire;

// What a transfer agent offers: every action and every step (Postfix's
// offer), so the milter's own choice decides what is sent.
constexpr uint32_t OfferedActions = 0x1ff;
constexpr uint32_t OfferedSteps = 0x1fffff;
// Steps and their "no reply" flags (libmilter/mfdef.h).
constexpr uint32_t NoConnect = 0x1, NoHelo = 0x2, NoMail = 0x4, NoRcpt = 0x8, NoBody = 0x10,
                   NoHeaders = 0x20, NoEndOfHeaders = 0x40, NoHeaderReply = 0x80, NoData = 0x200,
                   NoConnectReply = 0x1000, NoHeloReply = 0x2000, NoMailReply = 0x4000,
                   NoRcptReply = 0x8000, NoDataReply = 0x10000, NoEndOfHeadersReply = 0x40000,
                   NoBodyReply = 0x80000, LeadingSpace = 0x100000;
// Pending bytes are written once they pass this much.
constexpr size_t FlushAt = 256 * 1024;

struct Message {
  std::string path;
  // Name and value as after the colon (with its leading space); a folded
  // value keeps its line ends as LF.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // lines end in CR LF
};

struct Options {
  std::string socket;
  int connections = 1;
  double seconds = 0;
  long count = 0;
  int timeout = 30;
  std::string header = "X-Brenwick-Score";
  std::string latencyFile;  // --latencies: every message's reply time and latency
  std::vector<std::string> paths;
};

// Splits a message file as an agent hands it over (see
// tests/filter/milter_support.py): an mbox "From " line is dropped.
Message SplitMessage(std::string path, std::string raw) {
  Message message;
  message.path = std::move(path);
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text.push_back(raw[i]);
  }
  if (text.starts_with("From ")) {
    const size_t lf = text.find('\n');
    text.erase(0, lf == std::string::npos ? text.size() : lf + 1);
  }
  size_t headEnd = text.starts_with("\n") ? 0 : text.find("\n\n");
  const std::string head = text.substr(0, headEnd);
  const std::string body =
      headEnd == std::string::npos ? "" : text.substr(headEnd + (headEnd == 0 ? 1 : 2));
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find('\n', start);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(start, end - start);
    start = end + 1;
    if ((line.starts_with(" ") || line.starts_with("\t")) && !message.headers.empty()) {
      message.headers.back().second += "\n" + line;
    } else if (const size_t colon = line.find(':'); colon != std::string::npos) {
      // The value begins with a space (one is added when it has none). Built
      // by appending: GCC 12 at -O3 takes an insert at the front for an
      // overlapping copy (-Wrestrict, GCC bug 105329).
      const std::string_view rest = std::string_view(line).substr(colon + 1);
      std::string value = rest.starts_with(' ') ? "" : " ";
      value += rest;
      message.headers.emplace_back(line.substr(0, colon), value);
    }
  }
  message.body.reserve(body.size() + body.size() / 30);
  for (const char c : body) {
    if (c == '\n') message.body.push_back('\r');
    message.body.push_back(c);
  }
  return message;
}

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  bytes = out.str();
  return true;
}

bool CollectMessages(const std::string& path, std::vector<Message>& messages) {
  if (path.starts_with("@")) {
    std::ifstream list(path.substr(1));
    if (!list) return false;
    std::string line;
    while (std::getline(list, line)) {
      if (!line.empty() && !CollectMessages(line, messages)) return false;
    }
    return true;
  }
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  if (S_ISDIR(status.st_mode)) {
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) return false;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string file = path + "/" + name;
      if (stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
          !CollectMessages(file, messages)) {
        return false;
      }
    }
    return true;
  }
  std::string bytes;
  if (!ReadFile(path, bytes)) return false;
  messages.push_back(SplitMessage(path, std::move(bytes)));
  return true;
}

int Connect(const std::string& socketAddress, int timeoutSeconds) {
  int fd = -1;
  if (socketAddress.starts_with("unix:") || socketAddress.starts_with("local:") ||
      socketAddress.starts_with("/")) {
    const std::string path = socketAddress.starts_with("/")
                                 ? socketAddress
                                 : socketAddress.substr(socketAddress.find(':') + 1);
    sockaddr_un unixAddress{};
    unixAddress.sun_family = AF_UNIX;
    if (path.size() >= sizeof unixAddress.sun_path) return -1;
    std::memcpy(unixAddress.sun_path, path.c_str(), path.size() + 1);
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&unixAddress), sizeof unixAddress) != 0) {
      if (fd >= 0) close(fd);
      return -1;
    }
  } else if (socketAddress.starts_with("inet:") || socketAddress.starts_with("inet6:")) {
    const std::string rest = socketAddress.substr(socketAddress.find(':') + 1);
    const size_t at = rest.find('@');
    const std::string port = rest.substr(0, at);
    const std::string host = at == std::string::npos ? "127.0.0.1" : rest.substr(at + 1);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    const int on = 1;
    if (fd < 0 || connect(fd, found->ai_addr, found->ai_addrlen) != 0 ||
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
    freeaddrinfo(found);
    if (fd < 0) return -1;
  } else {
    return -1;
  }
  const timeval limit{timeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  return fd;
}

// One agent connection to the milter.
class Connection {
 public:
  explicit Connection(const Options& options) : options_(options) {}
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }

  // Connects, negotiates and passes the connect and HELO steps.
  bool Open() {
    fd_ = Connect(options_.socket, options_.timeout);
    if (fd_ < 0) return false;
    wire::AppendOptionNegotiation(pending_, wire::ProtocolVersion, OfferedActions, OfferedSteps);
    wire::Packet reply;
    if (!Flush() || !Receive(reply) || reply.command != 'O') return false;
    const auto negotiated = wire::DecodeOptionNegotiation(reply.data);
    if (!negotiated) return false;
    steps_ = negotiated->steps;
    if (!(steps_ & NoConnect)) {
      wire::AppendConnect(pending_, "client.test", "192.0.2.1", 40000);
      if (!Step(NoConnectReply)) return false;
    }
    if (!(steps_ & NoHelo)) {
      wire::AppendHelo(pending_, "client.test");
      if (!Step(NoHeloReply)) return false;
    }
    return true;
  }

  // Sends one message. Returns false when the connection failed; marked
  // tells whether the milter accepted it with the header; latency is the
  // time from end of message to its final reply.
  bool Send(const Message& message, long number, bool& marked, Clock::duration& latency) {
    marked = false;
    bool going = true;
    if (!(steps_ & NoMail)) {
      wire::AppendMail(pending_, "<sender@client.test>");
      going = Step(NoMailReply);
    }
    if (going && !(steps_ & NoRcpt)) {
      wire::AppendRecipient(pending_, "<user@example.test>");
      going = Step(NoRcptReply);
    }
    if (going && !(steps_ & NoData)) {
      wire::AppendPacket(pending_, 'T', {});
      going = Step(NoDataReply);
    }
    for (size_t i = 0; going && !(steps_ & NoHeaders) && i < message.headers.size(); ++i) {
      const auto& [name, value] = message.headers[i];
      const bool keepSpace = (steps_ & LeadingSpace) != 0;
      wire::AppendHeader(pending_, name, keepSpace ? value : value.substr(1));
      going = Step(NoHeaderReply);
    }
    if (going && !(steps_ & NoEndOfHeaders)) {
      wire::AppendEndOfHeaders(pending_);
      going = Step(NoEndOfHeadersReply);
    }
    const std::string_view body = message.body;
    for (size_t at = 0; going && !(steps_ & NoBody) && at < body.size(); at += wire::MaxBodyChunk) {
      wire::AppendBody(pending_, body.substr(at, wire::MaxBodyChunk));
      going = Step(NoBodyReply);
    }
    if (failed_) return false;
    if (!going) {
      // Refused before its end: the transaction is over.
      wire::AppendPacket(pending_, 'A', {});
      return Flush();
    }
    if (!Flush()) return false;
    const auto start = Clock::now();
    std::string queueId = "Q";  // appended, not inserted: see SplitMessage
    queueId += std::to_string(number);
    wire::AppendMacro(pending_, 'E', "i", queueId);
    wire::AppendEndOfMessage(pending_);
    if (!Flush()) return false;
    bool headerAdded = false;
    wire::Packet reply;
    while (true) {
      if (!Receive(reply)) return false;
      if (wire::IsFinalReply(reply.command)) break;
      if (const auto action = wire::DecodeHeaderAction(reply.command, reply.data)) {
        if (reply.command == 'h' && strcasecmp(action->name.c_str(), options_.header.c_str()) == 0)
          headerAdded = true;
      }
    }
    latency = Clock::now() - start;
    marked = headerAdded && (reply.command == 'a' || reply.command == 'c');
    return true;
  }

  void Quit() {
    wire::AppendQuit(pending_);
    Flush();
  }

 private:
  // Queues a step; when the milter answers it (its no-reply flag is not
  // granted), sends what is queued and reads the answer. Returns whether
  // the message goes on (the answer was continue).
  bool Step(uint32_t noReplyFlag) {
    if (steps_ & noReplyFlag) return pending_.size() < FlushAt || Flush();
    wire::Packet reply;
    if (!Flush() || !Receive(reply)) return false;
    return reply.command == 'c';
  }

  bool Flush() {
    size_t written = 0;
    while (!failed_ && written < pending_.size()) {
      const ssize_t n =
          send(fd_, pending_.data() + written, pending_.size() - written, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        failed_ = true;
      else
        written += static_cast<size_t>(n);
    }
    pending_.clear();
    return !failed_;
  }

  bool Receive(wire::Packet& packet) {
    while (!failed_) {
      if (auto next = reader_.Next()) {
        packet = std::move(*next);
        return true;
      }
      if (reader_.Broken()) break;
      char buffer[16 * 1024];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      reader_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    }
    failed_ = true;
    return false;
  }

  const Options& options_;
  int fd_ = -1;
  uint32_t steps_ = 0;
  std::string pending_;
  wire::PacketReader reader_;
  bool failed_ = false;
};

struct Tally {
  std::vector<Clock::duration> latencies;
  // When each final reply came, in the order of latencies (--latencies only).
  std::vector<Clock::time_point> ends;
  long unmarked = 0;
  long errors = 0;
};

// Set once SIGTERM has arrived (see WaitForTermination).
std::atomic<bool> terminated{false};

void Serve(const Options& options, const std::vector<Message>& messages, std::atomic<long>& next,
           Clock::time_point deadline, Tally& tally) {
  std::unique_ptr<Connection> connection;
  while (!terminated.load()) {
    if (options.seconds > 0 && Clock::now() >= deadline) break;
    const long number = next.fetch_add(1);
    if (options.seconds <= 0 && number >= options.count) break;
    if (connection == nullptr) {
      connection = std::make_unique<Connection>(options);
      if (!connection->Open()) {
        ++tally.errors;
        connection.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
    }
    bool marked = false;
    Clock::duration latency{};
    if (!connection->Send(messages[number % messages.size()], number, marked, latency)) {
      ++tally.errors;
      connection.reset();
      continue;
    }
    tally.latencies.push_back(latency);
    if (!options.latencyFile.empty()) tally.ends.push_back(Clock::now());
    if (!marked) ++tally.unmarked;
  }
  if (connection != nullptr) connection->Quit();
}

// SIGTERM is blocked in every thread and taken here, so that no socket call
// of a connection is interrupted by it. The thread is woken with SIGTERM at
// the end of a run that was not terminated.
void WaitForTermination(const sigset_t& signals) {
  int signal = 0;
  sigwait(&signals, &signal);
  terminated.store(true);
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// One line a message: when its final reply came, in seconds of the monotonic
// clock (a script's time.monotonic()), and its latency in milliseconds.
bool WriteLatencies(const std::string& path, const std::vector<Tally>& tallies) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  for (const Tally& tally : tallies) {
    for (size_t i = 0; i < tally.ends.size(); ++i) {
      std::fprintf(out, "%.6f %.6f\n",
                   std::chrono::duration<double>(tally.ends[i].time_since_epoch()).count(),
                   Milliseconds(tally.latencies[i]));
    }
  }
  return std::fclose(out) == 0;
}

constexpr char Usage[] =
    "usage: milter_load -p SOCKET [-c CONNECTIONS] [-t SECONDS | -n COUNT] [--timeout SECONDS]\n"
    "                   [--header NAME] [--latencies FILE] PATH...\n";

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool valued = argument == "-p" || argument == "-c" || argument == "-t" ||
                        argument == "-n" || argument == "--timeout" || argument == "--header" ||
                        argument == "--latencies";
    if (!valued) {
      if (argument.starts_with("-")) return false;
      options.paths.push_back(argument);
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    const bool numeric = !value.empty() && *end == '\0' && number > 0;
    if (argument == "-p")
      options.socket = value;
    else if (argument == "--header")
      options.header = value;
    else if (argument == "--latencies")
      options.latencyFile = value;
    else if (!numeric)
      return false;
    else if (argument == "-c")
      options.connections = static_cast<int>(number);
    else if (argument == "-t")
      options.seconds = number;
    else if (argument == "-n")
      options.count = static_cast<long>(number);
    else
      options.timeout = static_cast<int>(number);
  }
  return !options.socket.empty() && !options.paths.empty() && options.connections > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(Usage, stderr);
    return 2;
  }
  std::vector<Message> messages;
  for (const std::string& path : options.paths) {
    if (!CollectMessages(path, messages)) {
      std::fprintf(stderr, "milter_load: cannot read %s\n", path.c_str());
      return 2;
    }
  }
  if (messages.empty()) {
    std::fputs("milter_load: no messages\n", stderr);
    return 2;
  }
  if (options.seconds <= 0 && options.count <= 0)
    options.count = static_cast<long>(messages.size());

  sigset_t termination;
  sigemptyset(&termination);
  sigaddset(&termination, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &termination, nullptr);
  std::thread waiter(WaitForTermination, std::cref(termination));

  std::atomic<long> next{0};
  std::vector<Tally> tallies(options.connections);
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(options.seconds));
  for (int i = 0; i < options.connections; ++i) {
    threads.emplace_back(Serve, std::cref(options), std::cref(messages), std::ref(next), deadline,
                         std::ref(tallies[i]));
  }
  for (std::thread& thread : threads) thread.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  if (!terminated.load()) pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();

  if (!options.latencyFile.empty() && !WriteLatencies(options.latencyFile, tallies)) {
    std::fprintf(stderr, "milter_load: cannot write %s\n", options.latencyFile.c_str());
    return 2;
  }
  Tally all;
  for (const Tally& tally : tallies) {
    all.latencies.insert(all.latencies.end(), tally.latencies.begin(), tally.latencies.end());
    all.unmarked += tally.unmarked;
    all.errors += tally.errors;
  }
  std::sort(all.latencies.begin(), all.latencies.end());
  const size_t done = all.latencies.size();
  // Nearest rank: the smallest latency at or above the given share of all.
  const auto percentile = [&](double share) {
    if (done == 0) return 0.0;
    const size_t rank = static_cast<size_t>(std::ceil(share * static_cast<double>(done)));
    return Milliseconds(all.latencies[std::max<size_t>(rank, 1) - 1]);
  };
  const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
  std::printf("%zu messages in %.3f s over %d connections: %.1f messages/s\n", done, elapsed,
              options.connections, rate);
  std::printf("end of message: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", percentile(0.5),
              percentile(0.99), done ? Milliseconds(all.latencies.back()) : 0.0);
  std::printf("not accepted with %s: %ld; connections failed: %ld\n", options.header.c_str(),
              all.unmarked, all.errors);
  std::printf(
      "RESULT messages=%zu seconds=%.3f rate=%.1f p50_ms=%.3f p99_ms=%.3f max_ms=%.3f "
      "unmarked=%ld errors=%ld\n",
      done, elapsed, rate, percentile(0.5), percentile(0.99),
      done ? Milliseconds(all.latencies.back()) : 0.0, all.unmarked, all.errors);
  return all.unmarked == 0 && all.errors == 0 && done > 0 ? 0 : 1;
}
