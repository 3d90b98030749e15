#include "cli/front_end.h"

#include <cstring>

#include "cli/commands.h"
#include "platform/com.h"
#include "platform/console.h"
#include "settings/filter_settings.h"

namespace brenwick {
namespace {

constexpr int ExitValue = 1;

struct Command {
  const char* option;
  // Length of the argument vector, program name included; it must match exactly.
  int argumentCount;
  void (*run)(char** argv);
};

// In the order they are tested.
constexpr Command Commands[] = {
    {"-s", 4, RunScoreCommand},  {"-c", 5, RunCreateCommand}, {"-v", 4, RunVerifyCommand},
    {"-m", 5, RunMergeCommand},  {"-r", 2, RunReloadCommand}, {"-w", 2, RunSaveCommand},
    {"-p", 3, RunPruneCommand},
};

void PrintBanner() {
  PrintText("Spam Training Command Line Utility. Version 3.5\n");
  PrintText("Copyright (c) Quillmere. All rights reserved.\n\n");
}

}  // namespace

void PrintUsage() {
  PrintText("Usage: brenwick [options] [dictionary, paths]\n\n");
  PrintText("    -c dictionary spampath hampath \n\tCreate Dictionary\n");
  PrintText("    -v dictionary messagepath \n\tVerify messages in the folder against the nominated Dictionary\n");
  PrintText("    -s dictionary message \n\tScore a single message against the nominated Dictionary\n");
  PrintText("    -m dictionary spampath hampath \n\tMerge Spam and NoSpam folders into nominated Dictionary\n");
  PrintText("    -r \n\tNotifies spam Filter to reload all dictionaries\n");
  PrintText("    -w \n\tNotifies MTA to save out current dictionary being trained\n");
  PrintText("    -p dictionary \n\tPrunes the Dictionary to allow insertion of more words\n");
  PrintText("\n");
}

int RunFrontEnd(int argc, char** argv) {
  PrintBanner();
  if (argc < 2 || argv == nullptr || argv[1] == nullptr) {
    PrintUsage();
    return ExitValue;
  }
  ComInitialize();
  LoadFilterSettings();
  for (const Command& command : Commands) {
    // A whole-string comparison: "-s" matches neither "-S" nor "-sx" nor "--s".
    if (std::strcmp(argv[1], command.option) == 0 && argc == command.argumentCount) {
      command.run(argv);
      ComUninitialize();
      return ExitValue;
    }
  }
  ComUninitialize();
  PrintUsage();
  return ExitValue;
}

}  // namespace brenwick
