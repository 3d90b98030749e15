#include "filter/milter_message.h"

#include <sys/mman.h>

#include <cstring>

namespace brenwick {
namespace {

// The first mapping; each growth doubles the mapping.
constexpr size_t InitialCapacity = size_t{64} * 1024;

}  // namespace

MessageBytes::~MessageBytes() {
  if (data_ != nullptr) munmap(data_, capacity_);
}

void MessageBytes::Clear() {
  if (capacity_ > RetainedCapacity) {
    munmap(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
  }
  size_ = 0;
  incomplete_ = false;
  headersEnded_ = false;
}

bool MessageBytes::Reserve(size_t needed) {
  if (needed <= capacity_) return true;
  size_t capacity = capacity_ == 0 ? InitialCapacity : capacity_;
  while (capacity < needed) {
    if (capacity > SIZE_MAX / 2) return false;
    capacity *= 2;
  }
  void* memory = data_ == nullptr ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                  // The kernel moves the page tables: nothing is copied.
                                  : mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  if (memory == MAP_FAILED) return false;
  data_ = static_cast<char*>(memory);
  capacity_ = capacity;
  return true;
}

void MessageBytes::Append(std::string_view bytes) {
  if (incomplete_ || bytes.empty()) return;
  if (bytes.size() > SIZE_MAX - size_ || !Reserve(size_ + bytes.size())) {
    incomplete_ = true;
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
