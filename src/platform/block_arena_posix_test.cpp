/*
 * Exercises the arena with pages sharing blocks, a request too large for a block, and sizes
 * refused outright. The mapping count is global and an empty current block outlives a test, so
 * counts are compared with an earlier reading, not fixed numbers.
 */
#include "platform/block_arena_posix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace brenwick {
namespace {

TEST(BlockArena, HandsOutAlignedDisjointMemoryAndUnmapsBlocksOnceEmpty) {
  const size_t before = BlockArenaMappings();
  // Enough 32 KiB pages (a DOM's unit) to fill several blocks.
  constexpr size_t PageBytes = 32 * 1024;
  // Each block also holds a header, so three blocks' worth of pages spills into a fourth; at least
  // three are new even if one was already current.
  const size_t count = 3 * BlockArenaBlockBytes / PageBytes;
  std::vector<unsigned char*> pages;
  for (size_t i = 0; i < count; ++i) {
    auto* page = static_cast<unsigned char*>(BlockArenaAllocate(PageBytes));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page) % 16, 0u);
    std::memset(page, static_cast<int>(i), PageBytes);
    pages.push_back(page);
  }
  EXPECT_GE(BlockArenaMappings(), before + 3);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(pages[i][0], static_cast<unsigned char>(i));
    EXPECT_EQ(pages[i][PageBytes - 1], static_cast<unsigned char>(i));
  }
  for (unsigned char* page : pages) BlockArenaFree(page);
  // Only the block in use stays, empty, for the next allocation.
  EXPECT_LE(BlockArenaMappings(), before + 1);
}

TEST(BlockArena, GivesARequestLargerThanABlockAMappingOfItsOwn) {
  const size_t before = BlockArenaMappings();
  void* small = BlockArenaAllocate(100);
  // Read after the small allocation, which may itself map a block, so the next rise is the big
  // request's alone.
  const size_t withSmall = BlockArenaMappings();
  const size_t bigBytes = BlockArenaBlockBytes * 2 + 1;
  auto* big = static_cast<unsigned char*>(BlockArenaAllocate(bigBytes));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(BlockArenaMappings(), withSmall + 1);
  big[0] = 1;
  big[bigBytes - 1] = 2;
  BlockArenaFree(big);
  EXPECT_EQ(BlockArenaMappings(), withSmall);
  BlockArenaFree(small);
  BlockArenaFree(nullptr);
  EXPECT_LE(BlockArenaMappings(), before + 1);
}

TEST(BlockArena, RefusesARequestNoMappingCanHold) {
  // Refused before rounding: SIZE_MAX plus 15 would wrap to 14 and round down to 0.
  EXPECT_EQ(BlockArenaAllocate(SIZE_MAX), nullptr);
  EXPECT_EQ(BlockArenaAllocate(SIZE_MAX - BlockArenaBlockBytes), nullptr);
}

}  // namespace
}  // namespace brenwick
