// The system event log: one entry per call, under a named source. Windows:
// RegisterEventSourceA / ReportEventA / DeregisterEventSource. Elsewhere:
// syslog(3) with the source as identity, at the priority that matches the
// type, with the event identifier, category and strings in the message.
//
// Callers write through an EventLog they are given: the system's in the
// program, one that keeps the entries in tests.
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

class EventLog {
 public:
  virtual ~EventLog() = default;
  // Writes one entry. Returns false when the source could not be registered;
  // nothing is written then.
  virtual bool Write(const EventLogEntry& entry) = 0;
};

// The platform's own writer.
bool WriteSystemEventLogEntry(const EventLogEntry& entry);

// The system's event log.
class SystemEventLog final : public EventLog {
 public:
  bool Write(const EventLogEntry& entry) override { return WriteSystemEventLogEntry(entry); }
};

// An event log that keeps every entry, in order, and writes none.
class CapturedEventLog final : public EventLog {
 public:
  bool Write(const EventLogEntry& entry) override {
    entries_.push_back(entry);
    return true;
  }
  const std::vector<EventLogEntry>& Entries() const { return entries_; }

 private:
  std::vector<EventLogEntry> entries_;
};

}  // namespace brenwick
