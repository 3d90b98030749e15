// The system event log: one entry per call, under a named source. Windows:
// RegisterEventSourceA / ReportEventA / DeregisterEventSource. Elsewhere:
// syslog(3) with the source as identity, at the priority that matches the
// type, with the event identifier, category and strings in the message.
//
// Tests catch entries with EventLogCapture instead of writing them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brenwick {

// Event types, as ReportEventA numbers them.
inline constexpr uint16_t EventError = 1;
inline constexpr uint16_t EventWarning = 2;
inline constexpr uint16_t EventInformation = 4;

struct EventLogEntry {
  std::string source;
  uint16_t type = EventInformation;
  uint16_t category = 0;
  uint32_t eventId = 0;
  std::vector<std::string> strings;
};

// Writes one entry. Returns false when the source could not be registered;
// nothing is written then.
bool WriteEventLogEntry(const EventLogEntry& entry);

// While an object of this class lives, WriteEventLogEntry appends entries to
// it instead of writing them. Captures nest: the newest wins.
class EventLogCapture {
 public:
  EventLogCapture();
  ~EventLogCapture();
  EventLogCapture(const EventLogCapture&) = delete;
  EventLogCapture& operator=(const EventLogCapture&) = delete;

  const std::vector<EventLogEntry>& Entries() const { return entries_; }

 private:
  friend bool WriteEventLogEntry(const EventLogEntry&);
  std::vector<EventLogEntry> entries_;
  EventLogCapture* previous_;
};

// The platform's own writer, behind WriteEventLogEntry.
bool WriteSystemEventLogEntry(const EventLogEntry& entry);

}  // namespace brenwick
