// Standard error as a sink: brenwick-tune's errors and progress line, apart
// from the report on standard output. Unbuffered, as standard error is.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/output_sink.h"

namespace brenwick {

class StandardErrorSink : public OutputSink {
 public:
  void PrintText(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
};

}  // namespace brenwick
