// The seven commands. Each receives the whole argument vector, whose length
// the front end has already checked, prints its first line and does its work.
#pragma once

namespace brenwick {

// -s dictionary message
void RunScoreCommand(char** argv);
// -v dictionary messagepath
void RunVerifyCommand(char** argv);
// -c dictionary spampath hampath
void RunCreateCommand(char** argv);
// -m dictionary spampath hampath
void RunMergeCommand(char** argv);
// -r
void RunReloadCommand(char** argv);
// -w
void RunSaveCommand(char** argv);
// -p dictionary
void RunPruneCommand(char** argv);

}  // namespace brenwick
