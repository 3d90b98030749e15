/*
 * Turns the argument list into LearnOptions in one pass, with a single index moving through
 * options, then the dictionary, then the files. Combinations are checked last, once it is known
 * whether a request, --sync and files were given.
 */
#include "learn/learn_options.h"

#include <string_view>

namespace brenwick {

std::optional<LearnOptions> ParseLearnOptions(int argc, const char* const* argv,
                                              std::string& problem) {
  LearnOptions options;
  int next = 1;
  for (; next < argc; ++next) {
    const std::string_view argument = argv[next];
    if (argument == "--") {
      ++next;
      break;
    }
    // An empty argument ends the options too, so it is taken as the dictionary and refused below
    // as an empty path.
    if (argument.empty() || argument[0] != '-') break;
    std::optional<LearnRequest> request;
    if (argument == "--spam") {
      request = LearnRequest::Spam;
    } else if (argument == "--ham") {
      request = LearnRequest::Ham;
    } else if (argument == "--forget") {
      request = LearnRequest::Forget;
    } else if (argument == "--sync") {
      options.sync = true;
      continue;
    } else if (argument == "-v" || argument == "--verbose") {
      options.verbose = true;
      continue;
    } else {
      problem = "unknown option " + std::string(argument);
      return std::nullopt;
    }
    // Naming the same request twice is accepted; only a different one is refused.
    if (options.request && *options.request != *request) {
      problem = "--spam, --ham and --forget exclude each other";
      return std::nullopt;
    }
    options.request = request;
  }
  if (next == argc) {
    problem = "no dictionary named";
    return std::nullopt;
  }
  options.dictionary = argv[next++];
  if (options.dictionary.empty()) {
    problem = "an empty dictionary path";
    return std::nullopt;
  }
  for (; next < argc; ++next) options.files.emplace_back(argv[next]);
  if (!options.request && !options.sync) {
    problem = "--spam, --ham, --forget or --sync is needed";
    return std::nullopt;
  }
  // Without a request there is nothing to do with a message, so a file here is an error rather
  // than silently ignored.
  if (!options.request && !options.files.empty()) {
    problem = "--sync alone takes no message";
    return std::nullopt;
  }
  return options;
}

}  // namespace brenwick
