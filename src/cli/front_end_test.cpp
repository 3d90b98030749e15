/*
 * Runs whole command lines through RunFrontEnd into a string sink and compares the printed text
 * and the exit value. A refused command line must give the banner and the usage and nothing else.
 * An accepted one need only begin with the banner and its command's own first line; what it prints
 * after that is left unchecked.
 */
#include "cli/front_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/output_sink.h"

namespace brenwick {
namespace {

const std::string Banner =
    "Spam Training Command Line Utility. Version 3.5\n"
    "Copyright (c) Quillmere. All rights reserved.\n\n";

// Spelled out here instead of taken from PrintUsage, so that a changed word there fails the tests.
const std::string Usage =
    "Usage: brenwick [options] [dictionary, paths]\n\n"
    "    -c dictionary spampath hampath \n\tCreate Dictionary\n"
    "    -v dictionary messagepath \n\tVerify messages in the folder against the nominated "
    "Dictionary\n"
    "    -s dictionary message \n\tScore a single message against the nominated Dictionary\n"
    "    -m dictionary spampath hampath \n\tMerge Spam and NoSpam folders into nominated "
    "Dictionary\n"
    "    -r \n\tNotifies spam Filter to reload all dictionaries\n"
    "    -w \n\tNotifies MTA to save out current dictionary being trained\n"
    "    -p dictionary \n\tPrunes the Dictionary to allow insertion of more words\n"
    "\n";

// Takes the arguments by value because argv needs writable pointers into strings that live until
// RunFrontEnd returns.
std::string RunCommandLine(std::vector<std::string> arguments, int* exitValue = nullptr) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  // Ends argv as main's does. The null is not counted in argc: {"brenwick"} gives argc 1 and a
  // null argv[1].
  argv.push_back(nullptr);
  StringSink out;
  const int result = RunFrontEnd(static_cast<int>(arguments.size()), argv.data(), out);
  if (exitValue != nullptr) *exitValue = result;
  return out.Take();
}

TEST(FrontEnd, WithoutAnOptionPrintsTheUsage) {
  // Starts at 0 so that the check for 1 shows the value was really written.
  int exitValue = 0;
  EXPECT_EQ(RunCommandLine({"brenwick"}, &exitValue), Banner + Usage);
  EXPECT_EQ(exitValue, 1);
}

TEST(FrontEnd, RefusesUnknownOptionsAndWrongArgumentCounts) {
  // Each row fails the option comparison or the exact count: "-s" with only "d" makes 3 arguments
  // where 4 are needed, and the empty string after "-w" still counts, making 3 where 2 are needed.
  const std::vector<std::vector<std::string>> refused = {
      {"brenwick", "-P", "x"},
      {"brenwick", "-r", "x"},
      {"brenwick", "-s", "d"},
      {"brenwick", "-s", "d", "m", "x"},
      {"brenwick", "-c", "d", "s"},
      {"brenwick", "-S", "d", "m"},
      {"brenwick", "--s", "d", "m"},
      {"brenwick", "-sx", "d", "m"},
      {"brenwick", "-"},
      {"brenwick", ""},
      {"brenwick", "\xE9\xFF"},
      {"brenwick", std::string(10000, 'x')},
      {"brenwick", "-p"},
      {"brenwick", "-w", ""},
  };
  for (const auto& arguments : refused) {
    int exitValue = 0;
    EXPECT_EQ(RunCommandLine(arguments, &exitValue), Banner + Usage) << arguments[1];
    EXPECT_EQ(exitValue, 1);
  }
}

TEST(FrontEnd, EachOptionPrintsItsLineFirst) {
  const std::string longPath(10000, 'p');
  const struct {
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {{"brenwick", "-s", "d", "m"}, "Testing m against dictionary d\n"},
      {{"brenwick", "-c", "d", "spam", "ham"}, "Creating d from Spam=spam and NoSpam=ham\n"},
      {{"brenwick", "-v", "d", "folder"}, "Verify d against directory =folder\n"},
      {{"brenwick", "-m", "d", "spam", "ham"}, "Merge d from Spam=spam and NoSpam=ham\n"},
      {{"brenwick", "-r"}, "Notifying clients to reload\n"},
      {{"brenwick", "-w"}, "Notifying MTA to save out current dictionary\n"},
      {{"brenwick", "-p", "d"}, "Prune d \n"},
  };
  for (const auto& c : cases) {
    int exitValue = 0;
    const std::string output = RunCommandLine(c.arguments, &exitValue);
    // Output shorter than the expected prefix is simply returned whole by substr, so it fails as a
    // mismatch.
    EXPECT_EQ(output.substr(0, Banner.size() + c.line.size()), Banner + c.line) << c.arguments[1];
    EXPECT_EQ(exitValue, 1);
  }
}

}  // namespace
}  // namespace brenwick
