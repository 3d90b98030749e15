/*
 * Tries AllocateLarge and FreeLarge at ordinary and extreme sizes, then uses them through vectors
 * on both sides of LargeAllocationBytes.
 */
#include "platform/large_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace brenwick {
namespace {

TEST(LargeMemory, HandsOutZeroFilledMemoryOfTheSizeAsked) {
  for (const size_t bytes : {size_t{1}, size_t{3 * 4096 + 5}, 2 * LargeBlockBytes + 17}) {
    auto* memory = static_cast<unsigned char*>(AllocateLarge(bytes));
    ASSERT_NE(memory, nullptr) << bytes;
    EXPECT_EQ(memory[0], 0) << bytes;
    EXPECT_EQ(memory[bytes - 1], 0) << bytes;
    memory[0] = 1;
    memory[bytes - 1] = 2;
    FreeLarge(memory, bytes);
  }
  EXPECT_EQ(AllocateLarge(0), nullptr);
  // Off Windows, rounding this size up to whole blocks would overflow, so it is refused before any
  // mapping.
  EXPECT_EQ(AllocateLarge(SIZE_MAX), nullptr);
  FreeLarge(nullptr, 10);
}

TEST(LargeMemory, ServesVectorsSmallAndLarge) {
  // With a 4-byte int, 10 values are 40 heap bytes, while 98304 values are 393216 bytes, three
  // times the bound.
  for (const size_t count : {size_t{10}, LargeAllocationBytes / sizeof(int) * 3}) {
    std::vector<int, LargeAllocator<int>> values(count, 1);
    values.push_back(1);  // grows: a new allocation, the old one given back
    EXPECT_EQ(std::accumulate(values.begin(), values.end(), size_t{0}), count + 1);
  }
}

}  // namespace
}  // namespace brenwick
