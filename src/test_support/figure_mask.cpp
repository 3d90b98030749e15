#include "test_support/figure_mask.h"

namespace brenwick::testing_support {

std::string MaskFigures(std::string_view text, std::string_view before, std::string_view after) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::string masked;
  masked.reserve(text.size());
  size_t copied = 0;  // text[0, copied) is in masked, figures masked
  size_t from = 0;    // where the next match may start
  for (size_t found; (found = text.find(before, from)) != std::string_view::npos;) {
    const size_t figure = found + before.size();
    size_t end = figure;
    if (end < text.size() && text[end] == '-') ++end;
    const size_t digits = end;
    while (end < text.size() && isDigit(text[end])) ++end;
    if (end == digits || !text.substr(end).starts_with(after)) {
      from = found + 1;  // a later match may begin inside this one's before
      continue;
    }
    masked.append(text.substr(copied, figure - copied));
    masked += 'N';
    masked.append(after);
    copied = from = end + after.size();
  }
  masked.append(text.substr(copied));
  return masked;
}

}  // namespace brenwick::testing_support
