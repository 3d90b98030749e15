#include "reg_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/registry.h"

namespace brenwick {
namespace {

constexpr char Completed[] = "The operation completed successfully.\n";
constexpr char NotFound[] =
    "ERROR: The system was unable to find the specified registry key or value.\n";

struct ToolRun {
  int exitValue;
  std::string out;
  std::string err;
  std::vector<std::string> questions;
};

// Runs the tool on a scratch key of the test's own ("KEY" in args stands for
// it), answering every question with answer.
class RegTool : public testing::Test {
 protected:
  // The test's name ends the path, so tests don't see each other's values. Deleting first clears
  // what an interrupted run may have left, since TearDown would not have run then.
  void SetUp() override {
    path_ = std::string("SOFTWARE\\BrenwickTests\\RegTool\\") +
            testing::UnitTest::GetInstance()->current_test_info()->name();
    // Arguments use the short root HKLM while expected output uses this long form, so the
    // comparisons also check that the tool expands the root.
    name_ = "HKEY_LOCAL_MACHINE\\" + path_;
    DeleteRegistryTree(RegistryRoot::LocalMachine, path_);
  }
  void TearDown() override { DeleteRegistryTree(RegistryRoot::LocalMachine, path_); }

  ToolRun Tool(std::vector<std::string> args, bool answer = false) {
    for (std::string& arg : args) {
      // "KEY\\Sub B" becomes "HKLM\\" + path_ + "\\Sub B". The test is on the prefix alone, so a
      // value name or data starting with capital KEY would be rewritten too.
      if (arg.starts_with("KEY")) arg = "HKLM\\" + path_ + arg.substr(3);
    }
    ToolRun run;
    RegToolOutput output;
    run.exitValue = RunRegTool(args, output, [&](const std::string& question) {
      run.questions.push_back(question);
      return answer;
    });
    run.out = output.out;
    run.err = output.err;
    return run;
  }

  std::string path_;
  std::string name_;
};

TEST_F(RegTool, AddsAndQueriesValuesAsRegExeShowsThem) {
  ToolRun run = Tool({"add", "KEY", "/v", "Bayesian-Reload", "/t", "REG_DWORD", "/d", "1", "/f"});
  EXPECT_EQ(run.exitValue, 0);
  EXPECT_EQ(run.out, Completed);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.questions.empty());

  // The name matches whatever its case, and the output repeats it as typed here; the full listing
  // below shows the stored spelling.
  run = Tool({"query", "KEY", "/v", "BAYESIAN-RELOAD"});
  EXPECT_EQ(run.exitValue, 0);
  EXPECT_EQ(run.out, "\n" + name_ + "\n    BAYESIAN-RELOAD    REG_DWORD    0x1\n\n");
  EXPECT_EQ(run.err, "");

  // With no /t the type is REG_SZ, as the listing confirms.
  Tool({"add", "KEY", "/v", "Bayesian Purge Significance", "/d", "0.01", "/f"});
  Tool({"add", "KEY", "/ve", "/t", "REG_BINARY", "/d", "00FF", "/f"});
  Tool({"add", "KEY\\Sub B"});
  Tool({"add", "KEY\\sub a\\deeper"});
  run = Tool({"query", "KEY"});
  EXPECT_EQ(run.exitValue, 0);
  // Values come in the order they were added, with the default one last here. Subkeys sort without
  // regard to case: "sub a" precedes "Sub B" although it was added later and a byte order would
  // reverse them. Only direct children appear, so "deeper" is absent.
  EXPECT_EQ(run.out, "\n" + name_ +
                         "\n"
                         "    Bayesian-Reload    REG_DWORD    0x1\n"
                         "    Bayesian Purge Significance    REG_SZ    0.01\n"
                         "    (Default)    REG_BINARY    00FF\n"
                         "\n" +
                         name_ + "\\sub a\n" + name_ + "\\Sub B\n");
}

TEST_F(RegTool, AsksBeforeReplacingOrDeletingUnlessForced) {
  // Needs no /f and no yes: the value doesn't exist yet, so there is nothing to overwrite.
  Tool({"add", "KEY", "/v", "Mode", "/t", "REG_DWORD", "/d", "2"});
  ToolRun run = Tool({"add", "KEY", "/v", "Mode", "/t", "REG_DWORD", "/d", "0"}, false);
  EXPECT_EQ(run.questions, std::vector<std::string>{"Value Mode exists, overwrite(Yes/No)? "});
  EXPECT_EQ(run.out, "The operation was canceled by the user.\n");
  EXPECT_EQ(Tool({"query", "KEY", "/v", "Mode"}).out,
            "\n" + name_ + "\n    Mode    REG_DWORD    0x2\n\n");
  run = Tool({"add", "KEY", "/v", "Mode", "/t", "REG_DWORD", "/d", "0"}, true);
  EXPECT_EQ(run.out, Completed);
  EXPECT_EQ(Tool({"query", "KEY", "/v", "Mode"}).out,
            "\n" + name_ + "\n    Mode    REG_DWORD    0x0\n\n");

  // Refusing still exits with 0, so the query that follows is what shows the value survived.
  run = Tool({"delete", "KEY", "/v", "Mode"}, false);
  EXPECT_EQ(run.questions, std::vector<std::string>{"Delete the registry value Mode (Yes/No)? "});
  EXPECT_EQ(run.exitValue, 0);
  EXPECT_EQ(Tool({"query", "KEY", "/v", "Mode"}).exitValue, 0);
  run = Tool({"delete", "KEY"}, true);
  EXPECT_EQ(run.questions, std::vector<std::string>{"Permanently delete the registry key " + name_ +
                                                    " (Yes/No)? "});
  EXPECT_EQ(run.out, Completed);
  EXPECT_EQ(Tool({"query", "KEY"}).exitValue, 1);
}

TEST_F(RegTool, FailsWithAClearMessageAndExitValueOne) {
  // Creates the key, so the rows naming "absent" fail on the value and not on a missing key.
  Tool({"add", "KEY", "/v", "present", "/d", "x", "/f"});
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"query", "KEY\\missing"}, NotFound},
      {{"query", "KEY", "/v", "absent"}, NotFound},
      {{"delete", "KEY", "/v", "absent", "/f"}, NotFound},
      {{"delete", "KEY\\missing", "/f"}, NotFound},
      {{"add", "KEY", "/v", "n", "/t", "REG_DWORD", "/d", "ten", "/f"},
       "ERROR: Invalid data for REG_DWORD: \"ten\" (expected a number from 0 to 4294967295, in "
       "decimal or in hexadecimal after 0x).\n"},
      {{"add", "KEY", "/v", "n", "/t", "REG_WORD", "/d", "1", "/f"},
       "ERROR: Invalid type: \"REG_WORD\".\nType \"brenwick-reg /?\" for usage.\n"},
      {{"query", "KEY", "/x"}, "ERROR: Invalid syntax.\nType \"brenwick-reg /?\" for usage.\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Tool(c.args);
    // The failure text reads two arguments, so a row needs at least two.
    EXPECT_EQ(run.exitValue, 1) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(run.out, "") << c.args[0] << " " << c.args[1];
    EXPECT_EQ(run.err, c.err) << c.args[0] << " " << c.args[1];
  }
  // Both rejected adds use the name n, so one query covers them.
  EXPECT_EQ(Tool({"query", "KEY", "/v", "n"}).exitValue, 1);  // nothing was written
}

TEST_F(RegTool, PrintsItsUsage) {
  const ToolRun run = Tool({"/?"});
  EXPECT_EQ(run.exitValue, 0);
  EXPECT_NE(run.out.find("brenwick-reg ADD KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"),
            std::string::npos);
  EXPECT_NE(run.out.find(RegistryLocation()), std::string::npos);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace brenwick
