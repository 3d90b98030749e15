#include "cli/commands.h"
#include "platform/console.h"

namespace brenwick {

void RunCreateCommand(char** argv) {
  Print("Creating %s from Spam=%s and NoSpam=%s\n", argv[2], argv[3], argv[4]);
  // Training lands with the message reader and the dictionary files.
}

void RunMergeCommand(char** argv) {
  Print("Merge %s from Spam=%s and NoSpam=%s\n", argv[2], argv[3], argv[4]);
  // Training lands with the message reader and the dictionary files.
}

}  // namespace brenwick
