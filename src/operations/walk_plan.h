// A folder walk decided before its first message is read: what it will do at
// each step, and the files it will read, in order, for the read-ahead. A walk
// is decided by its folders' listings alone (which entries are messages, the
// proportions of the two training sides), never by what a message holds, so
// planning first and reading ahead changes nothing of the walk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "operations/message_read_ahead.h"

namespace brenwick {

struct DirectoryEntry;
struct OperationContext;

struct PlannedStep {
  enum class Kind {
    Message,      // the next file of the read-ahead
    PathTooLong,  // an entry whose path does not fit: said, not read
    PassEnd,      // the end of a pass of the training walk
  };
  Kind kind = Kind::Message;
  int32_t addMode = 0;  // training: the class of the side the entry is from
  std::string name;     // the entry's name
};

struct WalkPlan {
  // What listing the folders said (a folder path too long), kept for the
  // walk to print at its place.
  std::string listingOutput;
  // Whether every folder could be listed; a walk that could not lists
  // nothing and reads nothing.
  bool listed = false;
  // In a training plan that could not: the first folder that could not be
  // listed, and why (ListingFailureReason).
  std::string unlistedFolder;
  std::string unlistedReason;
  std::vector<PlannedStep> steps;
  // The Message steps' files, read in order; started once the plan is made.
  std::unique_ptr<MessageReadAhead> reads;
};

// Adds the step of a message entry of folder, taking its name: a Message
// step whose path and class go to reads, or a PathTooLong step when the path
// does not fit a path buffer.
void PlanEntry(WalkPlan& plan, std::vector<PlannedRead>& reads, const char* folder,
               DirectoryEntry& entry, int32_t addMode);

// Starts reading plan's Message steps' files (reads, in step order) ahead of
// the walk, taken apart under context's settings by tokenizer, as context
// says whether to read ahead on a thread of their own.
void StartReads(WalkPlan& plan, std::vector<PlannedRead> reads, Tokenizer tokenizer,
                const OperationContext& context);

}  // namespace brenwick
