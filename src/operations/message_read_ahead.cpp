#include "operations/message_read_ahead.h"

#include <algorithm>
#include <cstring>

#include "message/message_reader.h"
#include "message/tokenizer.h"

namespace brenwick {

MessageReadAhead::MessageReadAhead(std::vector<PlannedRead> reads, bool stripHtml,
                                   Tokenizer tokenizer, MessageReading reading, FileSystem& files,
                                   ReadAhead mode)
    : reads_(std::move(reads)),
      stripHtml_(stripHtml),
      tokenizer_(tokenizer),
      reading_(reading),
      files_(files),
      slots_(mode == ReadAhead::On && reads_.size() > 1 ? std::min(ReadAheadSlots, reads_.size())
                                                        : 1) {
  const bool ahead = slots_.size() > 1;
  ready_.assign(slots_.size(), false);
  if (ahead) reader_ = std::thread([this] { ReadAll(); });
}

MessageReadAhead::~MessageReadAhead() {
  if (!reader_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  readerWakes_.notify_one();
  reader_.join();
}

// Speed device 15 (bench/SPEED_DEVICES.md): tokens made here, -c text 0.90x, -v text 0.82x.
void MessageReadAhead::ReadInto(ReadSlot& slot, size_t index) const {
  ParsedMessage& message = slot.message;
  const std::string& path = reads_[index].path;
  const size_t length = std::min(path.size(), sizeof message.path - 1);
  std::memcpy(message.path, path.data(), length);
  message.path[length] = '\0';
  message.tokenCount = 0;
  message.tokenClass = reads_[index].tokenClass;
  slot.failure = SystemError{};
  slot.read = ReadMessageAs(reading_, message, stripHtml_, files_, &slot.failure) != 0;
  slot.handed = slot.read ? TokenizeSettled(message, tokenizer_) : 0;
}

bool MessageReadAhead::ClaimNext(std::unique_lock<std::mutex>& lock) {
  if (claimed_ >= reads_.size() || claimed_ >= released_ + slots_.size()) return false;
  const size_t index = claimed_++;
  const size_t slot = index % slots_.size();
  lock.unlock();
  ReadInto(slots_[slot], index);
  lock.lock();
  ready_[slot] = true;
  return true;
}

void MessageReadAhead::ReadAll() {
  const size_t slotCount = slots_.size();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_ && claimed_ < reads_.size()) {
    if (ClaimNext(lock)) {
      if (walkWaiting_ && ready_[walkWants_ % slotCount]) walkWakes_.notify_one();
      continue;
    }
    // Every slot is taken: wait until the walk is done with half of them.
    readerWants_ = claimed_ - slotCount / 2;
    readerWaiting_ = true;
    readerWakes_.wait(lock, [&] { return stopping_ || released_ >= readerWants_; });
    readerWaiting_ = false;
  }
}

ReadSlot& MessageReadAhead::Next(WordGrouping& grouping) {
  ReadSlot& slot = NextRead();
  if (!slot.read) return slot;
  if (IsSettled(grouping)) {
    grouping = SettledAfter(grouping, slot.handed);
    return slot;
  }
  // A walk's first message or two: tokenized afresh with the grouping, in
  // the class the read gave the list.
  slot.message.tokenCount = 0;
  slot.handed = TokenizeWith(slot.message, tokenizer_, grouping);
  return slot;
}

ReadSlot& MessageReadAhead::NextRead() {
  const size_t index = handedOut_++;
  const size_t slotCount = slots_.size();
  ReadSlot& slot = slots_[index % slotCount];
  if (index >= reads_.size()) {
    // Asked once too often: every message was handed out, so the reader has
    // read its last one and no slot is in its hands.
    slot.read = false;
    slot.message.path[0] = '\0';
    slot.failure = SystemError{0, "no further message"};
    return slot;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // Asking for message index hands back the one before.
  if (index > 0) ready_[(index - 1) % slotCount] = false;
  released_ = index;
  if (readerWaiting_ && released_ >= readerWants_) readerWakes_.notify_one();
  while (!ready_[index % slotCount]) {
    // Rather than wait, the walk reads the next unread message itself: the
    // message it needs, or one it will need soon.
    if (ClaimNext(lock)) continue;
    walkWants_ = index;
    walkWaiting_ = true;
    walkWakes_.wait(lock, [&] { return ready_[index % slotCount]; });
    walkWaiting_ = false;
  }
  return slot;
}

}  // namespace brenwick
