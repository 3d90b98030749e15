#include "operations/walk_plan.h"

#include "platform/directory.h"
#include "platform/path.h"

namespace brenwick {

void PlanEntry(WalkPlan& plan, std::vector<PlannedRead>& reads, const char* folder,
               const DirectoryEntry& entry, int32_t addMode) {
  char path[PathSize];
  if (JoinPath(path, sizeof path, folder, entry.name.c_str())) {
    plan.steps.push_back({PlannedStep::Kind::Message, addMode, entry.name});
    reads.push_back({path, addMode});
  } else {
    plan.steps.push_back({PlannedStep::Kind::PathTooLong, addMode, entry.name});
  }
}

}  // namespace brenwick
