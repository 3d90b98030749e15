/*
 * Keeps registry values in nested maps, the outer one keyed by folded path and the inner one by
 * folded name. Write and Store both save through Put, while Read and ReadVersion both look up
 * through Find, so letter case is settled in those two helpers alone. A failure set with
 * FailWrites stops Write but not Store, so a test can still set up values while writes fail.
 */
#include "test_support/memory_registry.h"

#include <algorithm>
#include <cstring>

namespace brenwick::testing_support {
namespace {

// Bytes outside a to z pass through unchanged, whatever the locale: "Soft\k1" becomes "SOFT\K1".
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

}  // namespace

// Sets status on every path, so a caller may return it as it stands. The pointer leads into the
// map, and a later Put to the same value changes what it shows.
const MemoryRegistry::Value* MemoryRegistry::Find(std::string_view path, std::string_view name,
                                                  RegistryStatus& status) const {
  const auto key = keys_.find(Folded(path));
  if (key == keys_.end()) {
    status = {RegistryCode::NotFound, "no such key"};
    return nullptr;
  }
  const auto value = key->second.find(Folded(name));
  if (value == key->second.end()) {
    status = {RegistryCode::NotFound, "no such value"};
    return nullptr;
  }
  status = {};
  return &value->second;
}

void MemoryRegistry::Put(std::string_view path, std::string_view name, RegistryType type,
                         std::span<const std::byte> data) {
  // Indexing creates a missing key or value and replaces an existing one. The counter is shared by
  // all values and raised before use, so the first write gets 1 and rewriting the same bytes still
  // gives a new version.
  keys_[Folded(path)][Folded(name)] = {type, std::vector<std::byte>(data.begin(), data.end()),
                                       RegistryVersion{++writes_}};
}

RegistryStatus MemoryRegistry::Read(std::string_view path, std::string_view name,
                                    std::span<std::byte> buffer, RegistryValueInfo& info) const {
  RegistryStatus status;
  const Value* value = Find(path, name, status);
  if (value == nullptr) return status;
  info.type = value->type;
  info.size = value->data.size();
  // An empty buffer asks for type and size only and succeeds. With 10 bytes stored and room for 4,
  // the answer is MoreData with info.size 10 and the buffer untouched.
  if (buffer.empty()) return {};
  if (value->data.size() > buffer.size()) return {RegistryCode::MoreData, "more data"};
  std::copy(value->data.begin(), value->data.end(), buffer.begin());
  return {};
}

RegistryStatus MemoryRegistry::ReadVersion(std::string_view path, std::string_view name,
                                           RegistryVersion& version) const {
  RegistryStatus status;
  const Value* value = Find(path, name, status);
  // When nothing is found, the caller's version keeps its old content.
  if (value != nullptr) version = value->version;
  return status;
}

RegistryStatus MemoryRegistry::Write(std::string_view path, std::string_view name,
                                     RegistryType type, std::span<const std::byte> data) {
  // A refused write leaves the old value, its version and the counter as they were.
  if (!writeFailure_.Ok()) return writeFailure_;
  Put(path, name, type, data);
  return {};
}

void MemoryRegistry::Store(std::string_view path, std::string_view name, RegistryType type,
                           std::string_view data) {
  // Stores exactly the view's bytes; no terminator is added.
  Put(path, name, type, std::as_bytes(std::span(data.data(), data.size())));
}

}  // namespace brenwick::testing_support
