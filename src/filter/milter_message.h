// One message's bytes as the transfer agent hands them to the milter, put
// back together as the message file they came from: each header
// "Name: value" and CR LF, a blank line, then the body chunks as they come.
// Scoring these bytes gives what brenwick -s gives for a file holding them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace brenwick {

// A growing buffer that holds a message once. It takes its memory straight
// from the system and grows by moving its pages (mremap), not by copying
// them, up to SpillAbove. A larger message goes on to a temporary file of
// its own (unnamed, in $TMPDIR or /var/tmp), so that a message of any size
// costs the process no more than SpillAbove of memory: the reader reads it
// back from the file as brenwick -s reads a message's file.
//
// Between messages the mapping is kept while it is at most
// RetainedCapacity: mapping and unmapping it for every message took the
// process's memory-map lock and flushed every core's TLB each time, the
// largest cost of a loaded milter after libmilter's own. A larger mapping
// is given back when the message ends, and the temporary file is closed,
// which removes it.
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

  // The message's size so far.
  size_t Size() const { return size_; }
  // Whether the message went on to its temporary file.
  bool Spilled() const { return spill_ >= 0; }
  // The message so far, when it is held in memory (not Spilled()); valid
  // until the next call that changes it.
  std::string_view View() const { return {data_, Spilled() ? 0 : size_}; }
  // The message so far read from its start, when Spilled(): a file that
  // reads the temporary file and must not outlive this buffer or its next
  // change.
  std::unique_ptr<OpenedFile> ReadBack() const;
  // Whether a part of the message could not be kept (no memory, no room or
  // no temporary file): the bytes held are then not the whole message and
  // must not be scored. Failure says why, in a few words.
  bool Incomplete() const { return !failure_.empty(); }
  const std::string& Failure() const { return failure_; }
  bool HeadersEnded() const { return headersEnded_; }
  // Forgets the message; gives its memory back when it is more than
  // RetainedCapacity, else keeps it for the next message.
  void Clear();

  // The most a connection keeps mapped between messages: most mail fits.
  static constexpr size_t RetainedCapacity = size_t{256} * 1024;
  // The most of a message held in memory; a larger one is written to a
  // temporary file. So a connection costs at most about this much whatever
  // it sends, and few messages are larger.
  static constexpr size_t SpillAbove = size_t{1} * 1024 * 1024;
  // The memory mapped now (0 when none).
  size_t Capacity() const { return capacity_; }

 private:
  void Append(std::string_view bytes);
  bool Reserve(size_t needed);
  // Moves the bytes held to a new temporary file; false (failure_ set) when
  // none can be made or written.
  bool Spill();
  bool WriteToSpill(std::string_view bytes);
  void Fail(std::string reason);

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  int spill_ = -1;           // the temporary file, once the message outgrew SpillAbove
  std::string spillFolder_;  // where it is
  std::string failure_;
  bool headersEnded_ = false;
};

}  // namespace brenwick
