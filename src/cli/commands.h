// The seven commands. Each receives the whole argument vector, whose length
// the front end has already checked, and the run's settings and console; it
// prints its first line and hands the work to its operation.
#pragma once

namespace brenwick {

class OutputSink;
struct FilterSettings;

using CommandHandler = void (*)(char** argv, const FilterSettings& settings, OutputSink& out);

// -s dictionary message
void RunScoreCommand(char** argv, const FilterSettings& settings, OutputSink& out);
// -v dictionary messagepath
void RunVerifyCommand(char** argv, const FilterSettings& settings, OutputSink& out);
// -c dictionary spampath hampath
void RunCreateCommand(char** argv, const FilterSettings& settings, OutputSink& out);
// -m dictionary spampath hampath
void RunMergeCommand(char** argv, const FilterSettings& settings, OutputSink& out);
// -r
void RunReloadCommand(char** argv, const FilterSettings& settings, OutputSink& out);
// -w
void RunSaveCommand(char** argv, const FilterSettings& settings, OutputSink& out);
// -p dictionary
void RunPruneCommand(char** argv, const FilterSettings& settings, OutputSink& out);

}  // namespace brenwick
