/*
 * Hands each entry to the most recently made EventLogCapture still alive, or to the system's log
 * when there is none. Captures chain through previous_, so they must be destroyed in reverse order
 * of creation.
 */
#include "platform/event_log.h"

namespace brenwick {
namespace {

EventLogCapture* activeCapture = nullptr;

}  // namespace

EventLogCapture::EventLogCapture() : previous_(activeCapture) { activeCapture = this; }

EventLogCapture::~EventLogCapture() { activeCapture = previous_; }

bool WriteEventLogEntry(const EventLogEntry& entry) {
  if (activeCapture != nullptr) {
    activeCapture->entries_.push_back(entry);
    return true;
  }
  return WriteSystemEventLogEntry(entry);
}

}  // namespace brenwick
