// The seven commands. Each receives the whole argument vector, whose length
// the front end has already checked, and what the front end built for the
// run; it prints its first line and hands the work to its operation.
#pragma once

#include "operations/operation_context.h"

namespace brenwick {

class FileSystem;
class OutputSink;
class Registry;
struct FilterSettings;

// What every command is given besides its arguments.
struct CommandEnvironment {
  // Read from the registry once, at start-up.
  const FilterSettings& settings;
  Registry& registry;
  OutputSink& out;
  // Where files and folders are reached.
  FileSystem& files;
  // Whether the walks read messages ahead on a second thread.
  ReadAhead readAhead = ReadAhead::Off;
};

using CommandHandler = void (*)(char** argv, const CommandEnvironment& environment);

// -s dictionary message
void RunScoreCommand(char** argv, const CommandEnvironment& environment);
// -v dictionary messagepath
void RunVerifyCommand(char** argv, const CommandEnvironment& environment);
// -c dictionary spampath hampath
void RunCreateCommand(char** argv, const CommandEnvironment& environment);
// -m dictionary spampath hampath
void RunMergeCommand(char** argv, const CommandEnvironment& environment);
// -r
void RunReloadCommand(char** argv, const CommandEnvironment& environment);
// -w
void RunSaveCommand(char** argv, const CommandEnvironment& environment);
// -p dictionary
void RunPruneCommand(char** argv, const CommandEnvironment& environment);

}  // namespace brenwick
