/*
 * Feeds whole command lines to the parser and checks the options that come out, or the exact text
 * of the problem for lines it refuses.
 */
#include "learn/learn_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace brenwick {
namespace {

// The parser starts at the second argument, so a program name is put in front; without it the
// first option of each case would be skipped.
std::optional<LearnOptions> Parse(std::vector<const char*> arguments, std::string& problem) {
  arguments.insert(arguments.begin(), "brenwick-learn");
  return ParseLearnOptions(static_cast<int>(arguments.size()), arguments.data(), problem);
}

TEST(LearnOptions, TakesTheRequestTheDictionaryAndTheFiles) {
  std::string problem;
  const std::optional<LearnOptions> options =
      Parse({"-v", "--ham", "--sync", "d.txt", "a", "-b"}, problem);
  ASSERT_TRUE(options) << problem;
  EXPECT_EQ(options->request, LearnRequest::Ham);
  EXPECT_TRUE(options->sync);
  EXPECT_TRUE(options->verbose);
  EXPECT_EQ(options->dictionary, "d.txt");
  // Past the dictionary everything is a file, a leading dash too.
  EXPECT_EQ(options->files, (std::vector<std::string>{"a", "-b"}));

  // No request is a valid result when --sync is given: the caller reads it as applying what waits.
  const std::optional<LearnOptions> syncAlone = Parse({"--sync", "d.txt"}, problem);
  ASSERT_TRUE(syncAlone);
  EXPECT_FALSE(syncAlone->request);
  // Without the "--" this path would be refused as an unknown option.
  const std::optional<LearnOptions> dashed = Parse({"--forget", "--", "-d.txt"}, problem);
  ASSERT_TRUE(dashed);
  EXPECT_EQ(dashed->dictionary, "-d.txt");
  EXPECT_TRUE(dashed->files.empty());
}

TEST(LearnOptions, RefusesWrongCommandLines) {
  const struct {
    std::vector<const char*> arguments;
    const char* problem;
  } cases[] = {
      {{}, "no dictionary named"},
      {{"--spam"}, "no dictionary named"},
      {{"d.txt"}, "--spam, --ham, --forget or --sync is needed"},
      {{"--spam", "--ham", "d.txt"}, "--spam, --ham and --forget exclude each other"},
      {{"--sync", "d.txt", "a"}, "--sync alone takes no message"},
      {{"--spam", "-x", "d.txt"}, "unknown option -x"},
      {{"--spam", ""}, "an empty dictionary path"},
  };
  // The problem string is new for each case, so a message left by an earlier one can't make a
  // later one pass.
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(Parse(c.arguments, problem));
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace
}  // namespace brenwick
