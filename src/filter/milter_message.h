// One message's bytes as the transfer agent hands them to the milter, put
// back together as the message file they came from: each header
// "Name: value" and CR LF, a blank line, then the body chunks as they come.
// Scoring these bytes gives what brenwick -s gives for a file holding them.
#pragma once

#include <cstddef>
#include <string_view>

namespace brenwick {

// A growing buffer that holds a message once. It takes its memory straight
// from the system and grows by moving its pages (mremap), not by copying
// them: a 50 MB message never stands in memory twice, not even while the
// buffer grows. Pages past the bytes written are never touched, so the
// memory in use is the message's size rounded up to a page.
//
// Between messages the mapping is kept while it is at most
// RetainedCapacity: mapping and unmapping it for every message took the
// process's memory-map lock and flushed every core's TLB each time, the
// largest cost of a loaded milter after libmilter's own. A larger mapping
// (a large message) is given back when the message ends.
//
// Not thread-safe; one per connection, used by whichever libmilter thread
// serves the connection's current callback.
class MessageBytes {
 public:
  MessageBytes() = default;
  ~MessageBytes();
  MessageBytes(const MessageBytes&) = delete;
  MessageBytes& operator=(const MessageBytes&) = delete;

  // Appends a header. leadingSpaceKept: the transfer agent passes the value
  // as it stands after the colon (SMFIP_HDR_LEADSPC), so nothing is put
  // between the colon and the value; otherwise one space is, as agents strip
  // the space that follows the colon. A line end inside a folded value that
  // is a bare LF is written as CR LF, as every other line end.
  void AppendHeader(std::string_view name, std::string_view value, bool leadingSpaceKept);
  // Appends the blank line that ends the headers; only the first call does.
  void EndHeaders();
  // Appends a chunk of the body as it is.
  void AppendBody(std::string_view chunk);

  // The message so far; valid until the next call that changes it.
  std::string_view View() const { return {data_, size_}; }
  // Whether the system refused memory for a part of the message: the bytes
  // held are then not the whole message and must not be scored.
  bool Incomplete() const { return incomplete_; }
  bool HeadersEnded() const { return headersEnded_; }
  // Forgets the message; gives its memory back when it is more than
  // RetainedCapacity, else keeps it for the next message.
  void Clear();

  // The most a connection keeps mapped between messages: most mail fits.
  static constexpr size_t RetainedCapacity = size_t{256} * 1024;
  // The memory mapped now (0 when none).
  size_t Capacity() const { return capacity_; }

 private:
  void Append(std::string_view bytes);
  bool Reserve(size_t needed);

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  bool incomplete_ = false;
  bool headersEnded_ = false;
};

}  // namespace brenwick
