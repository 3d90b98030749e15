// The one event-log entry the program writes: when no XML document can be created.
#pragma once

#include <cstdint>

namespace brenwick {

class EventLog;

inline constexpr const char* EventSourceName = "Quillmere";
inline constexpr const char* EventTitle = "Quillmere Bayesian Utility";
// An information entry (not an error entry), as the filter's other entries are.
inline constexpr uint32_t ErrorEventId = 0x40000001;

// Writes one entry to log with two strings: "<title> error: <last system
// error>" and message. Nothing is written, and nothing said, when the source
// cannot be registered.
void LogErrorEvent(EventLog& log, const char* message);

}  // namespace brenwick
