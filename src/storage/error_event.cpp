/*
 * Builds an information entry from the last system error and the caller's message, then hands it
 * to the log.
 */
#include "storage/error_event.h"

#include <cstdio>

#include "platform/error_text.h"
#include "platform/event_log.h"

namespace brenwick {
namespace {

constexpr size_t EventTextSize = 256;

}  // namespace

void LogErrorEvent(EventLog& log, const char* message) {
  // Taken first: registering the source may change it.
  const int32_t lastError = LastSystemError();
  char title[EventTextSize];
  // A title longer than the buffer is cut to 255 characters and still terminated.
  std::snprintf(title, sizeof title, "%s error: %d", EventTitle, static_cast<int>(lastError));
  EventLogEntry entry;
  entry.source = EventSourceName;
  entry.type = EventInformation;
  entry.category = 0;
  entry.eventId = ErrorEventId;
  // A null message becomes an empty text, so the entry keeps its two strings.
  entry.strings = {title, message != nullptr ? message : ""};
  log.Write(entry);
}

}  // namespace brenwick
