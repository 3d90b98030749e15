// Test fixture: a registry key of the test's own under the filter's 32-bit
// branch, emptied before and removed after each test, so tests running at
// once never see each other's values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "registry/registry.h"

namespace brenwick {

class ScratchKeyTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = std::string("SOFTWARE\\Wow6432Node\\Quillmere\\BrenwickTests\\") +
            testing::UnitTest::GetInstance()->current_test_info()->name();
    const RegistryStatus status = DeleteRegistryTree(RegistryRoot::LocalMachine, path_);
    ASSERT_TRUE(status.Ok() || status.code == RegistryCode::NotFound) << status.text;
  }
  void TearDown() override { DeleteRegistryTree(RegistryRoot::LocalMachine, path_); }

  // Stores value name under the scratch key (or its subkey) with raw data.
  void Store(std::string_view name, RegistryType type, std::string_view data,
             std::string_view subkey = {}) {
    std::string path = path_;
    if (!subkey.empty()) path += "\\" + std::string(subkey);
    RegistryKey key;
    RegistryStatus status = CreateRegistryKey(RegistryRoot::LocalMachine, path, key);
    ASSERT_TRUE(status.Ok()) << status.text;
    status = SetRegistryValue(key, name, type, std::as_bytes(std::span(data)));
    ASSERT_TRUE(status.Ok()) << status.text;
  }

  std::string path_;
  MachineRegistry registry_;
};

}  // namespace brenwick
