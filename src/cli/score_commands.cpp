#include "cli/commands.h"
#include "platform/console.h"

namespace brenwick {

void RunScoreCommand(char** argv) {
  Print("Testing %s against dictionary %s\n", argv[3], argv[2]);
  // Scoring lands with the message reader and the classifier.
}

void RunVerifyCommand(char** argv) {
  Print("Verify %s against directory =%s\n", argv[2], argv[3]);
  // Verifying lands with the message reader and the classifier.
}

}  // namespace brenwick
