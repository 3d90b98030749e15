/*
 * Checks the command-line parser through its returned text and the options it fills: accepted
 * spellings, defaults, the exact wording of problems, and where the walk stops. The tests go
 * through Parse, which builds an argv from plain strings. Expectations about calculation modes ask
 * the classifier's functions, since the highest mode depends on the platform.
 */
#include "tune/tune_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classifier/calculation_modes.h"

namespace brenwick {
namespace {

// Puts a program name in front because the parser starts at argument 1. The pointers are collected
// after that insertion, which may move the strings. No null pointer ends argv; the parser goes by
// argc.
std::string Parse(std::vector<std::string> arguments, TuneOptions& options) {
  arguments.insert(arguments.begin(), "brenwick-tune");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return ParseTuneOptions(static_cast<int>(argv.size()), argv.data(), options);
}

TEST(TuneOptions, EveryOptionInBothSpellings) {
  TuneOptions options;
  // The folders stand between options on purpose, to show that position does not matter and that
  // their order alone tells spam from ham. Long options appear both with "=" and with a separate
  // value.
  EXPECT_EQ(Parse({"-k", "10", "spam", "-j", "3", "--max-ham-loss=1%", "--chart", "c.svg", "ham",
                   "--modes", "0,2", "--min-counts=1", "--significances", "0,0.05", "--html", "1"},
                  options),
            "");
  EXPECT_EQ(options.folds, 10);
  EXPECT_EQ(options.spamFolder, "spam");
  EXPECT_EQ(options.hamFolder, "ham");
  EXPECT_EQ(options.chartPath, "c.svg");
  EXPECT_DOUBLE_EQ(options.maxHamLoss, 0.01);
  EXPECT_EQ(options.lists.calculationModes, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(options.lists.minimumTokenCounts, (std::vector<int32_t>{1}));
  EXPECT_EQ(options.lists.purgeSignificances, (std::vector<double>{0, 0.05}));
  EXPECT_EQ(options.lists.processHtml, (std::vector<int32_t>{1}));
}

TEST(TuneOptions, DefaultsWithoutOptions) {
  TuneOptions options;
  EXPECT_EQ(Parse({"spam", "ham"}, options), "");
  EXPECT_EQ(options.folds, DefaultFolds);
  // The parser leaves 0 in place; RunTune is what replaces it with the environment's number of
  // threads.
  EXPECT_EQ(options.jobs, 0);
  EXPECT_DOUBLE_EQ(options.maxHamLoss, DefaultMaxHamLoss);
  EXPECT_EQ(options.lists.calculationModes, DistinctCalculationModes());
  EXPECT_FALSE(options.help);
}

TEST(TuneOptions, WhatIsWrongIsSaid) {
  // The texts are compared whole, so rewording a message in the parser means changing it here. The
  // cases include values that begin with a dash, an empty list item, an exponent, a second decimal
  // point, and numbers just outside their range, such as 1 fold or 101 percent.
  const struct {
    std::vector<std::string> arguments;
    const char* problem;
  } cases[] = {
      {{}, "expected a spam folder and a ham folder"},
      {{"spam", "ham", "more"}, "expected a spam folder and a ham folder"},
      {{"--fast", "spam", "ham"}, "unknown option \"--fast\""},
      {{"spam", "ham", "-k"}, "option -k needs a value"},
      {{"-k", "1", "spam", "ham"}, "invalid value \"1\" for -k: a number of folds from 2 to 1000"},
      {{"-k", "-3", "spam", "ham"},
       "invalid value \"-3\" for -k: a number of folds from 2 to 1000"},
      {{"-j", "0", "spam", "ham"}, "invalid value \"0\" for -j: a number of threads from 1 to 256"},
      {{"--max-ham-loss", "101", "spam", "ham"},
       "invalid value \"101\" for --max-ham-loss: a percentage from 0 to 100"},
      {{"--max-ham-loss=1e-3", "spam", "ham"},
       "invalid value \"1e-3\" for --max-ham-loss: a percentage from 0 to 100"},
      {{"--modes", "0,4", "spam", "ham"},
       "invalid value \"0,4\" for --modes: calculation modes 0, 1, 2 or 3 (0, 1 or 2 on "
       "Windows), separated by commas"},
      {{"--modes", "-1", "spam", "ham"},
       "invalid value \"-1\" for --modes: calculation modes 0, 1, 2 or 3 (0, 1 or 2 on "
       "Windows), separated by commas"},
      {{"--min-counts", "1,,2", "spam", "ham"},
       "invalid value \"1,,2\" for --min-counts: token counts from 0 to 1000000, separated by "
       "commas"},
      {{"--significances", "0.5.1", "spam", "ham"},
       "invalid value \"0.5.1\" for --significances: decimals from 0 to 1, separated by commas"},
      {{"--html", "2", "spam", "ham"},
       "invalid value \"2\" for --html: 0 or 1, or both, separated by a comma"},
      {{"--chart=", "spam", "ham"}, "option --chart needs a file name"},
  };
  // Fresh options for each case keep values accepted in one from reaching the next.
  for (const auto& c : cases) {
    TuneOptions options;
    EXPECT_EQ(Parse(c.arguments, options), c.problem);
  }
}

// Mode 3 can be asked for only where it has a method of its own.
TEST(TuneOptions, ModeThreeWhereItIsChiSquare) {
  // The platform is asked at run time, so both outcomes are covered by one test. Where mode 3 is
  // accepted, the list keeps the order typed, {3, 0}, and is not sorted.
  TuneOptions options;
  if (HighestCalculationMode() == 3) {
    EXPECT_EQ(Parse({"--modes", "3,0", "spam", "ham"}, options), "");
    EXPECT_EQ(options.lists.calculationModes, (std::vector<int32_t>{3, 0}));
  } else {
    EXPECT_EQ(Parse({"--modes", "3,0", "spam", "ham"}, options),
              "invalid value \"3,0\" for --modes: calculation modes 0, 1, 2 or 3 (0, 1 or 2 on "
              "Windows), separated by commas");
  }
}

TEST(TuneOptions, HelpStopsTheParse) {
  TuneOptions options;
  // The walk goes from left to right: an unknown option before -h is reported, while one after it
  // is not reached. The first call returns before help is set, so sharing options between the two
  // calls does not spoil the last check.
  EXPECT_EQ(Parse({"--bogus", "-h"}, options), "unknown option \"--bogus\"");
  EXPECT_EQ(Parse({"-h", "--bogus"}, options), "");
  EXPECT_TRUE(options.help);
}

}  // namespace
}  // namespace brenwick
