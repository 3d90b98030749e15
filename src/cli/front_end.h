// The program's entry logic: banner, argument check, settings, dispatch of
// exactly one command.
#pragma once

namespace brenwick {

class OutputSink;

// Runs the command line argv[0..argc-1], printing to out, and returns the
// process's exit value, which is 1 whatever happened: failures are told only
// by the printed lines.
int RunFrontEnd(int argc, char** argv, OutputSink& out);

// Prints the usage text.
void PrintUsage(OutputSink& out);

}  // namespace brenwick
