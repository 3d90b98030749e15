// brenwick-reg: administers the registry store (see reg_tool.h).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "reg_tool.h"

namespace {

// Asks on standard output and reads the answer from standard input; anything
// but y or yes (in any case), and end of input, is no.
bool AskUser(const std::string& question) {
  std::fputs(question.c_str(), stdout);
  std::fflush(stdout);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
  for (char& c : answer) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return answer == "y" || answer == "yes";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  brenwick::RegToolOutput output;
  const int exitValue = brenwick::RunRegTool(args, output, AskUser);
  std::fwrite(output.out.data(), 1, output.out.size(), stdout);
  std::fwrite(output.err.data(), 1, output.err.size(), stderr);
  return exitValue;
}
