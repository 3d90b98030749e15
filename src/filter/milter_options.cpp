/*
 * Turns the command line into a MilterOptions in one pass from left to right. Each argument is
 * either the dictionary's name or an option, which is split into name and value, matched, and
 * stored through a pointer to its field. The first problem ends the pass and comes back as text.
 * Fields set before it keep their new values, so the options are of use only when the returned
 * text is empty.
 */
#include "filter/milter_options.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace brenwick {
namespace {

// A decimal percentage from 0 to 100, the whole text read.
bool ParsePercent(const std::string& text, double& value) {
  // The character set keeps out what strtod would take besides plain decimals: signs, exponents,
  // hexadecimal, "inf", leading spaces. "1.2.3" passes it, but strtod stops at the second dot, so
  // *end is not the terminator.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(parsed) || parsed < 0 || parsed > 100) return false;
  value = parsed;
  return true;
}

}  // namespace

std::string ParseMilterOptions(int argc, char** argv, MilterOptions& options) {
  std::string dictionary;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A lone "-" is too short to be an option and counts as a dictionary name.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      if (!dictionary.empty()) return "more than one dictionary: \"" + std::string(argument) + "\"";
      dictionary = argument;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns with the later arguments unread and options.dictionary unset, so help must be looked
    // at first.
    if (argument == "-h" || argument == "--help") {
      options.help = true;
      return {};
    }
    // The option's name and, when joined to it, its value.
    std::string_view name = argument;
    std::optional<std::string> value;
    if (argument.starts_with("--")) {
      const size_t equals = argument.find('=');
      if (equals != std::string_view::npos) {
        name = argument.substr(0, equals);
        value = std::string(argument.substr(equals + 1));
      }
    } else if (argument.size() > 2) {
      name = argument.substr(0, 2);
      value = std::string(argument.substr(2));
    }
    std::string* target = nullptr;
    std::string percent;
    if (name == "-p" || name == "--socket") {
      target = &options.socket;
    } else if (name == "-u" || name == "--user") {
      target = &options.user;
    } else if (name == "--reject-at") {
      target = &percent;
    } else {
      return "unknown option \"" + std::string(argument) + "\"";
    }
    if (!value) {
      if (i + 1 >= argc) return std::string(name) + " needs a value";
      // The next argument is taken whatever it looks like: "-p -u" makes "-u" the socket.
      value = argv[++i];
    }
    if (value->empty()) return std::string(name) + " needs a value";
    *target = *value;
    if (target == &percent) {
      double parsed = 0;
      if (!ParsePercent(percent, parsed)) {
        return "invalid value \"" + percent + "\" for --reject-at: a percentage from 0 to 100";
      }
      // Set only after the text has parsed; a repeated --reject-at replaces the earlier value.
      options.rejectAt = parsed;
    }
  }
  if (dictionary.empty()) return "no dictionary named";
  options.dictionary = dictionary;
  return {};
}

}  // namespace brenwick
