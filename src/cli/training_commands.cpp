#include "cli/commands.h"
#include "cli/training.h"
#include "platform/console.h"

namespace brenwick {

void RunCreateCommand(char** argv) {
  Print("Creating %s from Spam=%s and NoSpam=%s\n", argv[2], argv[3], argv[4]);
  CreateDictionary(argv[3], argv[4], argv[2]);
}

void RunMergeCommand(char** argv) {
  Print("Merge %s from Spam=%s and NoSpam=%s\n", argv[2], argv[3], argv[4]);
  MergeDictionary(argv[3], argv[4], argv[2]);
}

}  // namespace brenwick
