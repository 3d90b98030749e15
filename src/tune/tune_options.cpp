/*
 * Turns the command line into a TuneOptions, or into one line saying what is wrong.
 * ParseTuneOptions walks the arguments once from left to right, splits off a value, and passes it
 * to the strict number and list parsers, which write their result only when the whole text is
 * valid. The first problem ends the walk, and options read before it stay set.
 */
#include "tune/tune_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "classifier/calculation_modes.h"
#include "platform/output_sink.h"

namespace brenwick {
namespace {

// A whole decimal integer within [low, high].
bool ParseInteger(const std::string& text, int32_t low, int32_t high, int32_t& value) {
  // Letting digits alone through refuses the signs and leading blanks that strtoll would accept,
  // so "-3", "+3" and " 3" all fail.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), nullptr, 10);
  // errno catches numbers too long for long long. The range is compared before narrowing, as
  // 4294967297 cast to 32 bits first would pass for 1.
  if (errno != 0 || parsed < low || parsed > high) return false;
  value = static_cast<int32_t>(parsed);
  return true;
}

// A whole decimal number (digits and at most one point) within [low, high].
bool ParseDecimal(const std::string& text, double low, double high, double& value) {
  // With letters and signs refused, "1e-3", "inf" and hexadecimal do not reach strtod; "5." and
  // ".5" do, and are accepted.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.') || text == ".") {
    return false;
  }
  const double parsed = std::strtod(text.c_str(), nullptr);
  // A very long row of digits overflows to infinity, which is refused here.
  if (!std::isfinite(parsed) || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// Splits a comma-separated list and parses every item with parse.
template <class T, class Parse>
bool ParseList(const std::string& text, std::vector<T>& values, Parse parse) {
  // Items are gathered apart, so a bad one leaves the caller's list, with its defaults, as it was.
  std::vector<T> parsed;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    T value{};
    // For the last item comma is npos, and substr cuts the oversized length at the end of the
    // text. Empty items reach parse too: "1,,2" fails at its second item, and "1," fails because
    // start then equals the text's size and gives an empty rest.
    if (!parse(text.substr(start, comma - start), value)) return false;
    parsed.push_back(value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  values = std::move(parsed);
  return true;
}

std::string Problem(std::string_view option, const std::string& value, const char* expected) {
  return "invalid value \"" + value + "\" for " + std::string(option) + ": " + expected;
}

}  // namespace

// Folders may stand anywhere among the options and are stored only after the walk, when there are
// exactly two. A repeated option replaces its earlier value.
std::string ParseTuneOptions(int argc, char** argv, TuneOptions& options) {
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // Help returns at once, before the folder count is checked, so it works without folders; a
    // mistake further left is still reported first.
    if (argument == "-h" || argument == "--help") {
      options.help = true;
      return {};
    }
    // An empty argument or a lone "-" counts as a folder name.
    if (argument.size() < 2 || argument[0] != '-') {
      folders.push_back(argument);
      continue;
    }
    std::string value;
    bool hasValue = false;
    const size_t equals = argument.find('=');
    // Short options are not split, so "-k=5" stays whole and is reported as unknown.
    if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
      hasValue = true;
    }
    // This view points into argument, which must not change from here on; the resize above has to
    // come first.
    const std::string_view option = argument;
    // Unknown names are refused before a value is looked for. The chain below also relies on this
    // list: its last branch takes whatever is left as --html, so a new option needs an entry here
    // and a branch of its own.
    const bool known = option == "-k" || option == "-j" || option == "--max-ham-loss" ||
                       option == "--chart" || option == "--modes" || option == "--min-counts" ||
                       option == "--significances" || option == "--html";
    if (!known) return "unknown option \"" + argument + "\"";
    if (!hasValue) {
      if (i + 1 >= argc) return "option " + argument + " needs a value";
      // The next argument is taken whatever it looks like: "-k -3" fails on its value, and
      // "--chart -h" names a file "-h".
      value = argv[++i];
    }
    if (option == "-k") {
      if (!ParseInteger(value, MinFolds, MaxFolds, options.folds)) {
        return Problem(option, value, "a number of folds from 2 to 1000");
      }
    } else if (option == "-j") {
      if (!ParseInteger(value, 1, MaxJobs, options.jobs)) {
        return Problem(option, value, "a number of threads from 1 to 256");
      }
    } else if (option == "--max-ham-loss") {
      // A percentage, with or without its sign.
      std::string number = value;
      // "1%" and "1" both become 0.01 below; a lone "%" leaves an empty text, which ParseDecimal
      // refuses.
      if (!number.empty() && number.back() == '%') number.pop_back();
      double percent = 0;
      if (!ParseDecimal(number, 0.0, 100.0, percent)) {
        return Problem(option, value, "a percentage from 0 to 100");
      }
      options.maxHamLoss = percent / 100.0;
    } else if (option == "--chart") {
      if (value.empty()) return "option --chart needs a file name";
      options.chartPath = value;
    } else if (option == "--modes") {
      if (!ParseList(value, options.lists.calculationModes,
                     [](const std::string& item, int32_t& v) {
                       return ParseInteger(item, 0, HighestCalculationMode(), v);
                     })) {
        return Problem(option, value,
                       "calculation modes 0, 1, 2 or 3 (0, 1 or 2 on Windows), separated by "
                       "commas");
      }
    } else if (option == "--min-counts") {
      if (!ParseList(value, options.lists.minimumTokenCounts,
                     [](const std::string& item, int32_t& v) {
                       return ParseInteger(item, 0, MaxMinimumTokenCount, v);
                     })) {
        return Problem(option, value, "token counts from 0 to 1000000, separated by commas");
      }
    } else if (option == "--significances") {
      if (!ParseList(
              value, options.lists.purgeSignificances,
              [](const std::string& item, double& v) { return ParseDecimal(item, 0.0, 1.0, v); })) {
        return Problem(option, value, "decimals from 0 to 1, separated by commas");
      }
    } else if (!ParseList(value, options.lists.processHtml,
                          [](const std::string& item, int32_t& v) {
                            return ParseInteger(item, 0, 1, v);
                          })) {
      return Problem(option, value, "0 or 1, or both, separated by a comma");
    }
  }
  if (folders.size() != 2) return "expected a spam folder and a ham folder";
  options.spamFolder = folders[0];
  options.hamFolder = folders[1];
  return {};
}

// The defaults are written out as text here, so a change to DefaultFolds or DefaultMaxHamLoss
// (0.005, shown as 0.5 percent) has to be repeated in it.
void PrintTuneUsage(OutputSink& out) {
  out.PrintText(
      "Usage: brenwick-tune [options] spampath hampath\n"
      "\n"
      "Cross-validates the filter's settings on a folder of spam and a folder of ham and\n"
      "tells which settings catch the most spam for the ham they lose.\n"
      "\n"
      "  -k N                  folds of the cross-validation (2 to 1000; default 5)\n"
      "  -j N                  threads (default: one per core)\n"
      "  --max-ham-loss P      the share of ham you accept to lose, in percent (default 0.5)\n"
      "  --chart FILE.svg      also draws the results into an SVG page\n"
      "  --modes LIST          calculation modes to try (default 0,1,2,3; 0,1,2 on Windows)\n"
      "  --min-counts LIST     minimum token counts to try (default 1,2,3,5)\n"
      "  --significances LIST  purge significances to try (default 0,0.0005,0.005,0.05)\n"
      "  --html LIST           process HTML settings to try (default 0,1)\n"
      "  -h, --help            shows this text\n");
}

}  // namespace brenwick
