#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <string>

#include "platform/charset_os.h"

namespace brenwick::charset_os {
namespace {

// How many character sets a thread keeps a descriptor open for: a message
// rarely names more than two, and a thread reads one message at a time.
constexpr size_t CachedConverterCount = 4;

// Bytes converted per call of iconv; the output is appended after each.
constexpr size_t ChunkBytes = 1024;

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);

// Held while a descriptor is opened or closed. glibc loads and unloads the
// modules behind descriptors under locks of its own, which ThreadSanitizer
// does not see; under this one it sees that order too. Opening is rare (once
// a charset a thread), so the threads never wait on it in earnest.
std::mutex openingMutex;

iconv_t OpenConverter(const std::string& name) {
  const std::lock_guard<std::mutex> lock(openingMutex);
  return iconv_open("UTF-8", name.c_str());
}

void CloseConverter(iconv_t converter) {
  if (converter == NoConverter) return;
  const std::lock_guard<std::mutex> lock(openingMutex);
  iconv_close(converter);
}

// The iconv descriptors of one thread, to UTF-8 from the character sets it
// met last, a failed open included (so an unknown label is not looked up
// again for every word). A descriptor holds conversion state, so it is never
// shared between threads; each thread has its own cache, which closes its
// descriptors when the thread ends.
class ConverterCache {
 public:
  ConverterCache() = default;
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;
  ~ConverterCache() {
    for (Entry& entry : entries_) CloseConverter(entry.converter);
  }

  // The descriptor from name to UTF-8, or NoConverter when iconv has none.
  iconv_t Find(const std::string& name) {
    for (Entry& entry : entries_) {
      if (entry.name == name) return entry.converter;
    }
    // Replaced in turn: the oldest entry goes first.
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    CloseConverter(entry.converter);
    entry.name = name;
    entry.converter = OpenConverter(name);
    return entry.converter;
  }

 private:
  struct Entry {
    std::string name;  // empty for a slot never used
    iconv_t converter = NoConverter;
  };
  std::array<Entry, CachedConverterCount> entries_;
  size_t next_ = 0;
};

thread_local ConverterCache converters;

}  // namespace

bool AppendConverted(const std::string& name, std::string_view bytes, size_t limit,
                     std::string& out) {
  const iconv_t converter = converters.Find(name);
  if (converter == NoConverter) return false;
  // Back to the initial shift state: an earlier conversion (of ISO-2022-JP,
  // say) may have ended in another.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);

  // iconv's signature takes char**; it only reads the input.
  char* input = const_cast<char*>(bytes.data());
  size_t inputLeft = bytes.size();
  size_t room = limit;
  std::array<char, ChunkBytes> chunk;
  while (inputLeft > 0) {
    char* output = chunk.data();
    size_t outputLeft = std::min(chunk.size(), room);
    const size_t result = iconv(converter, &input, &inputLeft, &output, &outputLeft);
    const int error = errno;
    const size_t produced = static_cast<size_t>(output - chunk.data());
    out.append(chunk.data(), produced);
    room -= produced;
    if (result != static_cast<size_t>(-1)) break;  // all converted
    if (error == E2BIG) {
      // Out of chunk: go on. Out of room: the limit is reached.
      if (produced == 0) break;
      continue;
    }
    if (room < ReplacementCharacter.size()) break;
    out.append(ReplacementCharacter);
    room -= ReplacementCharacter.size();
    // EILSEQ: skip the byte that starts the invalid sequence. EINVAL: a
    // sequence cut off by the end of the input, so nothing is left to read.
    if (error != EILSEQ) break;
    ++input;
    --inputLeft;
  }
  return true;
}

}  // namespace brenwick::charset_os
