/*
 * Holds values in a map of keys, each a map of names, with both folded before every lookup or
 * store so that spelling in either case finds the same value. Write and Store fill the same map,
 * but only Write obeys the failure set by FailWrites, so a test can still set up values while
 * writes fail.
 */
#include "test_support/memory_registry.h"

#include <algorithm>
#include <cstring>

namespace brenwick::testing_support {
namespace {

// Bytes outside a to z stay as they are, so accented letters remain distinct by case.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

}  // namespace

RegistryStatus MemoryRegistry::Read(std::string_view path, std::string_view name,
                                    std::span<std::byte> buffer, RegistryValueInfo& info) const {
  const auto key = keys_.find(Folded(path));
  if (key == keys_.end()) return {RegistryCode::NotFound, "no such key"};
  const auto value = key->second.find(Folded(name));
  if (value == key->second.end()) return {RegistryCode::NotFound, "no such value"};
  const std::vector<std::byte>& data = value->second.second;
  info.type = value->second.first;
  info.size = data.size();
  // An empty buffer asks only for type and size. A buffer too small gets MoreData and no bytes,
  // with the needed size already in info.
  if (buffer.empty()) return {};
  if (data.size() > buffer.size()) return {RegistryCode::MoreData, "more data"};
  std::copy(data.begin(), data.end(), buffer.begin());
  return {};
}

RegistryStatus MemoryRegistry::Write(std::string_view path, std::string_view name,
                                     RegistryType type, std::span<const std::byte> data) {
  if (!writeFailure_.Ok()) return writeFailure_;
  keys_[Folded(path)][Folded(name)] = {type, std::vector<std::byte>(data.begin(), data.end())};
  return {};
}

void MemoryRegistry::Store(std::string_view path, std::string_view name, RegistryType type,
                           std::string_view data) {
  const auto bytes = std::as_bytes(std::span(data.data(), data.size()));
  keys_[Folded(path)][Folded(name)] = {type, std::vector<std::byte>(bytes.begin(), bytes.end())};
}

}  // namespace brenwick::testing_support
