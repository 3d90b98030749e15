// Output gathered in a buffer and handed to a file in large writes, for
// writers that produce many small pieces (dictionary files, the console).
//
// After the first failed write nothing more is written; the file keeps that
// failure's reason for whoever reports it (FileReplacement::Commit does).
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/file_system.h"

namespace brenwick {

class BufferedFileWriter {
 public:
  // The buffer is part of the object: make it on the heap.
  static constexpr size_t BufferSize = 64 * 1024;

  explicit BufferedFileWriter(OpenedFile& file) : file_(file) {}
  BufferedFileWriter(const BufferedFileWriter&) = delete;
  BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;

  void Append(const char* text, size_t length) {
    if (length > BufferSize - used_) {
      Flush();
      if (length > BufferSize) {
        Write(text, length);
        return;
      }
    }
    std::memcpy(buffer_ + used_, text, length);
    used_ += length;
  }
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  void Append(char c) {
    if (used_ == BufferSize) Flush();
    buffer_[used_++] = c;
  }

  // The free end of the buffer, for text formatted in place: Room() bytes
  // from Tail(), of which Advance(length) keeps the first length.
  char* Tail() { return buffer_ + used_; }
  size_t Room() const { return BufferSize - used_; }
  void Advance(size_t length) { used_ += length; }

  // Hands what is buffered to the file. Returns true when every write so far
  // succeeded.
  bool Flush() {
    Write(buffer_, used_);
    used_ = 0;
    return ok_;
  }

 private:
  // A write may take only part: the rest follows until all is written or a
  // write fails.
  void Write(const char* text, size_t length) {
    while (ok_ && length > 0) {
      const size_t written = file_.Write(text, length);
      if (written == 0) ok_ = false;
      text += written;
      length -= written;
    }
  }

  OpenedFile& file_;
  bool ok_ = true;
  size_t used_ = 0;
  char buffer_[BufferSize];
};

}  // namespace brenwick
