#include "operations/message_score.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "classifier/score_result.h"
#include "classifier/single_precision.h"
#include "dictionary/token_dictionary.h"
#include "dictionary/token_prefetch.h"
#include "message/message_reader.h"
#include "message/parsed_message.h"
#include "message/token_list.h"
#include "message/tokenizer.h"
#include "platform/fixed_text.h"
#include "settings/filter_settings.h"
#include "text/line_reader.h"

namespace brenwick {
namespace {

// Looks the message's tokens up and combines their probabilities by method.
void CalculateSpamProbability(const TokenDictionary& dictionary, const ParsedMessage& message,
                              CombinationMethod method, ScoreResult& score) {
  const int32_t count = std::clamp(message.tokenCount, 0, MessageTokenCapacity);
  std::array<TokenEvidence, MessageTokenCapacity> evidence;
  TokenPrefetcher prefetcher(dictionary, message, count);
  for (int32_t i = 0; i < count; ++i) {
    prefetcher.Before(i);
    const MessageToken& token = message.tokens[static_cast<size_t>(i)];
    MessageToken counts = token;
    const bool found = LookupToken(dictionary, counts) == 1;
    // The scoring tokenizer keeps a token's occurrences in its ham count.
    evidence[static_cast<size_t>(i)] = {token.hamCount, found, counts.hamCount, counts.spamCount};
  }
  ProbabilityList list;
  BuildProbabilityListFor(method, evidence.data(), count, dictionary.hamMessages,
                          dictionary.spamMessages, list, score);
  CombineProbabilities(list, method, score);
}

}  // namespace

std::string ResultFigure(double value) { return FixedText(RoundToSingle(value)); }

double SpamPercentage(double score) { return std::atof(ResultFigure(score * 100).c_str()); }

MessageScore ScoreTokenizedMessage(const TokenDictionary& dictionary, ParsedMessage& message,
                                   int32_t handed, const FilterSettings& settings) {
  ScoreResult figures;
  figures.wordCount += handed;
  MessageScore score;
  score.method = MethodOfMode(settings.calculationMode);
  if (dictionary.loaded) {
    CalculateSpamProbability(dictionary, message, score.method, figures);
    score.combined = true;
  }
  ReleaseTokenList(message);
  score.wordCount = figures.wordCount;
  score.wordsFound = figures.wordsFound;
  score.lastSpamFrequency = figures.lastSpamFrequency;
  score.lastHamFrequency = figures.lastHamFrequency;
  score.score = figures.score;
  score.percentageText = ResultFigure(figures.score * 100);
  score.percentage = std::atof(score.percentageText.c_str());
  return score;
}

MessageScore ScoreMessageText(const TokenDictionary& dictionary, std::string_view text,
                              const FilterSettings& settings, ParsedMessage& message) {
  LineReader reader(text);
  return ScoreMessageLines(dictionary, reader, settings, message);
}

MessageScore ScoreMessageLines(const TokenDictionary& dictionary, LineReader& reader,
                               const FilterSettings& settings, ParsedMessage& message) {
  ReadMessageLines(reader, message, settings.processHtml == 1);
  // The tokenizer moves its grouping on as it goes: it works on a copy, so
  // the dictionary is left as it was and every message starts from the same
  // grouping, as one scored by brenwick -s does.
  WordGrouping grouping = dictionary.grouping;
  const int32_t handed = TokenizeForScoring(message, grouping);
  return ScoreTokenizedMessage(dictionary, message, handed, settings);
}

}  // namespace brenwick
