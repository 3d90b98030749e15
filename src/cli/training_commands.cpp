/*
 * Creates, merges into or prunes a dictionary. Each command prints its line, builds a CommandRun
 * and passes that run's dictionary and context to the operation.
 */
#include "cli/command_run.h"
#include "cli/commands.h"
#include "operations/prune.h"
#include "operations/training.h"
#include "platform/output_sink.h"

namespace brenwick {

void RunCreateCommand(char** argv, const CommandEnvironment& environment) {
  environment.out.Print("Creating %s from Spam=%s and NoSpam=%s\n", argv[2], argv[3], argv[4]);
  CommandRun run(environment);
  // The dictionary comes first on the command line but after the folders here: "-c d spam ham"
  // passes spam, ham, d.
  CreateDictionary(run.Dictionary(), argv[3], argv[4], argv[2], run.Context());
}

void RunMergeCommand(char** argv, const CommandEnvironment& environment) {
  environment.out.Print("Merge %s from Spam=%s and NoSpam=%s\n", argv[2], argv[3], argv[4]);
  CommandRun run(environment);
  MergeDictionary(run.Dictionary(), argv[3], argv[4], argv[2], run.Context());
}

void RunPruneCommand(char** argv, const CommandEnvironment& environment) {
  environment.out.Print("Prune %s \n", argv[2]);
  CommandRun run(environment);
  PruneDictionary(run.Dictionary(), argv[2], run.Context());
}

}  // namespace brenwick
