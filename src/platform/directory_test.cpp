#include "platform/directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/directory_listing.h"
#include "platform/directory_test_support.h"
#include "platform/path.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

namespace fs = std::filesystem;
using testing_support::List;

TEST(Directory, ListsDotsFirstThenNamesInNtfsOrder) {
  const testing_support::ScratchFolder scratch;
  const fs::path& folder = scratch.Folder();
  fs::create_directories(folder / "sub");
  fs::create_directories(folder / "Zsub");
  // Names that differ only in case cannot both exist on Windows: the order
  // of such names is NtfsOrderBreaksTiesByTheBytes' business.
  for (const char* name : {"10.txt", "9.txt", "Alpha.txt", "beta.TXT", "noext", "zeta.txt",
                           "_under.txt", "with space.txt", "b"}) {
    testing_support::WriteBytes(folder / name, "x");
  }
  std::vector<uint32_t> attributes;
  const std::vector<std::string> names = List(folder, &attributes);
  const std::vector<std::string> expected = {
      ".",     "..",  "10.txt",         "9.txt",    "Alpha.txt", "b",         "beta.TXT",
      "noext", "sub", "with space.txt", "zeta.txt", "Zsub",      "_under.txt"};
  EXPECT_EQ(names, expected);
  ASSERT_EQ(attributes.size(), expected.size());
  // Windows gives files more bits than the archive bit (and Wine others
  // again): only the folder bit is the same everywhere.
  for (size_t i = 0; i < expected.size(); ++i) {
    const bool folderEntry = i < 2 || expected[i] == "sub" || expected[i] == "Zsub";
    EXPECT_EQ((attributes[i] & DirectoryAttribute) != 0, folderEntry) << expected[i];
  }
  EXPECT_EQ(attributes[0], DirectoryAttribute);
  EXPECT_EQ(attributes[1], DirectoryAttribute);

  std::vector<uint32_t> none;
  EXPECT_TRUE(List(folder / "missing", &none).empty());
}

TEST(Directory, NtfsOrderBreaksTiesByTheBytes) {
  std::vector<DirectoryEntry> entries = {{"b"}, {"B"}, {"a"}, {"_"}, {"Ab"}, {"aB"}, {"A"}};
  std::sort(entries.begin(), entries.end(), NtfsOrder);
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
  // A and a fold to the same form, so the raw bytes decide: 0x41 before 0x61. Both precede Ab and
  // aB because, after an equal folded start, the shorter name wins.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "Ab", "aB", "B", "b", "_"}));
}

TEST(Directory, ListingOrderIsNtfsOrderForAnyNames) {
  // Names over a small alphabet (case pairs, a high byte, a byte below
  // 'A') and of lengths around the eight bytes the sort packs, so that long
  // shared prefixes and case ties are common.
  std::mt19937 random(20261216);
  const std::string alphabet = "aAbB0_\x01\xE9";
  std::vector<DirectoryEntry> entries;
  std::set<std::string> seen;
  while (entries.size() < 2000) {
    // Lengths run from 1 to 12, so some names fit in the packed eight bytes and others differ only
    // beyond them.
    std::string name(1 + random() % 12, ' ');
    for (char& c : name) c = alphabet[random() % alphabet.size()];
    // Only unseen names are kept: a folder cannot hold the same name twice, and without equal
    // elements the sorted order is unique.
    if (seen.insert(name).second) entries.push_back({name, ArchiveAttribute});
  }
  std::vector<DirectoryEntry> expected = entries;
  std::sort(expected.begin(), expected.end(), NtfsOrder);

  DirectoryEntry entry;
  const std::unique_ptr<DirectoryEnumeration> listing = ListedEnumeration(entries, entry);
  std::vector<std::string> names;
  while (listing->Next(entry)) names.push_back(entry.name);  // "." was the first
  // The 2000 names plus "..", hence the shift by one in the comparison below.
  ASSERT_EQ(names.size(), expected.size() + 1);
  EXPECT_EQ(names[0], "..");
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(names[i + 1], expected[i].name) << i;
}

TEST(Directory, JoinPathRefusesWhatDoesNotFit) {
  char out[PathSize];
  EXPECT_TRUE(JoinPath(out, sizeof out, "folder", "name"));
  const std::string joined(out);
  EXPECT_EQ(joined.substr(0, 6), "folder");
  // Index 6 is skipped because the separator there differs between platforms.
  EXPECT_EQ(joined.substr(7), "name");
  // Six characters, the separator and PathSize - 7 more fill the buffer exactly and leave no room
  // for the terminator.
  const std::string longName(PathSize - 7, 'n');  // 1024 characters joined
  EXPECT_TRUE(JoinPath(out, sizeof out, "folder", longName.c_str()) == false);
  // The earlier successful call left a path in out, so this shows that a refusal clears it.
  EXPECT_STREQ(out, "");
  // One character less leaves exactly the byte the terminator needs.
  EXPECT_TRUE(JoinPath(out, sizeof out, "folder", longName.substr(1).c_str()));
}

}  // namespace
}  // namespace brenwick
