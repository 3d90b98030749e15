#include "cli/command_run.h"
#include "cli/commands.h"
#include "operations/scoring.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"

namespace brenwick {

void RunScoreCommand(char** argv, const FilterSettings& settings, OutputSink& out) {
  out.Print("Testing %s against dictionary %s\n", argv[3], argv[2]);
  CommandRun run(settings, out);
  run.Context().store.Open(run.Dictionary(), argv[2], out);
  char result[ResultTextSize];
  ScoreMessage(run.Dictionary(), argv[3], result, sizeof result, run.Context());
  out.Print("Result=%s\n", result);
  CloseDictionary(run.Dictionary(), run.Context().ForDictionary());
}

void RunVerifyCommand(char** argv, const FilterSettings& settings, OutputSink& out) {
  out.Print("Verify %s against directory =%s\n", argv[2], argv[3]);
  CommandRun loading(settings, out);
  loading.Context().store.Open(loading.Dictionary(), argv[2], out);
  // The verify takes the calculation mode afresh from the registry, after the load.
  FilterSettings verifying = settings;
  verifying.calculationMode = ReadCalculationMode();
  const OperationContext context{loading.Context().store, verifying, loading.Context().clock, out};
  VerifyFolder(loading.Dictionary(), argv[3], context);
  CloseDictionary(loading.Dictionary(), context.ForDictionary());
}

}  // namespace brenwick
