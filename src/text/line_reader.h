// Reads a file line by line the way a Windows text-mode stream with fgets
// would, on every platform: CR LF arrives as LF (a lone CR stays), but a
// Ctrl-Z byte is an ordinary byte and does not end the file.
//
// It reads either an open file or a text held in memory (tests, fuzzers and
// benchmarks feed messages as strings); both behave alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file_system.h"

namespace brenwick {

class LineReader {
 public:
  // Reads from file, which the caller opened and closes. size is the file's
  // size when it was opened, or -1 when unknown: a reader that knows it reads
  // no further than that (what is appended later is not read) and asks the
  // system for nothing once it has it all.
  explicit LineReader(OpenedFile& file, int64_t size = -1)
      : file_(&file), data_(buffer_), unread_(size), fileEnded_(size == 0) {}
  // Reads text, which must outlive the reader.
  explicit LineReader(std::string_view text)
      : file_(nullptr), data_(text.data()), length_(text.size()) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Like fgets: stores at most size - 1 bytes, stopping after the first LF,
  // and a terminator. Returns the number of bytes stored; 0 means nothing was
  // left to read (out is then untouched). Bytes may include NULs.
  size_t ReadLine(char* out, size_t size);

  // Like feof: true once a read has run into the end of the file.
  bool AtEnd() const { return atEnd_; }
  // Like ferror: true once a read of the file failed (the reader then ends
  // there, as at the end of the file); Error says why.
  bool Failed() const { return file_ != nullptr && file_->Failed(); }
  const SystemError& Error() const { return file_->Error(); }

 private:
  // Makes at least one byte available; false at the end of the file.
  bool Fill();

  static constexpr size_t BufferSize = 16384;
  OpenedFile* file_;  // null when reading from memory
  const char* data_;  // buffer_ for a file, else the text
  size_t position_ = 0;
  size_t length_ = 0;
  int64_t unread_ = -1;  // bytes of the known size not yet read; -1: size unknown
  bool atEnd_ = false;
  bool fileEnded_ = false;  // a read found the end, or the known size is read
  char buffer_[BufferSize];
};

}  // namespace brenwick
