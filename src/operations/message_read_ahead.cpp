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
  if (ahead) reader_ = std::thread([this] { ReadAll(); });
}

MessageReadAhead::~MessageReadAhead() {
  if (!reader_.joinable()) return;
  // Releasing every slot wakes a reader that waits for one.
  stopping_.store(true);
  released_.store(paths_.size());
  released_.notify_one();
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

void MessageReadAhead::ReadAll() {
  const size_t slotCount = slots_.size();
  for (size_t i = 0; i < paths_.size(); ++i) {
    // Slot i % slotCount is free once the walk is done with message
    // i - slotCount.
    for (size_t released = released_.load(std::memory_order_acquire); i >= released + slotCount;
         released = released_.load(std::memory_order_acquire)) {
      released_.wait(released, std::memory_order_acquire);
    }
    if (stopping_.load()) return;
    ReadInto(*slots_[i % slotCount], paths_[i]);
    readCount_.store(i + 1, std::memory_order_release);
    readCount_.notify_one();
  }
}

ReadSlot& MessageReadAhead::Next() {
  const size_t index = handedOut_++;
  if (index >= paths_.size()) {
    // Asked once too often: every message was handed out, so the reader has
    // read its last one and no slot is in its hands.
    ReadSlot& slot = *slots_.front();
    slot.read = false;
    slot.message.path[0] = '\0';
    slot.failure = SystemError{0, "no further message"};
    return slot;
  }
  if (!reader_.joinable()) {
    ReadSlot& slot = *slots_.front();
    ReadInto(slot, paths_[index]);
    return slot;
  }
  // Asking for message index hands back every earlier one.
  released_.store(index, std::memory_order_release);
  released_.notify_one();
  for (size_t read = readCount_.load(std::memory_order_acquire); read <= index;
       read = readCount_.load(std::memory_order_acquire)) {
    readCount_.wait(read, std::memory_order_acquire);
  }
  return *slots_[index % slots_.size()];
}

}  // namespace brenwick
