// Reading and tokenizing the messages of a walk in its order, on a second
// thread ahead of the one that counts or scores them, so that waiting for
// files, reading them, taking their MIME parts apart and cutting them into
// tokens cost the walk little more than the work of the second core.
//
// The walk decides its order before the first read (see the walk plans), so
// the reader needs nothing from it but the paths and classes. What a message
// is read into does not depend on the dictionary or on earlier messages. Its
// tokens depend on one thing only, the word grouping the walk holds when it
// gets there; the reader tokenizes from a settled grouping, the one the walk
// holds from its first word on (see IsSettled), and the walk takes those
// tokens only when its grouping is settled, else tokenizes afresh. So reading
// ahead changes no byte of what the walk prints or counts; a file that cannot
// be read is reported by the walk at its place in the order, from what the
// reader kept.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "message/message_reading.h"
#include "message/parsed_message.h"
#include "message/tokenizer.h"
#include "operations/operation_context.h"
#include "platform/large_memory.h"
#include "platform/system_error.h"

namespace brenwick {

class FileSystem;

// How many read messages wait at most. A slot holds a message's text, never
// the file: however large the files, the queue holds ReadAheadSlots records
// of a few dozen KiB.
inline constexpr size_t ReadAheadSlots = 64;

// A message the walk will read, and the class its training tokens count in.
struct PlannedRead {
  std::string path;
  int32_t tokenClass = 0;
};

// One message of the walk as read.
struct ReadSlot {
  // path is set; the text is read (empty when the file could not be read).
  // Once the walk has the slot, the token list is the message's.
  ParsedMessage message;
  bool read = false;
  SystemError failure;  // why the file could not be read
  // For a message read: the number of tokens handed to the list.
  int32_t handed = 0;
};

// Speed device 8 (bench/SPEED_DEVICES.md): -c text 23% and -v text 14% faster on two cores.
class MessageReadAhead {
 public:
  // Reads the files of reads (each path shorter than PathSize), in order,
  // stripping HTML tags when stripHtml is set, and tokenizes them with
  // tokenizer; or, for the full reading, reads them in full (no grouping
  // applies then: Next hands the tokens on as they are). With ReadAhead::On a thread starts reading
  // at once; otherwise each file is read when it is asked for.
  MessageReadAhead(std::vector<PlannedRead> reads, bool stripHtml, Tokenizer tokenizer,
                   MessageReading reading, FileSystem& files, ReadAhead mode);
  // Stops the reader, which may be ahead of the walk, and waits for it.
  ~MessageReadAhead();
  MessageReadAhead(const MessageReadAhead&) = delete;
  MessageReadAhead& operator=(const MessageReadAhead&) = delete;

  // The next message in order, its token list the one the walk's tokenizer
  // makes with grouping, which moves on past the message. The caller may
  // work on it until the next call, which hands the slot back. Asked for
  // more messages than there are paths, it gives an unread slot.
  ReadSlot& Next(WordGrouping& grouping);

 private:
  // Reads message index into slot and tokenizes it from a settled grouping.
  void ReadInto(ReadSlot& slot, size_t index) const;
  // The next message in order, as read.
  ReadSlot& NextRead();
  // Claims the next unread message and reads it, unlocking lock meanwhile;
  // false when every message is claimed or no slot is free.
  bool ClaimNext(std::unique_lock<std::mutex>& lock);
  void ReadAll();

  const std::vector<PlannedRead> reads_;
  const bool stripHtml_;
  const Tokenizer tokenizer_;
  const MessageReading reading_;
  FileSystem& files_;
  // All slots in one block of large memory: a few MiB, which faulted in
  // 4 KiB at a time would cost the walk more than reading its first
  // messages. Never resized, so a slot stays where it is.
  std::vector<ReadSlot, LargeAllocator<ReadSlot>> slots_;
  size_t handedOut_ = 0;  // messages given to the walk; only the walk's thread uses it

  // Shared with the reader thread, under mutex_. Both read: the reader
  // claims the next unread message while a slot is free, and the walk, when
  // the message it needs is not read yet, claims and reads the next unread
  // one itself rather than wait. A reader with no free slot waits until the
  // walk is done with half of them, so that neither pays a wake-up per
  // message.
  std::mutex mutex_;
  std::condition_variable readerWakes_;
  std::condition_variable walkWakes_;
  std::vector<bool> ready_;  // by slot: holds its message, read
  size_t claimed_ = 0;       // messages claimed for reading
  size_t released_ = 0;      // messages the walk is done with
  size_t readerWants_ = 0;   // while the reader waits: released_ it waits for
  size_t walkWants_ = 0;     // while the walk waits: the message it waits for
  bool readerWaiting_ = false;
  bool walkWaiting_ = false;
  bool stopping_ = false;

  std::thread reader_;  // last: starts once everything above is built
};

}  // namespace brenwick
