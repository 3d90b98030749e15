// Test support: a registry in memory, kept as Windows keeps its registry (key
// paths and value names compared with the ASCII letters folded; a value keeps
// its type and bytes), so settings and requests can be tested without a store.
#pragma once

#include <map>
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
  RegistryStatus Write(std::string_view path, std::string_view name, RegistryType type,
                       std::span<const std::byte> data) override;

  // Stores a value with raw data, as a test sets one up.
  void Store(std::string_view path, std::string_view name, RegistryType type,
             std::string_view data);
  // Writes fail with this status from now on (Ok: they succeed again).
  void FailWrites(RegistryStatus status) { writeFailure_ = std::move(status); }

 private:
  using Value = std::pair<RegistryType, std::vector<std::byte>>;
  std::map<std::string, std::map<std::string, Value>> keys_;
  RegistryStatus writeFailure_;
};

}  // namespace brenwick::testing_support
