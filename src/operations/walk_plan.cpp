/*
 * Turns folder entries into ordered steps plus a matching list of reads, then hands that list to a
 * read-ahead kept in the plan. PlanEntry must have run for every entry before StartReads, which
 * takes the list over.
 */
#include "operations/walk_plan.h"

#include <memory>
#include <utility>

#include "operations/dictionary_reading.h"
#include "operations/operation_context.h"
#include "platform/directory.h"
#include "platform/path.h"
#include "settings/filter_settings.h"

namespace brenwick {

void PlanEntry(WalkPlan& plan, std::vector<PlannedRead>& reads, const char* folder,
               DirectoryEntry& entry, int32_t addMode) {
  char path[PathSize];
  if (JoinPath(path, sizeof path, folder, entry.name.c_str())) {
    // One read per Message step, in the same order: training takes the next slot at each such
    // step, so an extra read would shift every later message.
    reads.push_back({path, addMode});
    plan.steps.push_back({PlannedStep::Kind::Message, addMode, std::move(entry.name)});
  } else {
    // The name moves into the step, for the report; no read is queued.
    plan.steps.push_back({PlannedStep::Kind::PathTooLong, addMode, std::move(entry.name)});
  }
}

void StartReads(WalkPlan& plan, std::vector<PlannedRead> reads, Tokenizer tokenizer,
                const OperationContext& context) {
  // Only a processHtml of exactly 1 passes true; 2 counts as off.
  plan.reads = std::make_unique<MessageReadAhead>(
      std::move(reads), context.settings.processHtml == 1, tokenizer, RunReading(context.settings),
      context.files, context.readAhead);
}

}  // namespace brenwick
