#include "operations/message_score.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "classifier/chi_square.h"
#include "classifier/score_result.h"
#include "classifier/single_precision.h"
#include "dictionary/token_dictionary.h"
#include "dictionary/token_prefetch.h"
#include "message/message_reader.h"
#include "message/parsed_message.h"
#include "message/token_list.h"
#include "message/tokenizer.h"
#include "operations/dictionary_reading.h"
#include "platform/fixed_text.h"
#include "settings/filter_settings.h"
#include "text/line_reader.h"

namespace brenwick {
namespace {

// Room for the evidence of a message read in full, one for each thread that
// scores: kept from message to message.
std::vector<TokenEvidence>& FullEvidence() {
  thread_local std::vector<TokenEvidence> evidence;
  return evidence;
}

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
  BuildProbabilityList(evidence.data(), count, dictionary.hamMessages, dictionary.spamMessages,
                       list, score);
  CombineProbabilities(list, method, score);
}

// The same over a message read in full: its tokens looked up one by one, in
// any number, and combined by chi-square (the only method that reads in full).
void CalculateFullSpamProbability(const TokenDictionary& dictionary, const ParsedMessage& message,
                                  ScoreResult& score) {
  const TokenCounts& tokens = message.full.tokens;
  std::vector<TokenEvidence>& evidence = FullEvidence();
  evidence.resize(static_cast<size_t>(tokens.Count()));
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    const TokenCounts::Token token = tokens.At(i);
    const TokenEntry* entry = FindEntry(dictionary, token.text, token.hash);
    evidence[static_cast<size_t>(i)] = {token.occurrences, entry != nullptr,
                                        entry != nullptr ? entry->hamCount : 0,
                                        entry != nullptr ? entry->spamCount : 0};
  }
  CombineChiSquareEvidence(evidence.data(), evidence.size(), dictionary.hamMessages,
                           dictionary.spamMessages, score);
}

}  // namespace

std::string ResultFigure(double value) { return FixedText(RoundToSingle(value)); }

int PercentageDecimals(CombinationMethod method) {
  return method == CombinationMethod::ChiSquare ? ChiSquarePercentageDecimals : FixedTextDecimals;
}

std::string PercentageText(double score, CombinationMethod method) {
  if (method == CombinationMethod::ChiSquare) {
    return FixedText(score * 100, PercentageDecimals(method));
  }
  return ResultFigure(score * 100);
}

double SpamPercentage(double score, CombinationMethod method) {
  return std::atof(PercentageText(score, method).c_str());
}

MessageScore ScoreTokenizedMessage(const TokenDictionary& dictionary, ParsedMessage& message,
                                   int32_t handed, const FilterSettings& settings) {
  ScoreResult figures;
  figures.wordCount += handed;
  MessageScore score;
  score.method = MethodOfMode(settings.calculationMode);
  if (dictionary.loaded) {
    if (message.readInFull) {
      CalculateFullSpamProbability(dictionary, message, figures);
    } else {
      CalculateSpamProbability(dictionary, message, score.method, figures);
    }
    score.combined = true;
  }
  ReleaseTokenList(message);
  score.wordCount = figures.wordCount;
  score.wordsFound = figures.wordsFound;
  score.lastSpamFrequency = figures.lastSpamFrequency;
  score.lastHamFrequency = figures.lastHamFrequency;
  score.score = figures.score;
  score.percentageText = PercentageText(figures.score, score.method);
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
  const MessageReading reading = RunReading(settings);
  ReadMessageLinesAs(reading, reader, message, settings.processHtml == 1);
  // The tokenizer moves its grouping on as it goes: it works on a copy, so
  // the dictionary is left as it was and every message starts from the same
  // grouping, as one scored by brenwick -s does.
  WordGrouping grouping = dictionary.grouping;
  const int32_t handed = TokenizeWith(message, Tokenizer::Scoring, grouping);
  return ScoreTokenizedMessage(dictionary, message, handed, settings);
}

}  // namespace brenwick
