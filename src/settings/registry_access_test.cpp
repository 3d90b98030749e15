/*
 * Checks the registry reads and writes against a scratch key: raw bytes are stored with a chosen
 * type under path_, then read back through registry_. Because Store takes the bytes and the type
 * separately, short, mistyped and unterminated values can be set up as easily as well-formed ones.
 * Writes are checked by reading them back and by querying the stored type and size.
 */
#include "settings/registry_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support/scratch_key.h"

namespace brenwick {
namespace {

using RegistryAccess = ScratchKeyTest;
using namespace std::string_literals;

// Size decides, not type: up to four bytes are taken low byte first and missing high bytes count
// as zero, so 34 12 reads as 0x1234 and the string "7" with its NUL as 0x37. Five bytes are
// refused even when the extra one is zero.
TEST_F(RegistryAccess, ReadsADwordFromAtMostFourBytesOfAnyType) {
  const struct {
    const char* name;
    RegistryType type;
    std::string data;
    std::optional<int32_t> value;
  } cases[] = {
      {"zero", RegistryType::Dword, "\0\0\0\0"s, 0},
      {"one", RegistryType::Dword, "\1\0\0\0"s, 1},
      {"all ones", RegistryType::Dword, "\xFF\xFF\xFF\xFF"s, -1},
      {"high bit", RegistryType::Dword, "\0\0\0\x80"s, INT32_MIN},
      {"two bytes", RegistryType::Binary, "\x34\x12"s, 0x1234},
      {"one byte", RegistryType::Binary, "\x05"s, 5},
      {"no bytes", RegistryType::Binary, ""s, 0},
      {"text", RegistryType::String, "7\0"s, 0x37},
      {"five bytes", RegistryType::Binary, "\1\0\0\0\0"s, std::nullopt},
      {"eight bytes", RegistryType::Qword, "\2\0\0\0\0\0\0\0"s, std::nullopt},
  };
  for (const auto& c : cases) Store(c.name, c.type, c.data);
  for (const auto& c : cases) {
    EXPECT_EQ(ReadRegistryDword(registry_, path_.c_str(), c.name), c.value) << c.name;
  }
  // A missing value, a missing key and an empty path give nullopt, which stays distinct from a
  // stored zero or a value without bytes.
  EXPECT_EQ(ReadRegistryDword(registry_, path_.c_str(), "absent"), std::nullopt);
  EXPECT_EQ(ReadRegistryDword(registry_, (path_ + "\\None").c_str(), "zero"), std::nullopt);
  EXPECT_EQ(ReadRegistryDword(registry_, "", "zero"), std::nullopt);
}

TEST_F(RegistryAccess, ReadsTextThatFitsTheBufferWithItsTerminator) {
  // With eight bytes, "abcdefg" fits both with its stored NUL and without one, since seven
  // characters leave room for the terminator.
  constexpr size_t BufferSize = 8;
  const struct {
    const char* name;
    RegistryType type;
    std::string data;
    int result;
    const char* text;
  } cases[] = {
      {"short", RegistryType::String, "abc\0"s, 1, "abc"},
      {"empty text", RegistryType::String, "\0"s, 1, ""},
      {"full", RegistryType::String, "abcdefg\0"s, 1, "abcdefg"},
      {"unterminated", RegistryType::String, "abcdefg"s, 1, "abcdefg"},
      {"up to the NUL", RegistryType::String, "ab\0cd\0"s, 1, "ab"},
      {"any type", RegistryType::Dword, "A\0\0\0"s, 1, "A"},
      {"no data", RegistryType::String, ""s, 0, ""},
      {"too long", RegistryType::String, "abcdefgh\0"s, 0, ""},
      // Eight bytes fit the query, but the text and its terminator would not
      // fit the buffer: absent rather than written past its end.
      {"fills the buffer", RegistryType::Binary, "abcdefgh"s, 0, ""},
  };
  for (const auto& c : cases) Store(c.name, c.type, c.data);
  for (const auto& c : cases) {
    // The extra byte lies beyond the size passed to the read. Filling with 'Z' shows that the read
    // wrote the terminator itself and left that last byte alone.
    char buffer[BufferSize + 1];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(ReadRegistryString(registry_, path_.c_str(), c.name, buffer, BufferSize), c.result)
        << c.name;
    EXPECT_STREQ(buffer, c.text) << c.name;
    EXPECT_EQ(buffer[BufferSize], 'Z') << c.name;
  }

  // A size of 0 leaves no room even for a NUL, so the buffer must stay as it was. With a real
  // size, a missing key empties it.
  char buffer[BufferSize] = "ZZZ";
  EXPECT_EQ(ReadRegistryString(registry_, path_.c_str(), "short", buffer, 0), 0);
  EXPECT_STREQ(buffer, "ZZZ");
  EXPECT_EQ(ReadRegistryString(registry_, (path_ + "\\None").c_str(), "short", buffer, BufferSize),
            0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(RegistryAccess, StringReadsFindTheQuillmereKeysInTheWow6432NodeBranch) {
  // path_ is SOFTWARE\Wow6432Node\Quillmere\BrenwickTests\<test>.
  const std::string below = path_.substr(std::strlen("SOFTWARE\\Wow6432Node\\Quillmere"));
  Store("v", RegistryType::String, "found\0"s);
  Store("v", RegistryType::String, "nested\0"s, "Software\\Quillmere");
  // The first three spellings must be redirected whatever their case. path_ already has
  // Wow6432Node between the two names, so it holds no match and must pass through unchanged.
  const std::string paths[] = {"Software\\Quillmere" + below, "SOFTWARE\\QUILLMERE" + below,
                               "software\\quillmere" + below, path_};
  for (const std::string& path : paths) {
    char buffer[16];
    EXPECT_EQ(ReadRegistryString(registry_, path.c_str(), "v", buffer, sizeof buffer), 1) << path;
    EXPECT_STREQ(buffer, "found") << path;
  }
  // Only the first occurrence moves to the Wow6432Node branch.
  char buffer[16];
  // Redirecting the first prefix leads to the "nested" value stored above. Moving the second one
  // too would name a key that was not created here.
  const std::string twice = "Software\\Quillmere" + below + "\\Software\\Quillmere";
  EXPECT_EQ(ReadRegistryString(registry_, twice.c_str(), "v", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "nested");
  // The 32-bit read takes the path as it is.
  Store("d", RegistryType::Dword, "\1\0\0\0"s);
  EXPECT_EQ(ReadRegistryDword(registry_, ("Software\\Quillmere" + below).c_str(), "d"),
            std::nullopt);
  EXPECT_EQ(ReadRegistryDword(registry_, path_.c_str(), "d"), 1);
}

TEST_F(RegistryAccess, WritesADwordCreatingTheKey) {
  const std::string path = path_ + "\\Agents\\MTA";
  // The repeated 1 covers writing over an equal value, -2 the sign, and 0 a value that must still
  // read as present.
  for (const int32_t value : {1, 1, -2, 0}) {
    EXPECT_EQ(WriteRegistryDword(registry_, path.c_str(), "Flag", value), 1);
    EXPECT_EQ(ReadRegistryDword(registry_, path.c_str(), "Flag"), value);
  }
  RegistryKey key;
  ASSERT_TRUE(OpenRegistryKey(RegistryRoot::LocalMachine, path, key).Ok());
  // The buffer is larger than a DWORD, so a size of 4 can only describe the stored value, not the
  // space offered.
  std::byte data[8];
  RegistryValueInfo info;
  // Written as "Flag" and found as "FLAG": value names are matched without regard to case.
  ASSERT_TRUE(QueryRegistryValue(key, "FLAG", data, info).Ok());
  EXPECT_EQ(info.type, RegistryType::Dword);
  EXPECT_EQ(info.size, 4u);
}

}  // namespace
}  // namespace brenwick
