// Contract of the system event log writer: an entry of each type is accepted.
// Nothing is read back: Wine keeps no log, and reading Windows' needs rights
// a test should not ask for.
#include "platform/event_log.h"

#include <gtest/gtest.h>

namespace brenwick {
namespace {

TEST(EventLog, TheSystemAcceptsAnEntryOfEachType) {
  for (uint16_t type : {EventError, EventWarning, EventInformation}) {
    EventLogEntry entry;
    entry.source = "BrenwickTests";
    entry.type = type;
    entry.eventId = 0x40000001;
    entry.strings = {"brenwick test entry", "second string"};
    EXPECT_TRUE(WriteSystemEventLogEntry(entry)) << type;
  }
}

}  // namespace
}  // namespace brenwick
