#include <unistd.h>

#include <csignal>
#include <string_view>

#include "filter/pipe_filter.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "registry/registry.h"

namespace {

// Standard error, written at once: the failure line is the last thing the
// program does.
class StandardErrorSink : public brenwick::OutputSink {
 public:
  void PrintText(std::string_view text) override {
    while (!text.empty()) {
      const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
      if (written <= 0) return;
      text.remove_prefix(static_cast<size_t>(written));
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // A caller that stops reading is reported and deferred, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  const brenwick::StandardDescriptors descriptors = brenwick::OccupyStandardDescriptors();
  StandardErrorSink errors;
  brenwick::MachineRegistry registry;
  brenwick::SystemFileSystem files;
  return brenwick::RunPipeFilter(argc, argv,
                                 {registry, files, descriptors.input, descriptors.output, errors});
}
