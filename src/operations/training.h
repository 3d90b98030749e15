// Training a dictionary from a folder of spam and a folder of ham, read side
// by side in proportion to their sizes so that the two classes are mixed
// through the run.
#pragma once

#include <cstdint>

#include "operations/walk_plan.h"

namespace brenwick {

struct DictionaryContext;
struct OperationContext;
struct ParsedMessage;
struct TokenDictionary;

// Trains one message whose list the training tokenizer filled: counts it in
// the dictionary's addMode class, then adds its tokens (a full table is
// cleansed through the context on the way).
void AddTrainedMessage(TokenDictionary& dictionary, const ParsedMessage& message,
                       const DictionaryContext& context);

// Lists both folders and decides the proportional walk over them; the
// messages start being read (ahead, when the context says so). When a folder
// cannot be listed, the plan is not listed and names it and why.
WalkPlan PlanTraining(const char* spamFolder, const char* hamFolder,
                      const OperationContext& context);

// Walks the plan, training each message and printing one progress line per
// pass. A plan that is not listed trains nothing and prints nothing: the
// caller refuses it. Returns 1.
int TrainFromFolders(TokenDictionary& dictionary, WalkPlan& plan, const OperationContext& context);

// Builds a new dictionary at dictionaryPath from the two folders, purges,
// saves and releases it, and prints the summary. When a folder cannot be
// listed, one line says which and why, and nothing is written, whether or not
// a file is there. Returns 1.
int CreateDictionary(TokenDictionary& dictionary, const char* spamFolder, const char* hamFolder,
                     const char* dictionaryPath, const OperationContext& context);

// Trains the two folders into the dictionary at dictionaryPath and saves it.
// The file is left unchanged, with one line saying why, when it cannot be
// loaded whole, holds tokens of another reading, or a folder cannot be
// listed. Returns 1.
int MergeDictionary(TokenDictionary& dictionary, const char* spamFolder, const char* hamFolder,
                    const char* dictionaryPath, const OperationContext& context);

}  // namespace brenwick
