/*
 * Turns an entry into a single syslog message under the entry's source.
 */
#include <syslog.h>

#include <string>

#include "platform/event_log.h"

namespace brenwick {

bool WriteSystemEventLogEntry(const EventLogEntry& entry) {
  // Any type other than error or warning goes out as information.
  int priority = LOG_INFO;
  if (entry.type == EventError) priority = LOG_ERR;
  if (entry.type == EventWarning) priority = LOG_WARNING;
  // Event 7 in category 2 with strings a and b becomes "event 7, category 2: a; b".
  std::string message = "event " + std::to_string(entry.eventId) + ", category " +
                        std::to_string(entry.category) + ":";
  for (const std::string& text : entry.strings) {
    message += ' ';
    message += text;
    message += ';';
  }
  // Drops the last semicolon; without strings the final character is the colon, which stays.
  if (!entry.strings.empty()) message.pop_back();
  // openlog keeps the identity pointer: it must outlive closelog.
  const std::string identity = entry.source;
  ::openlog(identity.c_str(), LOG_PID, LOG_USER);
  ::syslog(priority, "%s", message.c_str());
  ::closelog();
  return true;
}

}  // namespace brenwick
