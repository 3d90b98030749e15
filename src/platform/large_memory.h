// Memory for large tables: the dictionary's slots, index and key texts, the
// release listing's arrays, the DOM's node lists. It is taken straight
// from the system, zero-filled and touched only as it is used.
//
// Off Windows a request starts on a boundary of LargeBlockBytes and is
// advised for transparent huge pages; its length is rounded up to whole
// blocks, so that huge pages can serve all of it. A table is written densely
// from its start, and on a virtual machine faulting it in 4 KiB at a time
// costs more than filling it: about 10 µs a fault on the benchmark machine,
// against about 115 µs for a whole huge page of 2 MiB. The advice is only
// advice: where the kernel gives no huge pages, the memory comes as usual. On
// Windows it is VirtualAlloc's committed memory.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace brenwick {

// A block's size and alignment off Windows: one x86-64 huge page.
inline constexpr size_t LargeBlockBytes = size_t{2} * 1024 * 1024;

// Speed device 1 (bench/SPEED_DEVICES.md): without it -s 200k text 1.34-1.39x, -p XML peak 78 MiB.
// bytes of zero-filled memory, or null when the system refuses them.
void* AllocateLarge(size_t bytes);
// Frees what AllocateLarge returned for the same bytes; null is ignored.
void FreeLarge(void* memory, size_t bytes);

// A standard allocator that takes requests of LargeAllocationBytes and more
// from AllocateLarge and smaller ones from the heap, for the vectors of large
// tables. The bound is the size from which the C library's heap maps fresh
// memory of its own accord: a table that size comes in new pages either way.
inline constexpr size_t LargeAllocationBytes = 128 * 1024;

template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}

  T* allocate(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = count * sizeof(T);
    if (bytes < LargeAllocationBytes) return static_cast<T*>(::operator new(bytes));
    void* memory = AllocateLarge(bytes);
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, size_t count) {
    const size_t bytes = count * sizeof(T);
    if (bytes < LargeAllocationBytes) {
      ::operator delete(memory);
    } else {
      FreeLarge(memory, bytes);
    }
  }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};

// An array of bytes from the same sources as LargeAllocator's, for buffers
// that are filled once from start to end, such as a whole file read in.
struct LargeBytesDeleter {
  size_t count = 0;
  void operator()(char* memory) const { LargeAllocator<char>().deallocate(memory, count); }
};
using LargeBytes = std::unique_ptr<char[], LargeBytesDeleter>;

// count bytes, not initialized where they come from the heap.
inline LargeBytes MakeLargeBytes(size_t count) {
  return LargeBytes(LargeAllocator<char>().allocate(count), LargeBytesDeleter{count});
}

}  // namespace brenwick
