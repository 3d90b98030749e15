// The failures a faulty file system stands for, as Windows names them.
#include <cstdint>
#include <string>

#include "platform/error_text.h"
#include "test_support/faulty_file_system.h"

namespace brenwick::testing_support {
namespace {

constexpr int32_t WindowsReadFault = 30;    // ERROR_READ_FAULT
constexpr int32_t WindowsDiskFull = 112;    // ERROR_DISK_FULL
constexpr int32_t WindowsAccessDenied = 5;  // ERROR_ACCESS_DENIED

}  // namespace

SystemError FaultError(FileFault fault) {
  int32_t code = WindowsReadFault;
  if (fault == FileFault::DiskFull) code = WindowsDiskFull;
  if (fault == FileFault::AccessDenied) code = WindowsAccessDenied;
  std::string text = SystemErrorText(code).value_or("system error " + std::to_string(code));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return SystemError{code, text};
}

}  // namespace brenwick::testing_support
