// What both directory listings share: the order of the entries and the
// enumeration over a listing read whole. Only directory*.cpp include this.
#pragma once

#include <memory>
#include <vector>

#include "platform/directory.h"

namespace brenwick {

// NTFS order for ASCII names: bytes compared with a-z folded to A-Z, equal
// folded names ordered by their raw bytes.
bool NtfsOrder(const DirectoryEntry& a, const DirectoryEntry& b);

// An enumeration of "." and ".." (both folders) followed by entries, which
// must not hold them, in NTFS order; yields the first entry into first.
std::unique_ptr<DirectoryEnumeration> ListedEnumeration(std::vector<DirectoryEntry> entries,
                                                        DirectoryEntry& first);

// The platform's separator between a folder and a name.
char PathSeparator();

}  // namespace brenwick
