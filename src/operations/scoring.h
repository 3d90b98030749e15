// Scoring one message file, or every message file of a folder, against the
// loaded dictionary.
#pragma once

#include <cstddef>
#include <cstdint>

#include "operations/message_score.h"
#include "operations/walk_plan.h"

namespace brenwick {

struct OperationContext;
struct ParsedMessage;
struct TokenDictionary;

// Size of the result text buffer the commands pass.
inline constexpr size_t ResultTextSize = 1024;

// The verify's bands: tenths of the spam percentage.
inline constexpr int32_t VerifyBandCount = 10;

// The band of a spam percentage: its tenth truncated towards zero, 100 and
// above (below 110) counted with the top band. -1 for a value outside every
// band or not a number.
int32_t BandOf(double percentage);

// Reads, tokenizes and scores the message at path, combining by the context's
// calculation mode, and leaves the result text
// ("<RESULT><WC>..</WC><WF>..</WF><SV>..</SV><CV>..</CV><SP>..</SP></RESULT>",
// or "<RESULT>FAIL</RESULT>" when the file cannot be read) in result. A
// dictionary that is not loaded finds no token and prints no method line.
// Returns 1.
int ScoreMessage(TokenDictionary& dictionary, const char* path, char* result, size_t resultSize,
                 const OperationContext& context);

// The same with a message record the caller owns and reuses.
int ScoreMessage(TokenDictionary& dictionary, ParsedMessage& message, const char* path,
                 char* result, size_t resultSize, const OperationContext& context);

// Lists folder for a verify; its messages start being read (ahead, when the
// context says so), so that they are read while the dictionary loads.
WalkPlan PlanVerify(const char* folder, const OperationContext& context);

// Scores every message file of the plan, printing one line per file, the ten
// bands and the summary. Returns the number of files verified (0 when the
// folder cannot be enumerated, with nothing printed).
int32_t VerifyFolder(TokenDictionary& dictionary, WalkPlan& plan, const OperationContext& context);

// PlanVerify and VerifyFolder in one.
int32_t VerifyFolder(TokenDictionary& dictionary, const char* folder,
                     const OperationContext& context);

// Copies the text between the first openTag of text (the start of text when
// openTag is empty) and the next closeTag into out, and returns the position
// just past closeTag. Null, with out untouched, when a tag is missing or the
// value does not fit outSize - 1 bytes. Case-sensitive.
const char* GetTagValue(const char* text, const char* openTag, const char* closeTag, char* out,
                        size_t outSize);

}  // namespace brenwick
