#include "cli/scoring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "classifier/score_combination.h"
#include "classifier/score_result.h"
#include "classifier/single_precision.h"
#include "cli/folder_walk.h"
#include "dictionary/token_dictionary.h"
#include "message/message_reader.h"
#include "message/parsed_message.h"
#include "message/token_list.h"
#include "message/tokenizer.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/fixed_text.h"
#include "settings/filter_settings.h"
#include "storage/storage_selection.h"

namespace brenwick {
namespace {

constexpr const char* FailResult = "<RESULT>FAIL</RESULT>";
constexpr int32_t BandCount = 10;
constexpr double BandWidth = 10.0;

void CopyResult(char* result, size_t resultSize, const char* text) {
  if (resultSize == 0) return;
  std::snprintf(result, resultSize, "%s", text);
}

// The band of a spam percentage: its tenth truncated towards zero, 100 and
// above (below 110) counted with the top band. -1 for a value outside every
// band or not a number.
int32_t BandOf(double percentage) {
  if (!(percentage > -BandWidth && percentage < (BandCount + 1) * BandWidth)) return -1;
  const int32_t band = static_cast<int32_t>(percentage / BandWidth);
  return band < BandCount ? band : BandCount - 1;
}

// Reads, tokenizes and scores the message at path into score. False when the
// file cannot be read (or its path is too long, which is said).
bool ScoreFigures(TokenDictionary& dictionary, ParsedMessage& message, const char* path,
                  ScoreResult& score) {
  if (std::strlen(path) >= sizeof message.path) {
    Print("Message path too long (more than %ld characters), not read: %s\n",
          static_cast<long>(sizeof message.path - 1), path);
    return false;
  }
  std::strcpy(message.path, path);
  if (ReadMessage(message) == 0) return false;

  TokenizeForScoring(message, dictionary, score);
  if (dictionaryLoaded) CalculateSpamProbability(dictionary, message, score);
  ReleaseTokenList(message);
  return true;
}

// A figure as the result text shows it: rounded to single precision, which
// shows in the sixth decimal, and written with "%f".
std::string ResultFigure(double value) { return FixedText(RoundToSingle(value)); }

}  // namespace

int ScoreMessage(TokenDictionary& dictionary, ParsedMessage& message, const char* path,
                 char* result, size_t resultSize) {
  ScoreResult score;
  CopyResult(result, resultSize, FailResult);
  if (!ScoreFigures(dictionary, message, path, score)) return 1;
  std::snprintf(result, resultSize,
                "<RESULT><WC>%ld</WC><WF>%ld</WF><SV>%s</SV><CV>%s</CV><SP>%s</SP></RESULT>",
                static_cast<long>(score.wordCount), static_cast<long>(score.wordsFound),
                ResultFigure(score.lastSpamFrequency).c_str(),
                ResultFigure(score.lastHamFrequency).c_str(),
                ResultFigure(score.score * 100).c_str());
  return 1;
}

int ScoreMessage(TokenDictionary& dictionary, const char* path, char* result,
                 size_t resultSize) {
  auto message = std::make_unique<ParsedMessage>();
  return ScoreMessage(dictionary, *message, path, result, resultSize);
}

int32_t VerifyFolder(TokenDictionary& dictionary, const char* folder) {
  Settings().calculationMode = ReadCalculationMode();
  int32_t bands[BandCount] = {};
  const int64_t start = ClockMilliseconds();
  DirectoryEntry entry;
  std::unique_ptr<DirectoryEnumeration> enumeration = OpenFolderWalk(folder, entry);
  if (!enumeration) return 0;

  auto message = std::make_unique<ParsedMessage>();
  char path[PathSize];
  int32_t verified = 0;
  do {
    if (!IsMessageEntry(entry) || !EntryPath(path, folder, entry)) continue;
    ++verified;
    Print("%s: ", entry.name.c_str());
    // The band comes from the spam percentage as the result text gives it
    // (its sixth decimal rounded); a file that could not be read has none:
    // it counts as verified but in no band.
    ScoreResult score;
    if (ScoreFigures(dictionary, *message, path, score)) {
      const int32_t band = BandOf(std::atof(ResultFigure(score.score * 100).c_str()));
      if (band >= 0) ++bands[band];
    }
  } while (enumeration->Next(entry));
  enumeration.reset();

  PrintText("Results: \r\n");
  for (int32_t band = 0; band < BandCount; ++band) {
    Print("Percentile: %d%% %d\n", band * 10, bands[band]);
  }
  const int64_t end = ClockMilliseconds();
  PrintText("\nDictionary Verify Completed:\n");
  Print("Time Taken: %ld milliseconds\n", static_cast<long>(end - start));
  Print("Verified: %ld files\n", static_cast<long>(verified));
  Print("Dictionary Size: %ld tokens\n", static_cast<long>(dictionary.slotsUsed));
  return verified;
}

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
  if (outSize == 0 || length > outSize - 1) return nullptr;
  std::memcpy(out, value, length);
  out[length] = '\0';
  return close + std::strlen(closeTag);
}

}  // namespace brenwick
