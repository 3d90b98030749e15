#include "text/line_reader.h"

#include <cstring>

#include "text/byte_set.h"

namespace brenwick {
namespace {

constexpr ByteSet<2> LineEnds({'\r', '\n'});

}  // namespace

bool LineReader::Fill() {
  if (position_ < length_) return true;
  // A text in memory is whole from the start: once consumed, it has ended.
  if (atEnd_ || file_ == nullptr) {
    atEnd_ = true;
    return false;
  }
  // Once the known size is read, asking again would cost one more read of
  // the system for nothing.
  if (fileEnded_) {
    atEnd_ = true;
    return false;
  }
  size_t wanted = BufferSize;
  if (unread_ >= 0 && static_cast<uint64_t>(unread_) < wanted)
    wanted = static_cast<size_t>(unread_);
  // A read may give less than asked for while more follows: only 0 ends.
  length_ = file_->Read(buffer_, wanted);
  position_ = 0;
  if (unread_ >= 0) unread_ -= static_cast<int64_t>(length_);
  fileEnded_ = unread_ == 0;
  if (length_ == 0) {
    atEnd_ = true;
    return false;
  }
  return true;
}

size_t LineReader::ReadLine(char* out, size_t size) {
  if (out == nullptr || size < 2) return 0;
  const size_t limit = size - 1;
  size_t stored = 0;
  while (stored < limit && Fill()) {
    // Copy the plain run up to the next CR or LF in one go.
    const char* start = data_ + position_;
    const size_t available = length_ - position_;
    const size_t room = limit - stored;
    const size_t span = available < room ? available : room;
    const size_t run = LineEnds.FirstIn(start, span);
    std::memcpy(out + stored, start, run);
    stored += run;
    position_ += run;
    if (run == span) continue;

    const char c = data_[position_++];
    if (c == '\n') {
      out[stored++] = '\n';
      break;
    }
    // A CR: followed by LF it is a line end, otherwise an ordinary byte.
    if (Fill() && data_[position_] == '\n') {
      ++position_;
      out[stored++] = '\n';
      break;
    }
    out[stored++] = '\r';
  }
  if (stored == 0) return 0;
  out[stored] = '\0';
  return stored;
}

}  // namespace brenwick
