// Test support: a registry in memory, kept as Windows keeps its registry (key
// paths and value names compared with the ASCII letters folded; a value keeps
// its type and bytes; every write, Store's too, gives the value a version no
// value had before, as our store does), so settings and requests can be
// tested without a store.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "registry/registry.h"

namespace brenwick::testing_support {

class MemoryRegistry : public Registry {
 public:
  RegistryStatus Read(std::string_view path, std::string_view name, std::span<std::byte> buffer,
                      RegistryValueInfo& info) const override;
  RegistryStatus ReadVersion(std::string_view path, std::string_view name,
                             RegistryVersion& version) const override;
  RegistryStatus Write(std::string_view path, std::string_view name, RegistryType type,
                       std::span<const std::byte> data) override;

  // Stores a value with raw data, as a test sets one up.
  void Store(std::string_view path, std::string_view name, RegistryType type,
             std::string_view data);
  // Writes fail with this status from now on (Ok: they succeed again).
  void FailWrites(RegistryStatus status) { writeFailure_ = std::move(status); }

 private:
  struct Value {
    RegistryType type;
    std::vector<std::byte> data;
    RegistryVersion version;
  };
  // The value at path and name, or null.
  const Value* Find(std::string_view path, std::string_view name, RegistryStatus& status) const;
  void Put(std::string_view path, std::string_view name, RegistryType type,
           std::span<const std::byte> data);

  std::map<std::string, std::map<std::string, Value>> keys_;
  uint64_t writes_ = 0;
  RegistryStatus writeFailure_;
};

}  // namespace brenwick::testing_support
