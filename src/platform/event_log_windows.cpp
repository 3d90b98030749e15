#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/event_log.h"

namespace brenwick {

bool WriteSystemEventLogEntry(const EventLogEntry& entry) {
  // Null server name: the local computer's log.
  HANDLE source = RegisterEventSourceA(nullptr, entry.source.c_str());
  if (source == nullptr) return false;
  std::vector<const char*> strings;
  strings.reserve(entry.strings.size());
  for (const std::string& text : entry.strings) {
    if (strings.size() == UINT16_MAX) break;  // ReportEventA counts strings in a WORD
    strings.push_back(text.c_str());
  }
  // No user SID, no raw data. A failed report is not told apart: the entry
  // is a last resort that nobody waits for.
  ReportEventA(source, entry.type, entry.category, entry.eventId, nullptr,
               static_cast<WORD>(strings.size()), 0, strings.empty() ? nullptr : strings.data(),
               nullptr);
  DeregisterEventSource(source);
  return true;
}

}  // namespace brenwick
