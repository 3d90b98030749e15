/*
 * Scores messages from files against a loaded dictionary, either one at a time into a tagged
 * result text or a whole folder into a table of percentage bands. Both ways end in
 * ScoreTokenizedMessage and PrintMethodLine; they differ in who reads and tokenizes. A single
 * message is read here, while a folder is first planned by PlanVerify and its messages then taken
 * in order from the plan's reads. The word grouping held in the dictionary is passed along with
 * each message, so the order of scoring matters. GetTagValue goes the other way and takes a value
 * back out of tagged text.
 */
#include "operations/scoring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classifier/score_combination.h"
#include "dictionary/token_dictionary.h"
#include "message/message_reader.h"
#include "message/parsed_message.h"
#include "message/tokenizer.h"
#include "operations/dictionary_reading.h"
#include "operations/folder_walk.h"
#include "operations/operation_context.h"
#include "operations/walk_plan.h"
#include "platform/clock.h"
#include "platform/fixed_text.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"

namespace brenwick {
namespace {

constexpr const char* FailResult = "<RESULT>FAIL</RESULT>";
constexpr double BandWidth = 10.0;

// Cuts text to fit and ends it with a null; a buffer of size 0 is left untouched.
void CopyResult(char* result, size_t resultSize, const char* text) {
  if (resultSize == 0) return;
  std::snprintf(result, resultSize, "%s", text);
}

// The method line of a score whose combination ran: its letter and the
// score. Chi-square's " C: " is ours and follows the pattern of " F: " and
// " W: " (the extremes' line alone lacks the leading space).
void PrintMethodLine(const MessageScore& score, OutputSink& out) {
  if (!score.combined) return;
  const char* format = score.method == CombinationMethod::Extremes    ? "R: %s\n"
                       : score.method == CombinationMethod::Frequent  ? " F: %s\n"
                       : score.method == CombinationMethod::ChiSquare ? " C: %s\n"
                                                                      : " W: %s\n";
  // The score (0 to 1) with the digits of its percentage (0 to 100): the
  // ranking of chi-square's needs them.
  const int decimals = score.method == CombinationMethod::ChiSquare
                           ? PercentageDecimals(score.method) + 2
                           : FixedTextDecimals;
  out.Print(format, FixedText(score.score, decimals).c_str());
}

// Reads, tokenizes and scores the message at path into score, printing the
// method line. False when the file cannot be read (or its path is too long,
// which is said).
bool ScoreFigures(TokenDictionary& dictionary, ParsedMessage& message, const char* path,
                  const OperationContext& context, MessageScore& score) {
  // The path needs a byte for its terminating null, so a length equal to the array's size is
  // already too long; the copy below relies on this.
  if (std::strlen(path) >= sizeof message.path) {
    context.out.Print("Message path too long (more than %ld characters), not read: %s\n",
                      static_cast<long>(sizeof message.path - 1), path);
    return false;
  }
  std::strcpy(message.path, path);
  const MessageReading reading = RunReading(context.settings);
  if (ReadMessageAs(reading, message, context.settings.processHtml == 1, context.files) == 0) {
    return false;
  }
  // Tokenizing comes before scoring because it fills the message's token list and gives the count
  // of tokens handed to it; scoring then releases that list.
  const int32_t handed = TokenizeWith(message, Tokenizer::Scoring, dictionary.grouping);
  score = ScoreTokenizedMessage(dictionary, message, handed, context.settings);
  PrintMethodLine(score, context.out);
  return true;
}

}  // namespace

// Gives the band of a percentage, or -1 for one that belongs in none. The test is written as a
// negated range so that NaN fails it too, and it comes before the cast because converting a double
// that int32_t cannot hold is undefined. For example, 47.3 / 10 is cut to band 4, and -3 is cut to
// band 0. Figures up to one width past the last band count in the last band.
int32_t BandOf(double percentage) {
  if (!(percentage > -BandWidth && percentage < (VerifyBandCount + 1) * BandWidth)) return -1;
  const int32_t band = static_cast<int32_t>(percentage / BandWidth);
  return band < VerifyBandCount ? band : VerifyBandCount - 1;
}

int ScoreMessage(TokenDictionary& dictionary, ParsedMessage& message, const char* path,
                 char* result, size_t resultSize, const OperationContext& context) {
  MessageScore score;
  // The failure text goes in first, so an early return leaves it standing. The return value is 1
  // either way; only result tells the caller which happened.
  CopyResult(result, resultSize, FailResult);
  if (!ScoreFigures(dictionary, message, path, context, score)) return 1;
  std::snprintf(result, resultSize,
                "<RESULT><WC>%ld</WC><WF>%ld</WF><SV>%s</SV><CV>%s</CV><SP>%s</SP></RESULT>",
                static_cast<long>(score.wordCount), static_cast<long>(score.wordsFound),
                ResultFigure(score.lastSpamFrequency).c_str(),
                ResultFigure(score.lastHamFrequency).c_str(), score.percentageText.c_str());
  return 1;
}

int ScoreMessage(TokenDictionary& dictionary, const char* path, char* result, size_t resultSize,
                 const OperationContext& context) {
  auto message = std::make_unique<ParsedMessage>();
  return ScoreMessage(dictionary, *message, path, result, resultSize, context);
}

// Lists the folder and queues its messages without printing: what the listing says is kept in the
// plan for VerifyFolder to print. A folder that cannot be opened gives a plan with listed still
// false.
WalkPlan PlanVerify(const char* folder, const OperationContext& context) {
  WalkPlan plan;
  StringSink said;
  DirectoryEntry entry;
  std::unique_ptr<DirectoryEnumeration> enumeration =
      OpenFolderWalk(context.files, folder, entry, said);
  plan.listingOutput = said.Take();
  if (!enumeration) return plan;
  plan.listed = true;
  std::vector<PlannedRead> reads;
  // OpenFolderWalk has already filled entry with the first one, so the test for a next entry comes
  // last.
  do {
    if (IsMessageEntry(entry)) PlanEntry(plan, reads, folder, entry, 0);
  } while (enumeration->Next(entry));
  StartReads(plan, std::move(reads), Tokenizer::Scoring, context);
  return plan;
}

int32_t VerifyFolder(TokenDictionary& dictionary, WalkPlan& plan, const OperationContext& context) {
  OutputSink& out = context.out;
  int32_t bands[VerifyBandCount] = {};
  // The clock starts with the plan already made, so the time reported leaves out listing the
  // folder.
  const int64_t start = context.clock.Milliseconds();
  out.PrintText(plan.listingOutput);
  if (!plan.listed) return 0;

  int32_t verified = 0;
  for (const PlannedStep& step : plan.steps) {
    // A step with too long a path takes nothing from the plan's reads. Steps and reads are paired
    // by order alone, so calling Next here would shift every later message onto the wrong name.
    if (step.kind == PlannedStep::Kind::PathTooLong) {
      ReportPathTooLong(step.name, out);
      continue;
    }
    ++verified;
    out.Print("%s: ", step.name.c_str());
    // The band comes from the spam percentage as the result text gives it
    // (its sixth decimal rounded); a file that could not be read has none:
    // it counts as verified but in no band.
    ReadSlot& slot = plan.reads->Next(dictionary.grouping);
    // The name is already printed without a line end, so the next output continues on the same
    // line.
    if (!slot.read) continue;
    const MessageScore score =
        ScoreTokenizedMessage(dictionary, slot.message, slot.handed, context.settings);
    PrintMethodLine(score, context.out);
    const int32_t band = BandOf(score.percentage);
    if (band >= 0) ++bands[band];
  }
  // The reads are used up here, so a plan serves for one verify.
  plan.reads.reset();

  out.PrintText("Results: \r\n");
  for (int32_t band = 0; band < VerifyBandCount; ++band) {
    out.Print("Percentile: %d%% %d\n", band * 10, bands[band]);
  }
  const int64_t end = context.clock.Milliseconds();
  out.PrintText("\nDictionary Verify Completed:\n");
  out.Print("Time Taken: %ld milliseconds\n", static_cast<long>(end - start));
  out.Print("Verified: %ld files\n", static_cast<long>(verified));
  out.Print("Dictionary Size: %ld tokens\n", static_cast<long>(dictionary.slotsUsed));
  return verified;
}

int32_t VerifyFolder(TokenDictionary& dictionary, const char* folder,
                     const OperationContext& context) {
  WalkPlan plan = PlanVerify(folder, context);
  return VerifyFolder(dictionary, plan, context);
}

// Copies the text between the first openTag and the next closeTag into out and returns the place
// just after closeTag, from which a caller can go on to the next value. From
// "<WC>12</WC><WF>3</WF>" with the WC tags, out gets "12" and the return points at "<WF>". An
// empty openTag starts the value at text itself. On a null return out is unchanged.
const char* GetTagValue(const char* text, const char* openTag, const char* closeTag, char* out,
                        size_t outSize) {
  const char* value = text;
  if (openTag[0] != '\0') {
    value = std::strstr(text, openTag);
    if (value == nullptr) return nullptr;
    value += std::strlen(openTag);
  }
  const char* close = std::strstr(value, closeTag);
  if (close == nullptr) return nullptr;
  const size_t length = static_cast<size_t>(close - value);
  // Size 0 is tested first because outSize - 1 would wrap round to a huge number. A value that
  // does not fit with its null is refused, not cut: "12" needs an outSize of 3.
  if (outSize == 0 || length > outSize - 1) return nullptr;
  std::memcpy(out, value, length);
  out[length] = '\0';
  return close + std::strlen(closeTag);
}

}  // namespace brenwick
