// The mail filters' log: standard error (the journal under systemd), each
// text written whole in one write(2) after the program's name, so that lines
// from several threads never interleave (a line is far below PIPE_BUF).
// Safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/output_sink.h"

namespace brenwick {

class LineLog final : public OutputSink {
 public:
  // program names the lines: "PROGRAM: text".
  explicit LineLog(std::string_view program) : prefix_(std::string(program) + ": ") {}
  void PrintText(std::string_view text) override;

 private:
  const std::string prefix_;
};

}  // namespace brenwick
