/*
 * Runs the two commands that open a dictionary, use it on messages and close it again, sharing one
 * CommandRun per call for the dictionary and its context.
 */
#include "cli/command_run.h"
#include "cli/commands.h"
#include "dictionary/dictionary_store.h"
#include "operations/dictionary_reading.h"
#include "operations/scoring.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"

namespace brenwick {

// The front end requires an argument count of 4, so argv[2] (dictionary) and argv[3] (message) are
// present.
void RunScoreCommand(char** argv, const CommandEnvironment& environment) {
  environment.out.Print("Testing %s against dictionary %s\n", argv[3], argv[2]);
  CommandRun run(environment);
  const OperationContext& context = run.Context();
  OpenDictionary(run.Dictionary(), argv[2], context.store, context.out);
  WarnOfOtherReading(run.Dictionary(), context.settings, context.out);
  char result[ResultTextSize];
  ScoreMessage(run.Dictionary(), argv[3], result, sizeof result, context);
  context.out.Print("Result=%s\n", result);
  CloseDictionary(run.Dictionary(), context.ForDictionary());
}

void RunVerifyCommand(char** argv, const CommandEnvironment& environment) {
  environment.out.Print("Verify %s against directory =%s\n", argv[2], argv[3]);
  // The verify takes the calculation mode afresh from the registry.
  FilterSettings settings = environment.settings;
  settings.calculationMode = ReadCalculationMode(environment.registry);
  // settings is declared before run and so destroyed after it, as CommandRun requires of settings
  // passed in; the environment's own stay unchanged.
  CommandRun run(environment, settings);
  const OperationContext& context = run.Context();
  // The folder's messages are read while the dictionary loads.
  WalkPlan plan = PlanVerify(argv[3], context);
  OpenDictionary(run.Dictionary(), argv[2], context.store, context.out);
  WarnOfOtherReading(run.Dictionary(), context.settings, context.out);
  // plan is declared after run, so it is destroyed first, while the context it was made from still
  // exists.
  VerifyFolder(run.Dictionary(), plan, context);
  CloseDictionary(run.Dictionary(), context.ForDictionary());
}

}  // namespace brenwick
