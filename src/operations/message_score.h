// Scoring one message held in memory, as a value: no printing, and nothing
// left behind in the dictionary or anywhere else, so that many threads may
// score against one loaded dictionary at once (the mail filters do).
//
// The result is exactly what scoring a file holding the same bytes gives
// (brenwick -s): the same reader and its limits, the same tokens from the
// word grouping the dictionary holds, the same calculation modes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "classifier/score_combination.h"

namespace brenwick {

class LineReader;
struct FilterSettings;
struct ParsedMessage;
struct TokenDictionary;

struct MessageScore {
  // Whether the dictionary was loaded, so that a combination ran (and its
  // method line would be printed); without one the figures are those of no
  // evidence (a score of 0.4).
  bool combined = false;
  CombinationMethod method = CombinationMethod::Weighted;
  int32_t wordCount = 0;   // WC: the tokens handed to the message's list
  int32_t wordsFound = 0;  // WF: those found in the dictionary
  double lastSpamFrequency = 0;
  double lastHamFrequency = 0;
  double score = 0.4;  // the combined score, 0 to 1
  // SP: the spam percentage as the result text writes it ("%f" of the score
  // times 100, rounded to single precision), and its value read back.
  std::string percentageText;
  double percentage = 0;
};

// A figure as the result text writes it: rounded to single precision, which
// shows in the sixth decimal, and written with "%f".
std::string ResultFigure(double value);

// The spam percentage of a combined score as the result text writes it: the
// score times 100, as ResultFigure writes it, or for chi-square with
// ChiSquarePercentageDecimals decimals and no rounding to single precision
// (its ranking needs them; see classifier/chi_square.h).
std::string PercentageText(double score, CombinationMethod method);

// The decimals of a method's spam percentage as the result text writes it:
// six ("%f"), or ChiSquarePercentageDecimals for chi-square.
int PercentageDecimals(CombinationMethod method);

// PercentageText read back. Bands, tuning and the filters' verdicts work on
// this figure.
double SpamPercentage(double score, CombinationMethod method);

// Scores a message that the scoring tokenizer has filled, `handed` tokens
// having been handed to its list, against dictionary, which is only read;
// releases the message's token list.
MessageScore ScoreTokenizedMessage(const TokenDictionary& dictionary, ParsedMessage& message,
                                   int32_t handed, const FilterSettings& settings);

// Scores text, one RFC 822 message's bytes, against dictionary, which is only
// read, under settings' HTML stripping and calculation mode. message is the
// caller's working record (one per thread; its contents are overwritten).
MessageScore ScoreMessageText(const TokenDictionary& dictionary, std::string_view text,
                              const FilterSettings& settings, ParsedMessage& message);

// ScoreMessageText of the message that reader reads (a file's or a text's
// lines: both give the same score for the same bytes).
MessageScore ScoreMessageLines(const TokenDictionary& dictionary, LineReader& reader,
                               const FilterSettings& settings, ParsedMessage& message);

}  // namespace brenwick
