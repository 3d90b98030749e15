/*
 * Runs ParseRegCommandLine on literal argument lists and compares the returned text and the fields
 * of RegCommand. One test covers accepted lines, the other a table of refused lines, each with its
 * full message. The parser's own message constants have internal linkage, so the texts are
 * repeated here and a change of wording has to be made in both places.
 */
#include "reg_command_line.h"

#include <gtest/gtest.h>

namespace brenwick {
namespace {

constexpr char InvalidSyntax[] = "ERROR: Invalid syntax.\nType \"brenwick-reg /?\" for usage.\n";

TEST(RegCommandLine, ReadsTheThreeOperations) {
  RegCommand command;
  // One line mixes a lower-case operation, switches in both cases, both prefixes and a trailing
  // backslash on the key. ASSERT ends the test on a failed parse, since the field checks after it
  // would then say little.
  ASSERT_EQ(ParseRegCommandLine({"add", "HKLM\\Software\\Q\\", "/V", "Bayesian-Reload", "-t",
                                 "REG_DWORD", "/d", "0x1", "/F"},
                                command),
            "");
  EXPECT_EQ(command.operation, RegOperation::Add);
  EXPECT_EQ(command.keyPath, "Software\\Q");
  EXPECT_EQ(command.keyName, "HKEY_LOCAL_MACHINE\\Software\\Q");
  EXPECT_TRUE(command.hasValue);
  EXPECT_EQ(command.valueName, "Bayesian-Reload");
  EXPECT_EQ(command.typeName, "REG_DWORD");
  EXPECT_EQ(command.data, "0x1");
  EXPECT_TRUE(command.force);

  ASSERT_EQ(ParseRegCommandLine({"QUERY", "hkey_local_machine\\S", "/ve"}, command), "");
  EXPECT_EQ(command.operation, RegOperation::Query);
  EXPECT_EQ(command.keyName, "HKEY_LOCAL_MACHINE\\S");
  EXPECT_TRUE(command.hasValue);
  EXPECT_EQ(command.valueName, "");

  // command still holds /ve from the query before, so the false hasValue below also shows that
  // each parse starts from a fresh RegCommand.
  ASSERT_EQ(ParseRegCommandLine({"Delete", "HKLM"}, command), "");
  EXPECT_EQ(command.operation, RegOperation::Delete);
  EXPECT_EQ(command.keyPath, "");
  EXPECT_EQ(command.keyName, "HKEY_LOCAL_MACHINE");
  EXPECT_FALSE(command.hasValue);
  EXPECT_FALSE(command.force);

  // The first element names its type so that the loop can deduce it; the bare lists after it
  // convert to the same vector.
  for (const auto& help : {std::vector<std::string>{"/?"}, {"query", "/?"}, {"ADD", "-?"}}) {
    ASSERT_EQ(ParseRegCommandLine(help, command), "");
    EXPECT_EQ(command.operation, RegOperation::Help);
  }
}

TEST(RegCommandLine, RefusesBadSyntaxAndOtherRoots) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{}, InvalidSyntax},
      {{"copy", "HKLM\\S"}, InvalidSyntax},
      {{"query"}, InvalidSyntax},
      {{"query", "/v", "x"}, InvalidSyntax},
      {{"query", "HKLM\\S", "/v"}, InvalidSyntax},
      {{"query", "HKLM\\S", "/v", "a", "/v", "b"}, InvalidSyntax},
      {{"query", "HKLM\\S", "/v", "a", "/ve"}, InvalidSyntax},
      {{"query", "HKLM\\S", "/f"}, InvalidSyntax},
      {{"query", "HKLM\\S", "/t", "REG_SZ"}, InvalidSyntax},
      {{"query", "HKLM\\S", "extra"}, InvalidSyntax},
      {{"delete", "HKLM\\S", "/d", "1"}, InvalidSyntax},
      {{"add", "HKLM\\S", "/d", "1"}, InvalidSyntax},
      {{"add", "HKLM\\S", "/v", "a", "/t"}, InvalidSyntax},
      {{"add", "HKLM\\S", "/v", "a", "/f", "/f"}, InvalidSyntax},
      {{"add", "HKLM\\S", "/v", "a", "/x"}, InvalidSyntax},
      {{"/?", "extra"}, InvalidSyntax},
      {{"query", "HKCU\\S"},
       "ERROR: Only keys under HKEY_LOCAL_MACHINE (HKLM) are kept in this registry.\n"},
      {{"query", "HKEY_USERS"},
       "ERROR: Only keys under HKEY_LOCAL_MACHINE (HKLM) are kept in this registry.\n"},
      {{"query", "SOFTWARE\\S"}, "ERROR: Invalid key name.\nType \"brenwick-reg /?\" for usage.\n"},
      {{"query", "\\\\host\\HKLM\\S"},
       "ERROR: Invalid key name.\nType \"brenwick-reg /?\" for usage.\n"},
      {{"query", "HKLMX\\S"}, "ERROR: Invalid key name.\nType \"brenwick-reg /?\" for usage.\n"},
  };
  for (const auto& c : cases) {
    RegCommand command;
    std::string line;
    // The joined arguments label a failure, as the rows have no names of their own.
    for (const std::string& arg : c.args) line += arg + " ";
    EXPECT_EQ(ParseRegCommandLine(c.args, command), c.error) << line;
  }
}

}  // namespace
}  // namespace brenwick
