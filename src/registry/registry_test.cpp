// The registry's contract, run against the real implementation of the
// platform (our store off Windows, the system registry on Windows) in a
// scratch key of its own per test.
#include "registry/registry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_support/scratch_key.h"

namespace brenwick {
namespace {

std::vector<std::byte> Bytes(std::string_view text) {
  const auto* begin = reinterpret_cast<const std::byte*>(text.data());
  return {begin, begin + text.size()};
}

// Each test works in a scratch key of its own (path_), emptied before and
// removed after.
class RegistryContract : public ScratchKeyTest {
 protected:
  void Set(const std::string& path, std::string_view name, RegistryType type,
           const std::vector<std::byte>& data) {
    RegistryKey key;
    RegistryStatus status = CreateRegistryKey(RegistryRoot::LocalMachine, path, key);
    ASSERT_TRUE(status.Ok()) << status.text;
    status = SetRegistryValue(key, name, type, data);
    ASSERT_TRUE(status.Ok()) << status.text;
  }

  // The version of value name under the scratch key, through the machine's
  // Registry (which reads it with QueryRegistryVersion).
  RegistryVersion Version(std::string_view name) {
    RegistryVersion version;
    const RegistryStatus status = registry_.ReadVersion(path_, name, version);
    EXPECT_TRUE(status.Ok()) << name << ": " << status.text;
    return version;
  }
};

// Windows stamps a key's writes with the system's time, which moves in ticks
// of up to 15.6 ms: writes a test must tell apart are this far apart.
constexpr auto ClockTick = std::chrono::milliseconds(20);

TEST_F(RegistryContract, KeepsEveryTypeAndSizeByteForByte) {
  std::vector<std::byte> everyByte;
  for (int i = 0; i < 300; ++i) everyByte.push_back(static_cast<std::byte>(i & 0xFF));
  const struct {
    const char* name;
    RegistryType type;
    std::vector<std::byte> data;
  } cases[] = {
      {"dword", RegistryType::Dword, Bytes(std::string_view("\x01\x00\x00\x80", 4))},
      {"text", RegistryType::String, Bytes(std::string_view("0.01\0", 5))},
      {"empty text", RegistryType::String, Bytes(std::string_view("\0", 1))},
      {"ansi text", RegistryType::String, Bytes(std::string_view("caf\xE9\0", 5))},
      {"no data", RegistryType::Binary, {}},
      {"one byte", RegistryType::Binary, Bytes("\x7F")},
      {"qword", RegistryType::Qword,
       Bytes(std::string_view("\x01\x02\x03\x04\x05\x06\x07\x08", 8))},
      {"every byte", RegistryType::Binary, everyByte},
  };
  for (const auto& c : cases) Set(path_, c.name, c.type, c.data);

  RegistryKey key;
  ASSERT_TRUE(OpenRegistryKey(RegistryRoot::LocalMachine, path_, key).Ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::byte> buffer(c.data.size() + 3, std::byte{0xAA});
    RegistryValueInfo info;
    RegistryStatus status = QueryRegistryValue(key, c.name, buffer, info);
    ASSERT_TRUE(status.Ok()) << status.text;
    EXPECT_EQ(info.type, c.type);
    ASSERT_EQ(info.size, c.data.size());
    EXPECT_EQ(std::vector<std::byte>(buffer.begin(), buffer.begin() + info.size), c.data);

    // Size only.
    info = {};
    EXPECT_TRUE(QueryRegistryValue(key, c.name, {}, info).Ok());
    EXPECT_EQ(info.size, c.data.size());
    EXPECT_EQ(info.type, c.type);

    // One byte short: the data does not fit and the size needed is told.
    if (c.data.size() > 1) {
      info = {};
      status = QueryRegistryValue(key, c.name, std::span(buffer).first(c.data.size() - 1), info);
      EXPECT_EQ(status.code, RegistryCode::MoreData);
      EXPECT_EQ(info.size, c.data.size());
    }
  }
}

TEST_F(RegistryContract, FoldsTheCaseOfKeyPathsAndValueNames) {
  Set(path_ + "\\Agents\\MTA", "Bayesian-Reload", RegistryType::Dword, Bytes("\x01\0\0\0"));
  std::string folded = path_ + "\\aGENTS\\mta";
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  RegistryKey key;
  ASSERT_TRUE(OpenRegistryKey(RegistryRoot::LocalMachine, folded, key).Ok());
  RegistryValueInfo info;
  std::byte buffer[4];
  EXPECT_TRUE(QueryRegistryValue(key, "BAYESIAN-RELOAD", buffer, info).Ok());

  // The same names in other cases reach the same key and value: nothing new.
  Set(folded, "bayesian-reload", RegistryType::Dword, Bytes("\x02\0\0\0"));
  std::vector<RegistryValue> values;
  ASSERT_TRUE(ListRegistryValues(key, values).Ok());
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "Bayesian-Reload");  // the name keeps its first case
  EXPECT_EQ(values[0].data, Bytes("\x02\0\0\0"));
  RegistryKey parent;
  ASSERT_TRUE(OpenRegistryKey(RegistryRoot::LocalMachine, path_, parent).Ok());
  std::vector<std::string> subkeys;
  ASSERT_TRUE(ListRegistrySubkeys(parent, subkeys).Ok());
  EXPECT_EQ(subkeys, std::vector<std::string>{"Agents"});
}

// What a reader that must not write relies on to see that a value was
// written since it last looked. (Off Windows a write of the data the value
// holds already counts too: registry_posix_test.cpp.)
TEST_F(RegistryContract, EveryChangeOfAValueGivesItANewVersion) {
  const std::vector<std::byte> one = Bytes("\x01\0\0\0");
  Set(path_, "flag", RegistryType::Dword, one);
  std::vector<RegistryVersion> seen = {Version("flag")};
  EXPECT_EQ(Version("flag"), seen.back());  // reading changes nothing
  const struct {
    const char* write;
    RegistryType type;
    std::vector<std::byte> data;
  } writes[] = {
      {"other data", RegistryType::Dword, Bytes("\0\0\0\0")},
      {"the first data back", RegistryType::Dword, one},
      {"another type", RegistryType::Binary, one},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.write);
    std::this_thread::sleep_for(ClockTick);
    Set(path_, "flag", w.type, w.data);
    const RegistryVersion version = Version("flag");
    for (const RegistryVersion& before : seen) EXPECT_NE(version, before);
    seen.push_back(version);
  }

  // Deleted and set again, it has a version it never had.
  ASSERT_TRUE(DeleteRegistryValue(RegistryRoot::LocalMachine, path_, "flag").Ok());
  RegistryVersion version;
  EXPECT_EQ(registry_.ReadVersion(path_, "flag", version).code, RegistryCode::NotFound);
  std::this_thread::sleep_for(ClockTick);
  Set(path_, "FLAG", RegistryType::Dword, one);
  version = Version("flag");
  for (const RegistryVersion& before : seen) EXPECT_NE(version, before);

  // Read through a key opened for querying only, as the Registry reads it.
  RegistryKey key;
  ASSERT_TRUE(OpenRegistryKey(RegistryRoot::LocalMachine, path_, key).Ok());
  RegistryVersion queried;
  ASSERT_TRUE(QueryRegistryVersion(key, "Flag", queried).Ok());
  EXPECT_EQ(queried, version);
}

TEST_F(RegistryContract, TellsAMissingKeyOrValue) {
  RegistryKey key;
  RegistryStatus status = OpenRegistryKey(RegistryRoot::LocalMachine, path_ + "\\None", key);
  EXPECT_EQ(status.code, RegistryCode::NotFound);
  EXPECT_FALSE(status.text.empty());
  EXPECT_FALSE(key.IsOpen());

  Set(path_, "present", RegistryType::Dword, Bytes("\0\0\0\0"));
  ASSERT_TRUE(OpenRegistryKey(RegistryRoot::LocalMachine, path_, key).Ok());
  RegistryValueInfo info;
  std::byte buffer[4];
  EXPECT_EQ(QueryRegistryValue(key, "absent", buffer, info).code, RegistryCode::NotFound);
  RegistryVersion version;
  EXPECT_EQ(QueryRegistryVersion(key, "absent", version).code, RegistryCode::NotFound);
  EXPECT_EQ(registry_.ReadVersion(path_ + "\\None", "present", version).code,
            RegistryCode::NotFound);
  EXPECT_EQ(DeleteRegistryValue(RegistryRoot::LocalMachine, path_, "absent").code,
            RegistryCode::NotFound);
  EXPECT_EQ(DeleteRegistryTree(RegistryRoot::LocalMachine, path_ + "\\None").code,
            RegistryCode::NotFound);
}

TEST_F(RegistryContract, AKeyOpenedForQueryingCannotBeWritten) {
  Set(path_, "v", RegistryType::Dword, Bytes("\0\0\0\0"));
  RegistryKey key;
  ASSERT_TRUE(OpenRegistryKey(RegistryRoot::LocalMachine, path_, key).Ok());
  EXPECT_EQ(SetRegistryValue(key, "v", RegistryType::Dword, Bytes("\1\0\0\0")).code,
            RegistryCode::AccessDenied);
}

TEST_F(RegistryContract, ReplacesValuesInPlaceAndDeletesValuesAndTrees) {
  Set(path_, "first", RegistryType::Dword, Bytes("\1\0\0\0"));
  Set(path_, "second", RegistryType::String, Bytes(std::string_view("x\0", 2)));
  Set(path_, "first", RegistryType::String, Bytes(std::string_view("y\0", 2)));
  Set(path_ + "\\b\\deep", "v", RegistryType::Dword, Bytes("\1\0\0\0"));
  Set(path_ + "\\A", "v", RegistryType::Dword, Bytes("\1\0\0\0"));

  RegistryKey key;
  ASSERT_TRUE(OpenRegistryKey(RegistryRoot::LocalMachine, path_, key).Ok());
  std::vector<RegistryValue> values;
  ASSERT_TRUE(ListRegistryValues(key, values).Ok());
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].name, "first");
  EXPECT_EQ(values[0].type, RegistryType::String);
  EXPECT_EQ(values[1].name, "second");
  std::vector<std::string> subkeys;
  ASSERT_TRUE(ListRegistrySubkeys(key, subkeys).Ok());
  EXPECT_EQ(subkeys, (std::vector<std::string>{"A", "b"}));

  ASSERT_TRUE(DeleteRegistryValue(RegistryRoot::LocalMachine, path_, "FIRST").Ok());
  ASSERT_TRUE(ListRegistryValues(key, values).Ok());
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "second");

  ASSERT_TRUE(DeleteRegistryTree(RegistryRoot::LocalMachine, path_ + "\\B").Ok());
  RegistryKey gone;
  EXPECT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine, path_ + "\\b\\deep", gone).code,
            RegistryCode::NotFound);
  ASSERT_TRUE(ListRegistrySubkeys(key, subkeys).Ok());
  EXPECT_EQ(subkeys, std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace brenwick
