// brenwick-learn: learns messages as spam or ham, or forgets them, through
// the journal beside the dictionary, and brings what is waiting into the
// dictionary file (in the background, or at once with --sync).
#pragma once

#include "platform/output_sink.h"

namespace brenwick {

class FileSystem;
class Registry;

// Exit status, as mail systems read it (see sysexits.h).
inline constexpr int LearnDone = 0;
inline constexpr int LearnUsageError = 64;   // EX_USAGE
inline constexpr int LearnCannotLearn = 75;  // EX_TEMPFAIL

struct LearnEnvironment {
  const Registry& registry;
  FileSystem& files;
  // Standard input, the message when no FILE is named.
  int input;
  // -v's lines.
  OutputSink& out;
  // The failure's one line.
  OutputSink& errors;
};

// Runs the command line. Returns the exit status. When requests wait and no
// applier runs, a detached background process is started to apply them
// (see background_applier.h).
int RunLearn(int argc, const char* const* argv, const LearnEnvironment& environment);

}  // namespace brenwick
