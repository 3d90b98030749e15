#include "cli/front_end.h"

#include <cstring>

#include "cli/commands.h"
#include "platform/com.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "platform/usable_cores.h"
#include "registry/registry.h"
#include "settings/filter_settings.h"

namespace brenwick {
namespace {

constexpr int ExitValue = 1;

struct Command {
  const char* option;
  // Length of the argument vector, program name included; it must match exactly.
  int argumentCount;
  CommandHandler run;
};

// In the order they are tested.
constexpr Command Commands[] = {
    {"-s", 4, RunScoreCommand}, {"-c", 5, RunCreateCommand}, {"-v", 4, RunVerifyCommand},
    {"-m", 5, RunMergeCommand}, {"-r", 2, RunReloadCommand}, {"-w", 2, RunSaveCommand},
    {"-p", 3, RunPruneCommand},
};

void PrintBanner(OutputSink& out) {
  out.PrintText("Spam Training Command Line Utility. Version 3.5\n");
  out.PrintText("Copyright (c) Quillmere. All rights reserved.\n\n");
}

}  // namespace

void PrintUsage(OutputSink& out) {
  out.PrintText("Usage: brenwick [options] [dictionary, paths]\n\n");
  out.PrintText("    -c dictionary spampath hampath \n\tCreate Dictionary\n");
  out.PrintText(
      "    -v dictionary messagepath \n\tVerify messages in the folder against the nominated "
      "Dictionary\n");
  out.PrintText(
      "    -s dictionary message \n\tScore a single message against the nominated Dictionary\n");
  out.PrintText(
      "    -m dictionary spampath hampath \n\tMerge Spam and NoSpam folders into nominated "
      "Dictionary\n");
  out.PrintText("    -r \n\tNotifies spam Filter to reload all dictionaries\n");
  out.PrintText("    -w \n\tNotifies MTA to save out current dictionary being trained\n");
  out.PrintText("    -p dictionary \n\tPrunes the Dictionary to allow insertion of more words\n");
  out.PrintText("\n");
}

int RunFrontEnd(int argc, char** argv, OutputSink& out) {
  PrintBanner(out);
  if (argc < 2 || argv == nullptr || argv[1] == nullptr) {
    PrintUsage(out);
    return ExitValue;
  }
  ComInitialize();
  MachineRegistry registry;
  SystemFileSystem files;
  const FilterSettings settings = ReadFilterSettings(registry);
  // A second core reads the walks' messages ahead; with one, the reader
  // would only take turns with the walk.
  const ReadAhead readAhead = UsableCores() > 1 ? ReadAhead::On : ReadAhead::Off;
  const CommandEnvironment environment{settings, registry, out, files, readAhead};
  for (const Command& command : Commands) {
    // A whole-string comparison: "-s" matches neither "-S" nor "-sx" nor "--s".
    if (std::strcmp(argv[1], command.option) == 0 && argc == command.argumentCount) {
      command.run(argv, environment);
      ComUninitialize();
      return ExitValue;
    }
  }
  ComUninitialize();
  PrintUsage(out);
  return ExitValue;
}

}  // namespace brenwick
