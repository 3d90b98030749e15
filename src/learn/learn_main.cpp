#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string_view>

#include "learn/learn_program.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "registry/registry.h"

namespace {

// A descriptor, written at once: the failure line is the last thing the
// program does, and a detached applier must not inherit unwritten lines.
class DescriptorSink : public brenwick::OutputSink {
 public:
  explicit DescriptorSink(int descriptor) : descriptor_(descriptor) {}
  void PrintText(std::string_view text) override {
    while (!text.empty()) {
      const ssize_t written = ::write(descriptor_, text.data(), text.size());
      if (written <= 0) return;
      text.remove_prefix(static_cast<size_t>(written));
    }
  }

 private:
  int descriptor_;
};

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  // A dictionary this program makes must be readable by the filters, whose
  // users are others: Dovecot runs it with umask 0077. The umask only ever
  // loosens to 022 here; the journal is made 0660 whatever the umask, and a
  // replaced dictionary keeps the permissions of the file it replaces.
  umask(umask(0) & 022);
  DescriptorSink out(STDOUT_FILENO);
  DescriptorSink errors(STDERR_FILENO);
  brenwick::MachineRegistry registry;
  brenwick::SystemFileSystem files;
  return brenwick::RunLearn(argc, argv, {registry, files, STDIN_FILENO, out, errors});
}
