// The registry tool's command line, in reg.exe's syntax:
//   QUERY KEY [/v NAME | /ve]
//   ADD KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]
//   DELETE KEY [/v NAME | /ve] [/f]
// Operations and switches in any case; a switch may start with / or -.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brenwick {

enum class RegOperation { Help, Query, Add, Delete };

struct RegCommand {
  RegOperation operation = RegOperation::Help;
  // The key below HKEY_LOCAL_MACHINE as typed, without a trailing backslash;
  // empty for the root itself.
  std::string keyPath;
  // The key's full name for output: HKEY_LOCAL_MACHINE[\keyPath].
  std::string keyName;
  // /v NAME or /ve (the default value, NAME empty).
  bool hasValue = false;
  std::string valueName;
  std::optional<std::string> typeName;  // /t
  std::optional<std::string> data;      // /d
  bool force = false;                   // /f
};

// Reads args (the program name left out) into command. Returns an empty text,
// or the error message to print (lines ending in "\n").
std::string ParseRegCommandLine(const std::vector<std::string>& args, RegCommand& command);

}  // namespace brenwick
