#include "reg_command_line.h"

#include <string_view>

#include "text/text_helpers.h"

namespace brenwick {
namespace {

constexpr char InvalidSyntax[] = "ERROR: Invalid syntax.\nType \"brenwick-reg /?\" for usage.\n";
constexpr char InvalidKeyName[] = "ERROR: Invalid key name.\nType \"brenwick-reg /?\" for usage.\n";
constexpr char OtherRoot[] =
    "ERROR: Only keys under HKEY_LOCAL_MACHINE (HKLM) are kept in this registry.\n";

bool IsHelp(std::string_view arg) { return arg == "/?" || arg == "-?"; }

// The switch letters of arg ("v" for "/v" or "-V"), or empty when arg is no switch.
std::string SwitchName(std::string_view arg) {
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return {};
  std::string name;
  for (const char c : arg.substr(1)) name += static_cast<char>(FoldCase(c));
  return name;
}

std::string ParseKey(std::string_view key, RegCommand& command) {
  const size_t separator = key.find('\\');
  const std::string_view root = key.substr(0, separator);
  if (!EqualsNoCase(root, "HKLM") && !EqualsNoCase(root, "HKEY_LOCAL_MACHINE")) {
    for (const char* other : {"HKCU", "HKEY_CURRENT_USER", "HKCR", "HKEY_CLASSES_ROOT", "HKU",
                              "HKEY_USERS", "HKCC", "HKEY_CURRENT_CONFIG"}) {
      if (EqualsNoCase(root, other)) return OtherRoot;
    }
    return InvalidKeyName;
  }
  std::string_view path = separator == std::string_view::npos ? "" : key.substr(separator + 1);
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  command.keyPath = path;
  command.keyName = "HKEY_LOCAL_MACHINE";
  if (!path.empty()) {
    command.keyName += '\\';
    command.keyName += path;
  }
  return {};
}

}  // namespace

std::string ParseRegCommandLine(const std::vector<std::string>& args, RegCommand& command) {
  command = RegCommand();
  if (args.empty()) return InvalidSyntax;
  if (IsHelp(args[0])) return args.size() == 1 ? std::string() : InvalidSyntax;
  if (EqualsNoCase(args[0], "QUERY")) {
    command.operation = RegOperation::Query;
  } else if (EqualsNoCase(args[0], "ADD")) {
    command.operation = RegOperation::Add;
  } else if (EqualsNoCase(args[0], "DELETE")) {
    command.operation = RegOperation::Delete;
  } else {
    return InvalidSyntax;
  }
  if (args.size() == 2 && IsHelp(args[1])) {
    command.operation = RegOperation::Help;
    return {};
  }
  if (args.size() < 2 || !SwitchName(args[1]).empty()) return InvalidSyntax;
  if (std::string error = ParseKey(args[1], command); !error.empty()) return error;

  const bool adding = command.operation == RegOperation::Add;
  const bool querying = command.operation == RegOperation::Query;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string name = SwitchName(args[i]);
    const bool hasArgument = i + 1 < args.size();
    if ((name == "V" || name == "VE") && !command.hasValue) {
      command.hasValue = true;
      if (name == "V") {
        if (!hasArgument) return InvalidSyntax;
        command.valueName = args[++i];
      }
    } else if (name == "T" && adding && !command.typeName && hasArgument) {
      command.typeName = args[++i];
    } else if (name == "D" && adding && !command.data && hasArgument) {
      command.data = args[++i];
    } else if (name == "F" && !querying && !command.force) {
      command.force = true;
    } else {
      return InvalidSyntax;
    }
  }
  // A type or data without a value to give them to.
  if ((command.typeName || command.data) && !command.hasValue) return InvalidSyntax;
  return {};
}

}  // namespace brenwick
