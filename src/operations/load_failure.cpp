/*
 * Takes the load's text line by line, drops blank and framing lines, and joins the rest into one.
 */
#include "operations/load_failure.h"

namespace brenwick {

std::string LoadFailureText(std::string_view loadText) {
  std::string joined;
  while (!loadText.empty()) {
    const size_t lf = loadText.find('\n');
    std::string_view line = loadText.substr(0, lf);
    // Without a final newline lf is npos, and npos + 1 would wrap to 0, remove nothing and loop
    // for good.
    loadText.remove_prefix(lf == std::string_view::npos ? loadText.size() : lf + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty() || line.starts_with("Loading Dictionary..") || line == "Dictionary Loaded.") {
      continue;
    }
    // A line that ends in a colon ("Error:") introduces the next one.
    if (!joined.empty()) joined += joined.back() == ':' ? " " : "; ";
    joined += line;
  }
  return joined.empty() ? "the load failed" : joined;
}

}  // namespace brenwick
