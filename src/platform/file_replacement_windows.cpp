#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/file_replacement_os.h"

namespace brenwick::replacement {
namespace {

std::string LastErrorText() {
  const DWORD code = GetLastError();
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string result(text, length);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                             result.back() == ' ' || result.back() == '.')) {
    result.pop_back();
  }
  if (result.empty()) result = "error " + std::to_string(code);
  return result;
}

}  // namespace

std::string ResolveDestination(const char* path) { return path; }

std::FILE* CreateNew(const std::string& path, bool& exists, std::string& error) {
  const int descriptor =
      _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) {
    exists = errno == EEXIST;
    error = std::strerror(errno);
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    _close(descriptor);
    _unlink(path.c_str());
  }
  return file;
}

// Windows keeps no permission bits that a new file would need to copy.
void CopyPermissions(const std::string&, std::FILE*) {}

bool FlushToDisk(std::FILE* file, std::string& error) {
  // _commit is FlushFileBuffers on the file's handle.
  if (std::fflush(file) != 0 || _commit(_fileno(file)) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool RenameOver(const std::string& from, const std::string& to, std::string& error) {
  if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = LastErrorText();
    return false;
  }
  return true;
}

unsigned long ProcessNumber() { return static_cast<unsigned long>(_getpid()); }

}  // namespace brenwick::replacement
