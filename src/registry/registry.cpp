/*
 * Carries each call on the machine's registry through a short-lived key: open or create it, return
 * early on a failed status, do one operation, and let the key's destructor close it.
 */
#include "registry/registry.h"

#include <utility>

namespace brenwick {

// A key's life is the same on every platform; only its handle differs.
RegistryKey::RegistryKey() = default;
RegistryKey::RegistryKey(std::unique_ptr<Handle, HandleDeleter> handle)
    : handle_(std::move(handle)) {}
// Handle is still incomplete here; this compiles because the deleter's call operator is defined in
// the platform's implementation, where Handle is complete.
RegistryKey::~RegistryKey() = default;
RegistryKey::RegistryKey(RegistryKey&& other) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept = default;

RegistryStatus MachineRegistry::Read(std::string_view path, std::string_view name,
                                     std::span<std::byte> buffer, RegistryValueInfo& info) const {
  RegistryKey key;
  const RegistryStatus opened = OpenRegistryKey(RegistryRoot::LocalMachine, path, key);
  if (!opened.Ok()) return opened;
  return QueryRegistryValue(key, name, buffer, info);
}

RegistryStatus MachineRegistry::ReadVersion(std::string_view path, std::string_view name,
                                            RegistryVersion& version) const {
  RegistryKey key;
  const RegistryStatus opened = OpenRegistryKey(RegistryRoot::LocalMachine, path, key);
  if (!opened.Ok()) return opened;
  return QueryRegistryVersion(key, name, version);
}

RegistryStatus MachineRegistry::Write(std::string_view path, std::string_view name,
                                      RegistryType type, std::span<const std::byte> data) {
  RegistryKey key;
  // Off Windows the key is committed in a transaction of its own, so it stays when the set below
  // fails: a value name of 16384 characters gives BadName, yet the key now exists.
  const RegistryStatus created = CreateRegistryKey(RegistryRoot::LocalMachine, path, key);
  if (!created.Ok()) return created;
  return SetRegistryValue(key, name, type, data);
}

}  // namespace brenwick
