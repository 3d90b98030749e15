#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/error_text.h"
#include "platform/file_replacement_os.h"

namespace brenwick::replacement {
namespace {

// A Windows call's failure: its code and the system's text for it.
SystemError LastSystemError() {
  const DWORD code = GetLastError();
  std::string text = SystemErrorText(static_cast<int32_t>(code)).value_or("");
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) text = "error " + std::to_string(code);
  return SystemError{static_cast<int32_t>(code), text};
}

}  // namespace

// The C runtime keeps the system's code of its last failed call in _doserrno
// (0 when no system call failed); the text stays the runtime's, as on every
// platform.
SystemError LastRuntimeError() {
  const int32_t code = _doserrno != 0 ? static_cast<int32_t>(_doserrno) : ERROR_GEN_FAILURE;
  return SystemError{code, std::strerror(errno)};
}

// Our own checks name no system call: ERROR_GEN_FAILURE carries the text.
SystemError ErrnoError(int number) { return SystemError{ERROR_GEN_FAILURE, std::strerror(number)}; }

std::string ResolveDestination(const char* path) { return path; }

std::FILE* CreateNew(const std::string& path, bool& exists, SystemError& error) {
  const int descriptor =
      _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) {
    exists = errno == EEXIST;
    error = LastRuntimeError();
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, "wb");
  if (file == nullptr) {
    error = LastRuntimeError();
    _close(descriptor);
    _unlink(path.c_str());
  }
  return file;
}

// Windows keeps no permission bits that a new file would need to copy.
void CopyPermissions(const std::string&, std::FILE*) {}

bool FlushToDisk(std::FILE* file, SystemError& error) {
  // _commit is FlushFileBuffers on the file's handle.
  if (std::fflush(file) != 0 || _commit(_fileno(file)) != 0) {
    error = LastRuntimeError();
    return false;
  }
  return true;
}

bool RenameOver(const std::string& from, const std::string& to, SystemError& error) {
  if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = LastSystemError();
    return false;
  }
  return true;
}

unsigned long ProcessNumber() { return static_cast<unsigned long>(_getpid()); }

}  // namespace brenwick::replacement
