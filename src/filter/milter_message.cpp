#include "filter/milter_message.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace brenwick {
namespace {

// The first mapping; each growth doubles the mapping, up to SpillAbove.
constexpr size_t InitialCapacity = size_t{64} * 1024;

// Where a large message's temporary file goes.
std::string SpillFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/var/tmp";
}

// A new temporary file in folder that no other program can open and that
// goes when it is closed: an unnamed file where the file system has them,
// else a named one removed at once. -1 with errno set when none can be made.
int OpenTemporaryFile(const std::string& folder) {
  const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return unnamed;
  std::string path = folder + "/brenwick-milter.XXXXXX";
  const int named = mkostemp(path.data(), O_CLOEXEC);
  if (named >= 0) unlink(path.c_str());
  return named;
}

// The temporary file read from its start; the file stays the buffer's.
class SpillReader final : public OpenedFile {
 public:
  explicit SpillReader(int descriptor) : descriptor_(descriptor) {}

  size_t Read(void* buffer, size_t size) override {
    for (;;) {
      const ssize_t got = pread(descriptor_, buffer, size, offset_);
      if (got >= 0) {
        offset_ += got;
        return static_cast<size_t>(got);
      }
      if (errno == EINTR) continue;
      error_ = {errno, std::strerror(errno)};
      return 0;
    }
  }
  size_t Write(const void*, size_t) override {
    error_ = {EBADF, std::strerror(EBADF)};
    return 0;
  }
  bool Sync() override { return false; }
  bool Close() override { return true; }

 private:
  const int descriptor_;
  off_t offset_ = 0;
};

}  // namespace

MessageBytes::~MessageBytes() {
  if (data_ != nullptr) munmap(data_, capacity_);
  if (spill_ >= 0) close(spill_);
}

void MessageBytes::Clear() {
  if (capacity_ > RetainedCapacity) {
    munmap(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
  }
  if (spill_ >= 0) close(spill_);
  spill_ = -1;
  size_ = 0;
  failure_.clear();
  headersEnded_ = false;
}

std::unique_ptr<OpenedFile> MessageBytes::ReadBack() const {
  return std::make_unique<SpillReader>(spill_);
}

void MessageBytes::Fail(std::string reason) {
  if (failure_.empty()) failure_ = std::move(reason);
}

bool MessageBytes::Reserve(size_t needed) {
  if (needed <= capacity_) return true;
  size_t capacity = capacity_ == 0 ? InitialCapacity : capacity_;
  while (capacity < needed) capacity *= 2;  // needed is at most SpillAbove
  void* memory = data_ == nullptr ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                  // The kernel moves the page tables: nothing is copied.
                                  : mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  if (memory == MAP_FAILED) return false;
  data_ = static_cast<char*>(memory);
  capacity_ = capacity;
  return true;
}

bool MessageBytes::WriteToSpill(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(spill_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      Fail("cannot write its temporary file in " + spillFolder_ + " (" +
           std::strerror(written < 0 ? errno : ENOSPC) + ")");
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool MessageBytes::Spill() {
  spillFolder_ = SpillFolder();
  spill_ = OpenTemporaryFile(spillFolder_);
  if (spill_ < 0) {
    Fail("cannot make a temporary file in " + spillFolder_ + " (" + std::strerror(errno) + ")");
    return false;
  }
  if (!WriteToSpill(std::string_view(data_, size_))) return false;
  // The mapping shrinks back to what a connection keeps between messages.
  if (capacity_ > RetainedCapacity) {
    munmap(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
  }
  return true;
}

void MessageBytes::Append(std::string_view bytes) {
  if (Incomplete() || bytes.empty()) return;
  if (bytes.size() > SIZE_MAX - size_) {
    Fail("larger than this machine can count");
    return;
  }
  if (Spilled()) {
    if (WriteToSpill(bytes)) size_ += bytes.size();
    return;
  }
  if (size_ + bytes.size() > SpillAbove) {
    if (Spill() && WriteToSpill(bytes)) size_ += bytes.size();
    return;
  }
  if (!Reserve(size_ + bytes.size())) {
    Fail("no memory to hold it");
    return;
  }
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void MessageBytes::AppendHeader(std::string_view name, std::string_view value,
                                bool leadingSpaceKept) {
  Append(name);
  Append(leadingSpaceKept ? ":" : ": ");
  size_t start = 0;
  for (size_t lf = value.find('\n'); lf != std::string_view::npos; lf = value.find('\n', start)) {
    const bool hasCr = lf > 0 && value[lf - 1] == '\r';
    Append(value.substr(start, lf - start - (hasCr ? 1 : 0)));
    Append("\r\n");
    start = lf + 1;
  }
  Append(value.substr(start));
  Append("\r\n");
}

void MessageBytes::EndHeaders() {
  if (headersEnded_) return;
  headersEnded_ = true;
  Append("\r\n");
}

void MessageBytes::AppendBody(std::string_view chunk) { Append(chunk); }

}  // namespace brenwick
