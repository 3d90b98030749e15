#include "cli/commands.h"
#include "cli/scoring.h"
#include "dictionary/token_dictionary.h"
#include "platform/console.h"
#include "storage/storage_selection.h"

namespace brenwick {

void RunScoreCommand(char** argv) {
  Print("Testing %s against dictionary %s\n", argv[3], argv[2]);
  OpenDictionary(argv[2]);
  char result[ResultTextSize];
  ScoreMessage(Dictionary(), argv[3], result, sizeof result);
  Print("Result=%s\n", result);
  CloseDictionary();
}

void RunVerifyCommand(char** argv) {
  Print("Verify %s against directory =%s\n", argv[2], argv[3]);
  OpenDictionary(argv[2]);
  VerifyFolder(Dictionary(), argv[3]);
  CloseDictionary();
}

}  // namespace brenwick
