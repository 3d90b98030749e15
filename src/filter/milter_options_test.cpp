/*
 * Runs the option parser on whole command lines held in tables, one table for those it accepts and
 * one for those it refuses, with a separate test for help. Each case starts from a fresh
 * MilterOptions, so a field the arguments leave alone must show its default. Failures print the
 * arguments, since the loops share the same few assertions.
 */
#include "filter/milter_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brenwick {
namespace {

// Builds an argv as main would get it. The program's name goes in first because the parser starts
// at index 1. The pointers are taken only after that insertion, which may move the strings, and
// they stay good for the call because arguments is this function's own copy. No null pointer ends
// the array; the parser goes by argc alone.
std::string Parse(std::vector<std::string> arguments, MilterOptions& options) {
  arguments.insert(arguments.begin(), "brenwick-milter");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return ParseMilterOptions(static_cast<int>(argv.size()), argv.data(), options);
}

TEST(MilterOptions, EverySpellingOfEveryOption) {
  const struct {
    std::vector<std::string> arguments;
    std::string socket;
    std::string user;
    std::optional<double> rejectAt;
    // A default, so that only the rows with another dictionary name need to give one.
    std::string dictionary = "d.txt";
  } cases[] = {
      {{"d.txt"}, DefaultMilterSocket, "", std::nullopt},
      {{"-p", "unix:/s", "d.txt"}, "unix:/s", "", std::nullopt},
      {{"-pinet:1@h", "d.txt"}, "inet:1@h", "", std::nullopt},
      {{"--socket", "inet6:2", "d.txt"}, "inet6:2", "", std::nullopt},
      {{"d.txt", "--socket=local:/x"}, "local:/x", "", std::nullopt},
      {{"-u", "mail", "d.txt"}, DefaultMilterSocket, "mail", std::nullopt},
      {{"--user=8", "d.txt"}, DefaultMilterSocket, "8", std::nullopt},
      {{"--reject-at", "99.5", "d.txt"}, DefaultMilterSocket, "", 99.5},
      {{"--reject-at=0", "d.txt"}, DefaultMilterSocket, "", 0.0},
      {{"--", "-d.txt"}, DefaultMilterSocket, "", std::nullopt, "-d.txt"},
      {{"-"}, DefaultMilterSocket, "", std::nullopt, "-"},
  };
  // Two rows are easy to misread: "--reject-at=0" must give a set value of 0, not an empty
  // optional, and after "--" the text "-d.txt" is a name, not an option.
  for (const auto& c : cases) {
    MilterOptions options;
    const std::string words = ::testing::PrintToString(c.arguments);
    ASSERT_EQ(Parse(c.arguments, options), "") << words;
    EXPECT_EQ(options.socket, c.socket) << words;
    EXPECT_EQ(options.user, c.user) << words;
    EXPECT_EQ(options.rejectAt, c.rejectAt) << words;
    EXPECT_EQ(options.dictionary, c.dictionary) << words;
    EXPECT_FALSE(options.help) << words;
  }
}

TEST(MilterOptions, HelpNeedsNothingElse) {
  for (const char* help : {"-h", "--help"}) {
    MilterOptions options;
    // Arguments are read in order, so an unknown option before the help option is reported and
    // help is not reached.
    EXPECT_EQ(Parse({"--frob", help}, options), "unknown option \"--frob\"");
    EXPECT_EQ(Parse({help}, options), "");
    EXPECT_TRUE(options.help);
  }
}

TEST(MilterOptions, WhatIsWrongIsSaid) {
  const struct {
    std::vector<std::string> arguments;
    const char* problem;
  } cases[] = {
      {{}, "no dictionary named"},
      {{"-p", "unix:/s"}, "no dictionary named"},
      {{"a.txt", "b.txt"}, "more than one dictionary: \"b.txt\""},
      {{"-x", "d.txt"}, "unknown option \"-x\""},
      {{"--sock=unix:/s", "d.txt"}, "unknown option \"--sock=unix:/s\""},
      {{"d.txt", "-p"}, "-p needs a value"},
      {{"d.txt", "--user="}, "--user needs a value"},
      {{"--reject-at", "101", "d.txt"},
       "invalid value \"101\" for --reject-at: a percentage from 0 to 100"},
      {{"--reject-at=-1", "d.txt"},
       "invalid value \"-1\" for --reject-at: a percentage from 0 to 100"},
      {{"--reject-at", "9x", "d.txt"},
       "invalid value \"9x\" for --reject-at: a percentage from 0 to 100"},
      {{"--reject-at", "1.2.3", "d.txt"},
       "invalid value \"1.2.3\" for --reject-at: a percentage from 0 to 100"},
  };
  // The texts are compared whole. An unknown option is quoted with its joined value, as in
  // "--sock=unix:/s", while a missing value names the option alone, as "--user=" shows.
  for (const auto& c : cases) {
    MilterOptions options;
    EXPECT_EQ(Parse(c.arguments, options), c.problem) << ::testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace brenwick
