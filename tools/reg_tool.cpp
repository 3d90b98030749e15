#include "reg_tool.h"

#include "reg_command_line.h"
#include "reg_data.h"
#include "registry/registry.h"

namespace brenwick {
namespace {

constexpr RegistryRoot Root = RegistryRoot::LocalMachine;
constexpr int Done = 0;
constexpr int Failed = 1;
// Bounds the reads in Query, so a value that keeps growing ends in an error instead of an endless
// loop.
constexpr int QueryAttempts = 3;
constexpr char Completed[] = "The operation completed successfully.\n";
constexpr char Cancelled[] = "The operation was canceled by the user.\n";

std::string Usage() {
  return "brenwick-reg: the keys and values of HKEY_LOCAL_MACHINE, kept in " + RegistryLocation() +
         "\n(the store is named by BRENWICK_REGISTRY)\n"
         "\n"
         "  brenwick-reg QUERY KEY [/v NAME | /ve]\n"
         "  brenwick-reg ADD KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
         "  brenwick-reg DELETE KEY [/v NAME | /ve] [/f]\n"
         "\n"
         "  KEY   HKLM\\path or HKEY_LOCAL_MACHINE\\path\n"
         "  /v    the value NAME; /ve the key's default value; neither: the whole key\n"
         "  /t    REG_SZ (the default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD,\n"
         "        REG_BINARY or REG_NONE\n"
         "  /d    the data: a number in decimal or 0x hexadecimal for REG_DWORD and REG_QWORD,\n"
         "        hexadecimal digit pairs for REG_BINARY, strings separated by \\0 for\n"
         "        REG_MULTI_SZ, text otherwise\n"
         "  /f    ADD: replace an existing value without asking; DELETE: delete without asking\n"
         "\n"
         "The exit value is 0 when the operation completed and 1 when it failed.\n";
}

// The default value has an empty name, which would leave a gap in the output and in the questions.
std::string ValueLabel(const std::string& name) { return name.empty() ? "(Default)" : name; }

// Returns Failed so that a caller can report and leave in one statement. NotFound has a fixed
// sentence without status.text; the other codes include that text.
int Fail(RegToolOutput& output, const RegistryStatus& status) {
  switch (status.code) {
    case RegistryCode::NotFound:
      output.err += "ERROR: The system was unable to find the specified registry key or value.\n";
      break;
    case RegistryCode::AccessDenied:
      output.err += "ERROR: Access is denied: " + status.text + "\n";
      break;
    case RegistryCode::BadName:
      output.err += "ERROR: Invalid key name: " + status.text + "\n";
      break;
    default:
      output.err += "ERROR: " + status.text + "\n";
      break;
  }
  return Failed;
}

void PrintValue(RegToolOutput& output, const std::string& name, RegistryType type,
                std::span<const std::byte> data) {
  output.out += "    " + ValueLabel(name) + "    " + RegistryTypeName(type) + "    " +
                FormatValueData(type, data) + "\n";
}

int Query(const RegCommand& command, RegToolOutput& output) {
  RegistryKey key;
  RegistryStatus status = OpenRegistryKey(Root, command.keyPath, key);
  if (!status.Ok()) return Fail(output, status);
  if (command.hasValue) {
    // Ask the size, then read; another process may make the value longer in
    // between, so try again a few times.
    std::vector<std::byte> data;
    RegistryValueInfo info;
    // The empty buffer asks for type and size alone. The loop is entered only if this succeeds, so
    // a missing value goes straight to Fail.
    status = QueryRegistryValue(key, command.valueName, {}, info);
    for (int attempt = 1; status.Ok(); ++attempt) {
      data.resize(info.size);
      status = QueryRegistryValue(key, command.valueName, data, info);
      // Only MoreData is worth another try, with the size taken from info again. The third attempt
      // leaves its MoreData status in place, so the check after the loop reports it.
      if (status.code != RegistryCode::MoreData || attempt == QueryAttempts) break;
      // Clears MoreData, which would otherwise end the loop at its status.Ok() condition.
      status = {};
    }
    if (!status.Ok()) return Fail(output, status);
    // The value may also have become shorter since its size was asked, so the surplus bytes are
    // cut before printing.
    data.resize(info.size);
    output.out += "\n" + command.keyName + "\n";
    PrintValue(output, command.valueName, info.type, data);
    output.out += "\n";
    return Done;
  }

  std::vector<RegistryValue> values;
  // Both lists are read before anything is added to the output, so a failure in either leaves no
  // half-printed key.
  status = ListRegistryValues(key, values);
  if (!status.Ok()) return Fail(output, status);
  std::vector<std::string> subkeys;
  status = ListRegistrySubkeys(key, subkeys);
  if (!status.Ok()) return Fail(output, status);
  output.out += "\n" + command.keyName + "\n";
  for (const RegistryValue& value : values) PrintValue(output, value.name, value.type, value.data);
  output.out += "\n";
  for (const std::string& subkey : subkeys) output.out += command.keyName + "\\" + subkey + "\n";
  return Done;
}

int Add(const RegCommand& command, RegToolOutput& output, const RegConfirm& confirm) {
  // Stands when /t is not given.
  RegistryType type = RegistryType::String;
  if (command.typeName) {
    const std::optional<RegistryType> named = ParseRegistryTypeName(*command.typeName);
    if (!named) {
      output.err += "ERROR: Invalid type: \"" + *command.typeName +
                    "\".\nType \"brenwick-reg /?\" for usage.\n";
      return Failed;
    }
    type = *named;
  }
  std::vector<std::byte> data;
  std::string error;
  // Type and data are checked before the question and before the key is created, so bad input
  // changes nothing in the registry and asks nothing of the user.
  if (command.hasValue && !ParseValueData(type, command.data, data, error)) {
    output.err += "ERROR: " + error + "\n";
    return Failed;
  }

  if (command.hasValue && !command.force) {
    RegistryKey existing;
    RegistryValueInfo info;
    // The order of the tests matters: the user is asked only once the key has opened and the value
    // has been found. A failure in either lookup just skips the question, and the create and write
    // below report their own errors.
    if (OpenRegistryKey(Root, command.keyPath, existing).Ok() &&
        QueryRegistryValue(existing, command.valueName, {}, info).Ok() &&
        !confirm("Value " + ValueLabel(command.valueName) + " exists, overwrite(Yes/No)? ")) {
      output.out += Cancelled;
      return Done;
    }
  }
  RegistryKey key;
  RegistryStatus status = CreateRegistryKey(Root, command.keyPath, key);
  // Without /v or /ve the command ends with the key itself, and no value is written.
  if (status.Ok() && command.hasValue) {
    status = SetRegistryValue(key, command.valueName, type, data);
  }
  if (!status.Ok()) return Fail(output, status);
  output.out += Completed;
  return Done;
}

int Delete(const RegCommand& command, RegToolOutput& output, const RegConfirm& confirm) {
  // Unlike Add, this asks without looking first whether the target exists; a missing key or value
  // shows up only in the status of the deletion.
  if (!command.force) {
    const std::string question =
        command.hasValue
            ? "Delete the registry value " + ValueLabel(command.valueName) + " (Yes/No)? "
            : "Permanently delete the registry key " + command.keyName + " (Yes/No)? ";
    if (!confirm(question)) {
      output.out += Cancelled;
      // A refusal is not an error: the exit status is Done, as it is in Add.
      return Done;
    }
  }
  const RegistryStatus status = command.hasValue
                                    ? DeleteRegistryValue(Root, command.keyPath, command.valueName)
                                    : DeleteRegistryTree(Root, command.keyPath);
  if (!status.Ok()) return Fail(output, status);
  output.out += Completed;
  return Done;
}

}  // namespace

int RunRegTool(const std::vector<std::string>& args, RegToolOutput& output,
               const RegConfirm& confirm) {
  RegCommand command;
  const std::string error = ParseRegCommandLine(args, command);
  // On success the error text is empty, even for a help request, which comes back as an operation
  // of its own.
  if (!error.empty()) {
    output.err += error;
    return Failed;
  }
  switch (command.operation) {
    case RegOperation::Help:
      output.out += Usage();
      return Done;
    case RegOperation::Query:
      return Query(command, output);
    case RegOperation::Add:
      return Add(command, output, confirm);
    case RegOperation::Delete:
      return Delete(command, output, confirm);
  }
  // Reached only if operation holds a value outside the enumerators, since each case above
  // returns.
  return Failed;
}

}  // namespace brenwick
