// The registry tool: reg.exe's QUERY, ADD and DELETE over the registry
// service, for machines whose registry is our own store.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace brenwick {

struct RegToolOutput {
  std::string out;  // results and confirmations: standard output
  std::string err;  // "ERROR: ..." messages: standard error
};

// Asks the user a yes/no question (the text ends in "(Yes/No)? "); true for yes.
using RegConfirm = std::function<bool(const std::string& question)>;

// Runs one command line (program name left out) and returns the exit value:
// 0 when done (or cancelled by the user), 1 on bad syntax, a missing key or
// value, or a registry failure.
int RunRegTool(const std::vector<std::string>& args, RegToolOutput& output,
               const RegConfirm& confirm);

}  // namespace brenwick
