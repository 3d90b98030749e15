// Every failure the disk and the system can give, at every call a command
// makes: for each command and dictionary form, the run is repeated with the
// failure at call 1, 2, ... until a run ends before reaching it, for each
// kind of failure. Whatever fails, the dictionary file holds its old content
// or the complete new one, no temporary file stays beside it, a failure that
// kept the old file is reported, and a read or write that moves only part of
// its bytes changes nothing at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "dictionary/entry_table.h"
#include "platform/com.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"
#include "test_support/faulty_file_system.h"
#include "test_support/figure_mask.h"
#include "test_support/memory_registry.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

namespace fs = std::filesystem;
using testing_support::FaultyFileSystem;
using testing_support::FileFault;

const fs::path Walk = fs::path(BRENWICK_E2E_FIXTURES) / "walks" / "three-spam-two-ham";
const fs::path Messages = fs::path(BRENWICK_E2E_FIXTURES) / "score" / "messages";

// The most calls a command here makes; a run that makes more is a fault.
constexpr int64_t MaxCalls = 100000;

struct CommandCase {
  const char* option;
  CommandHandler run;
  // The arguments after the option; "D" stands for the dictionary.
  std::vector<std::string> arguments;
};

const CommandCase Commands[] = {
    {"-c", RunCreateCommand, {"D", "spam", "ham"}},
    {"-m", RunMergeCommand, {"D", "spam", "ham"}},
    {"-p", RunPruneCommand, {"D"}},
    {"-s", RunScoreCommand, {"D", "message.eml"}},
    {"-v", RunVerifyCommand, {"D", "messages"}},
};

const FileFault Faults[] = {FileFault::IoError, FileFault::DiskFull, FileFault::AccessDenied,
                            FileFault::ShortRead, FileFault::ShortWrite};

// A template folder and a work folder made afresh from it for every run.
class FaultWorkspace : public ::testing::Test {
 protected:
  void SetUp() override { ComInitialize(); }
  void TearDown() override { ComUninitialize(); }

  std::string Dictionary() const { return dictionary_; }
  fs::path Template() const { return scratch_.Folder() / "template"; }
  fs::path Work() const { return scratch_.Folder() / "work"; }

  // Makes the work folder a fresh copy of the template.
  void Prepare() {
    fs::remove_all(Work());
    CopyTree(Template(), Work());
  }

  // Copies the files of from into to, folder by folder (the runtime's own
  // recursive copy differs between the platforms).
  static void CopyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    if (!fs::exists(from)) return;
    for (const auto& entry : fs::directory_iterator(from)) {
      const fs::path target = to / entry.path().filename();
      if (entry.is_directory()) {
        CopyTree(entry.path(), target);
      } else {
        fs::copy_file(entry.path(), target);
      }
    }
  }

  // Runs the command in the work folder and returns its console text, times masked.
  std::string Run(const CommandCase& command, FileSystem& files) {
    std::vector<std::string> arguments = {"brenwick", command.option};
    for (const std::string& argument : command.arguments) {
      arguments.push_back((Work() / (argument == "D" ? Dictionary() : argument)).string());
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    testing_support::MemoryRegistry registry;
    const FilterSettings settings = ReadFilterSettings(registry);
    StringSink out;
    const CommandEnvironment environment{settings, registry, out, files};
    command.run(argv.data(), environment);
    return testing_support::MaskTimes(out.Text());
  }

  std::string DictionaryBytes() const {
    const fs::path path = Work() / Dictionary();
    return fs::exists(path) ? testing_support::ReadBytes(path) : std::string("<missing>");
  }

  // Temporary files left in the work folder.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Work())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tmp-") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  std::string dictionary_;
  testing_support::ScratchFolder scratch_;
};

class FaultEnumerationTest : public FaultWorkspace,
                             public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    FaultWorkspace::SetUp();
    dictionary_ = GetParam();
    CopyTree(Walk / "spam", Template() / "spam");
    CopyTree(Walk / "ham", Template() / "ham");
    fs::create_directories(Template() / "messages");
    for (const char* name : {"01-spam.eml", "02-ham.eml", "03-unknown.eml"}) {
      fs::copy_file(Messages / name, Template() / "messages" / name);
    }
    fs::copy_file(Messages / "04-multipart.eml", Template() / "message.eml");
    // The dictionary every command starts from: a run of -c over half the walk.
    Prepare();
    SystemFileSystem system;
    Run({"-c", RunCreateCommand, {"D", "spam", "messages"}}, system);
    fs::copy_file(Work() / Dictionary(), Template() / Dictionary());
  }
};

TEST_P(FaultEnumerationTest, NothingIsLostAtAnyFailure) {
  const std::string oldBytes = testing_support::ReadBytes(Template() / Dictionary());
  for (const CommandCase& command : Commands) {
    Prepare();
    SystemFileSystem system;
    const std::string expected = Run(command, system);
    const std::string newBytes = DictionaryBytes();
    for (const FileFault fault : Faults) {
      const std::string failure = testing_support::FaultError(fault).text;
      int64_t runs = 0, keptOld = 0, wroteNew = 0;
      for (int64_t failAt = 1; failAt <= MaxCalls; ++failAt) {
        Prepare();
        FaultyFileSystem faulty(system, fault, failAt);
        const std::string output = Run(command, faulty);
        if (!faulty.Injected() && faulty.Calls() < failAt) break;
        ++runs;
        const std::string where = std::string(command.option) + " " + Dictionary() + ", " +
                                  testing_support::FaultName(fault) + " at call " +
                                  std::to_string(failAt) + ":\n" + output;
        const std::string after = DictionaryBytes();
        const fs::path dictionary = Work() / Dictionary();
        // The old file, or one this run wrote whole: nothing in between. A
        // run whose reading of messages or folders failed may write another
        // dictionary than the undisturbed run; it still writes all of it.
        EXPECT_TRUE(after == oldBytes || faulty.CommittedWhole(dictionary.string(), after))
            << where;
        EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << where;
        if (after == newBytes) ++wroteNew;
        if (after == oldBytes) ++keptOld;
        if (fault == FileFault::ShortRead || fault == FileFault::ShortWrite) {
          // Moving bytes in several pieces is no failure.
          EXPECT_EQ(output, expected) << where;
          EXPECT_EQ(after, newBytes) << where;
        } else if (faulty.InjectedIntoWriting() && after == oldBytes && newBytes != oldBytes) {
          // A save that failed says so, naming the file and the reason, and
          // nothing claims it succeeded.
          EXPECT_NE(output.find(failure), std::string::npos) << where;
          EXPECT_NE(output.find(dictionary.string()), std::string::npos) << where;
          EXPECT_EQ(output.find("Dictionary Saved."), std::string::npos) << where;
        }
      }
      std::printf("%s %s, %s: %lld failure points, %lld kept the old file, %lld wrote the new\n",
                  command.option, Dictionary().c_str(), testing_support::FaultName(fault),
                  static_cast<long long>(runs), static_cast<long long>(keptOld),
                  static_cast<long long>(wroteNew));
    }
  }
}

// A merge into a full dictionary cleanses it in the middle of the walk: the
// cleanse saves the purged table over the file and loads that again. Each
// step of that save and of the start of the reload fails in turn, a sample
// rather than every call (the dictionary holds 200,000 tokens, and every call
// of it would take minutes): the file is the old one or one written whole,
// short transfers change nothing, and a reload that failed is never saved
// over.
class CleanseFaultTest : public FaultWorkspace {
 protected:
  void SetUp() override {
    FaultWorkspace::SetUp();
    dictionary_ = "full.txt";
    CopyTree(Walk / "spam", Template() / "spam");
    CopyTree(Walk / "ham", Template() / "ham");
    // Five short of the capacity; half of the tokens are purged by a cleanse.
    std::string text = "Token\t10\t10\r\n";
    char line[64];
    for (int32_t i = 0; i < DictionaryCapacity - 5; ++i) {
      text.append(line, static_cast<size_t>(std::snprintf(line, sizeof line, "t%06d\t%d\t0\r\n",
                                                          static_cast<int>(i), 1 + 2 * (i % 2))));
    }
    testing_support::WriteBytes(Template() / Dictionary(), text);
  }
};

// The failure points sampled from a run's trace: the cleanse's save (the
// first save: resolve, create, the first and last writes, sync, close,
// rename) and the start of the reload after it (open, first reads).
std::vector<int64_t> CleansePoints(const std::string& trace, int64_t& reloadFrom) {
  std::vector<int64_t> points;
  const size_t save = trace.find('d');
  const size_t rename = trace.find('m', save);
  if (save == std::string::npos || rename == std::string::npos) return points;
  const size_t sync = trace.rfind('s', rename);
  for (size_t at = save; at < save + 4; ++at) points.push_back(static_cast<int64_t>(at) + 1);
  for (size_t at = sync - 2; at <= rename; ++at) points.push_back(static_cast<int64_t>(at) + 1);
  reloadFrom = static_cast<int64_t>(rename) + 2;
  for (size_t at = rename + 1; at < rename + 4 && at < trace.size(); ++at) {
    points.push_back(static_cast<int64_t>(at) + 1);
  }
  return points;
}

TEST_F(CleanseFaultTest, ACleanseThatFailsLosesNothing) {
  const CommandCase merge{"-m", RunMergeCommand, {"D", "spam", "ham"}};
  const std::string oldBytes = testing_support::ReadBytes(Template() / Dictionary());
  Prepare();
  SystemFileSystem system;
  FaultyFileSystem tracer(system, FileFault::IoError, std::numeric_limits<int64_t>::max());
  const std::string expected = Run(merge, tracer);
  ASSERT_NE(expected.find("Clensing Dictionary"), std::string::npos) << expected;
  const std::string newBytes = DictionaryBytes();
  int64_t reloadFrom = 0;
  const std::vector<int64_t> points = CleansePoints(tracer.Trace(), reloadFrom);
  ASSERT_GE(points.size(), 10u) << tracer.Trace().substr(0, 200);
  for (const FileFault fault :
       {FileFault::IoError, FileFault::DiskFull, FileFault::ShortRead, FileFault::ShortWrite}) {
    for (const int64_t failAt : points) {
      Prepare();
      FaultyFileSystem faulty(system, fault, failAt);
      const std::string output = Run(merge, faulty);
      const std::string where = std::string(testing_support::FaultName(fault)) + " at call " +
                                std::to_string(failAt) + " (" + tracer.Trace()[failAt - 1] +
                                "):\n" + output;
      const std::string after = DictionaryBytes();
      const fs::path dictionary = Work() / Dictionary();
      EXPECT_TRUE(after == oldBytes || faulty.CommittedWhole(dictionary.string(), after)) << where;
      EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << where;
      if (fault == FileFault::ShortRead || fault == FileFault::ShortWrite) {
        EXPECT_EQ(output, expected) << where;
        EXPECT_EQ(after, newBytes) << where;
      } else if (faulty.Injected() && failAt >= reloadFrom) {
        // The reload failed: what the cleanse saved stays, and the merge
        // does not put the part it holds over it.
        EXPECT_NE(output.find("Dictionary not saved: " + dictionary.string()), std::string::npos)
            << where;
      }
    }
  }
  std::printf("-m with a cleanse: %zu failure points of its save and reload, each kind\n",
              points.size());
}

INSTANTIATE_TEST_SUITE_P(BothForms, FaultEnumerationTest, ::testing::Values("dict.txt", "dict.xml"),
                         [](const ::testing::TestParamInfo<const char*>& form) {
                           return std::string(form.param) == "dict.txt" ? "Text" : "Xml";
                         });

}  // namespace
}  // namespace brenwick
