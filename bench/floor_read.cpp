// The floor of a whole run: opens every file of the given folders once and
// reads it to its end with POSIX read, doing nothing with the bytes. A run of
// brenwick over the same folders cannot be faster than this, so the benchmark
// script reports brenwick's time as a multiple of it.
//
//   floor_read FOLDER...     prints "files bytes" once at the end
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr size_t ReadBufferSize = 64 * 1024;

struct Totals {
  int64_t files = 0;
  int64_t bytes = 0;
};

void ReadFile(const std::string& path, Totals& totals) {
  const int descriptor = open(path.c_str(), O_RDONLY);
  if (descriptor < 0) return;
  static char buffer[ReadBufferSize];
  ssize_t got = 0;
  while ((got = read(descriptor, buffer, sizeof buffer)) > 0) totals.bytes += got;
  close(descriptor);
  ++totals.files;
}

void ReadFolder(const std::string& folder, Totals& totals) {
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return;
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    ReadFile(folder + "/" + entry->d_name, totals);
  }
  closedir(directory);
}

}  // namespace

int main(int argc, char** argv) {
  Totals totals;
  for (int index = 1; index < argc; ++index) ReadFolder(argv[index], totals);
  std::printf("%lld %lld\n", static_cast<long long>(totals.files),
              static_cast<long long>(totals.bytes));
  return 0;
}
