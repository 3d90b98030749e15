// What a command that works on a dictionary builds for its operation: the
// dictionary itself, the file store, the clock, the event log, and the context
// tying them to the run's settings, console and file system.
#pragma once

#include <memory>

#include "cli/commands.h"
#include "dictionary/token_dictionary.h"
#include "operations/operation_context.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "storage/storage_selection.h"

namespace brenwick {

class CommandRun {
 public:
  // The settings of the context are the environment's, unless the command
  // passes others (which must outlive the run).
  explicit CommandRun(const CommandEnvironment& environment)
      : CommandRun(environment, environment.settings) {}
  CommandRun(const CommandEnvironment& environment, const FilterSettings& settings)
      : dictionary_(std::make_unique<TokenDictionary>()),
        store_(environment.registry, eventLog_, clock_, environment.files),
        context_{store_,          settings,          clock_,
                 environment.out, environment.files, environment.readAhead} {}
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;

  TokenDictionary& Dictionary() { return *dictionary_; }
  const OperationContext& Context() const { return context_; }

 private:
  // The table is large: on the heap.
  std::unique_ptr<TokenDictionary> dictionary_;
  SystemClock clock_;
  SystemEventLog eventLog_;
  FileDictionaryStore store_;
  OperationContext context_;
};

}  // namespace brenwick
