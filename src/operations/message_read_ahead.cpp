#include "operations/message_read_ahead.h"

#include <algorithm>
#include <cstring>

#include "message/message_reader.h"

namespace brenwick {

MessageReadAhead::MessageReadAhead(std::vector<std::string> paths, bool stripHtml,
                                   FileSystem& files, ReadAhead mode)
    : paths_(std::move(paths)), stripHtml_(stripHtml), files_(files) {
  const bool ahead = mode == ReadAhead::On && paths_.size() > 1;
  const size_t slotCount = ahead ? std::min(ReadAheadSlots, paths_.size()) : 1;
  for (size_t i = 0; i < slotCount; ++i) slots_.push_back(std::make_unique<ReadSlot>());
  ready_.assign(slotCount, false);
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

void MessageReadAhead::ReadInto(ReadSlot& slot, const std::string& path) const {
  ParsedMessage& message = slot.message;
  const size_t length = std::min(path.size(), sizeof message.path - 1);
  std::memcpy(message.path, path.data(), length);
  message.path[length] = '\0';
  message.tokenCount = 0;
  slot.failure = SystemError{};
  slot.read = ReadMessage(message, stripHtml_, files_, &slot.failure) != 0;
}

bool MessageReadAhead::ClaimNext(std::unique_lock<std::mutex>& lock) {
  if (claimed_ >= paths_.size() || claimed_ >= released_ + slots_.size()) return false;
  const size_t index = claimed_++;
  const size_t slot = index % slots_.size();
  lock.unlock();
  ReadInto(*slots_[slot], paths_[index]);
  lock.lock();
  ready_[slot] = true;
  return true;
}

void MessageReadAhead::ReadAll() {
  const size_t slotCount = slots_.size();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_ && claimed_ < paths_.size()) {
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

ReadSlot& MessageReadAhead::Next() {
  const size_t index = handedOut_++;
  const size_t slotCount = slots_.size();
  ReadSlot& slot = *slots_[index % slotCount];
  if (index >= paths_.size()) {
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
