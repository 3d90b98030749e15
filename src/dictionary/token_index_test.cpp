#include "dictionary/token_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/output_sink.h"

namespace brenwick {
namespace {

// The tree the index stands for, built the plain way: an unbalanced binary
// search tree grown by inserts in arrival order, keys compared as unsigned bytes.
struct ReferenceNode {
  std::string key;
  bool hasKey;
  std::unique_ptr<ReferenceNode> left, right;
};

void ReferenceInsert(ReferenceNode& root, const std::string& text) {
  ReferenceNode* node = &root;
  for (;;) {
    const int order = node->hasKey ? node->key.compare(text) : -1;
    if (order == 0) return;
    std::unique_ptr<ReferenceNode>& child = order < 0 ? node->right : node->left;
    if (!child) {
      child.reset(new ReferenceNode{text, true, nullptr, nullptr});
      return;
    }
    node = child.get();
  }
}

void ReferencePreorder(const ReferenceNode* node, std::string& out) {
  if (node == nullptr) return;
  out += "Element: " + (node->hasKey ? node->key : std::string("(null)")) + "\n";
  ReferencePreorder(node->left.get(), out);
  ReferencePreorder(node->right.get(), out);
}

std::string ReleaseListing(TokenIndex& index) {
  StringSink out;
  IndexRelease(index, out);
  return out.Take();
}

TEST(TokenIndex, ReleaseListsTheUnbalancedTreeInPreorder) {
  std::mt19937 random(7);
  const std::string alphabet = "AZaz\xC4\xE4Z_";
  for (int round = 0; round < 50; ++round) {
    TokenIndex index;
    const bool initialised = round % 5 != 0;  // some rounds insert before the root has a key
    if (initialised) IndexInitRoot(index);
    ReferenceNode reference{"Z", initialised, nullptr, nullptr};
    const int count = 1 + static_cast<int>(random() % 200);
    for (int i = 0; i < count; ++i) {
      // Some texts share a first eight bytes, or begin with the first seven
      // of them, so that texts are told apart past those bytes too; a few
      // have lines longer than the listing hands to the sink at once.
      static const std::string stems[] = {"", "", "http://w", "http://", std::string(9000, 'w')};
      std::string text = stems[random() % 5];
      const int length = 1 + static_cast<int>(random() % 3);
      for (int j = 0; j < length; ++j) text += alphabet[random() % alphabet.size()];
      int32_t* slot = IndexFindOrInsert(index, text).slot;
      ASSERT_NE(slot, nullptr);
      if (*slot == -1) *slot = i;
      ReferenceInsert(reference, text);
    }
    std::string expected;
    ReferencePreorder(&reference, expected);
    ASSERT_EQ(ReleaseListing(index), expected) << "round " << round;
  }
}

TEST(TokenIndex, FindsSlotsAndSharesTheRootWithTokenZ) {
  TokenIndex index;
  EXPECT_EQ(IndexFind(index, "Z"), -1);  // no key before set-up
  IndexInitRoot(index);
  EXPECT_EQ(IndexFind(index, "Z"), -1);  // the sentinel's own slot
  *IndexFindOrInsert(index, "Z").slot = 4;
  *IndexFindOrInsert(index, "z").slot = 5;
  EXPECT_EQ(index.NodeCount(), 2u);
  EXPECT_EQ(IndexFind(index, "Z"), 4);
  EXPECT_EQ(IndexFind(index, "z"), 5);
  EXPECT_EQ(IndexFind(index, "zz"), -1);
  EXPECT_EQ(ReleaseListing(index), "Element: Z\nElement: z\n");
  EXPECT_EQ(ReleaseListing(index), "Element: (null)\n");
}

// Readying the table for a load, before or after nodes arrive and by a
// guess too small, too large or beyond the room set aside, changes nothing
// that is found or listed.
TEST(TokenIndex, ReservingChangesNothingFoundOrListed) {
  struct Case {
    size_t room;      // nodes the index sets room aside for
    int before;       // nodes inserted before the reserve
    size_t reserved;  // nodes reserved for
  };
  const Case cases[] = {{0, 0, 5000},      {3000, 0, 100},       {3000, 0, 3001},
                        {3000, 700, 2500}, {3000, 2999, 100000}, {3000, 0, size_t{1} << 62}};
  for (const Case& c : cases) {
    TokenIndex index(c.room);
    TokenIndex plain(c.room);
    IndexInitRoot(index);
    IndexInitRoot(plain);
    char text[16];
    for (int i = 0; i < 2999; ++i) {
      if (i == c.before) IndexReserve(index, c.reserved);
      // Arrival out of byte order, so that the tree has both sides.
      std::snprintf(text, sizeof text, "t%d", (i * 7919) % 2999);
      *IndexFindOrInsert(index, text).slot = i;
      *IndexFindOrInsert(plain, text).slot = i;
    }
    for (int i = 0; i < 2999; ++i) {
      std::snprintf(text, sizeof text, "t%d", (i * 7919) % 2999);
      ASSERT_EQ(IndexFind(index, text), i) << c.before << " " << c.reserved;
    }
    EXPECT_EQ(IndexFind(index, "t2999"), -1);
    EXPECT_EQ(ReleaseListing(index), ReleaseListing(plain)) << c.before << " " << c.reserved;
  }
}

TEST(TokenIndex, ComparesAsUnsignedBytes) {
  EXPECT_EQ(IndexCompare("A", "Z"), -1);
  EXPECT_EQ(IndexCompare("a", "Z"), 1);
  EXPECT_EQ(IndexCompare("\xE4", "z"), 1);
  EXPECT_EQ(IndexCompare("ab", "ab"), 0);
  EXPECT_EQ(IndexCompare("ab", "abc"), -1);
  EXPECT_EQ(IndexCompare(nullptr, ""), -1);
}

TEST(TokenIndex, ReleasesALongChainWithoutRecursion) {
  // Sorted arrival makes the tree a chain of 200,000 nodes.
  TokenIndex index;
  IndexInitRoot(index);
  char text[16];
  for (int i = 0; i < 200000; ++i) {
    std::snprintf(text, sizeof text, "t%07d", i);
    *IndexFindOrInsert(index, text).slot = i;
  }
  const std::string listing = ReleaseListing(index);
  EXPECT_EQ(listing.substr(0, 39), "Element: Z\nElement: t0000000\nElement: t");
  EXPECT_EQ(listing.size(), 11u + 200000u * 18u);
  EXPECT_EQ(listing.substr(listing.size() - 18), "Element: t0199999\n");
}

}  // namespace
}  // namespace brenwick
