#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/charset_os.h"

namespace brenwick::charset_os {
namespace {

// How many character sets a thread keeps a descriptor open for: a message
// rarely names more than two, and a thread reads one message at a time, but
// a folder of spam from everywhere names a handful in turn (and a charset's
// table goes with its descriptor).
constexpr size_t CachedConverterCount = 8;

// Bytes converted per call of iconv; the output is appended after each.
constexpr size_t ChunkBytes = 1024;

// A character set's table (ByteTable) is built once a thread is to have
// converted this many bytes from it: building it costs some 257 calls of
// iconv, which a charset met once for a word or two would not repay.
constexpr size_t TableAfterBytes = 4096;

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

// Converts bytes with iconv, as AppendConverted promises.
void AppendByIconv(iconv_t converter, std::string_view bytes, size_t limit, std::string& out) {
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
}

// Speed device 31 (bench/SPEED_DEVICES.md): without it -v in mode 3 1.04-1.08x on one core.
// The conversion of a character set of one byte a character, without state
// (Windows-1252, ISO-8859-x, KOI8-R...), as the UTF-8 of each byte: what
// iconv makes of each byte alone, an invalid one giving the replacement.
// Built only when iconv's conversion of every byte alone gives one
// character or an invalid sequence, and the table then gives what iconv
// gives for all 256 bytes at once, in both orders: a multibyte or shifting
// charset leaves a byte incomplete, and one that holds a character back to
// compose it with the next (Windows-1258, TCVN) gives nothing for it.
class ByteTable {
 public:
  // The table of converter's charset, or null when it has none.
  static std::unique_ptr<ByteTable> Build(iconv_t converter) {
    auto table = std::make_unique<ByteTable>();
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
      const char in = static_cast<char>(byte);
      std::string one;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
      char* input = const_cast<char*>(&in);
      size_t inputLeft = 1;
      std::array<char, 2 * Utf8Max> utf8;
      char* output = utf8.data();
      size_t outputLeft = utf8.size();
      const size_t result = iconv(converter, &input, &inputLeft, &output, &outputLeft);
      const size_t produced = static_cast<size_t>(output - utf8.data());
      if (result == static_cast<size_t>(-1)) {
        if (errno != EILSEQ || produced != 0) return nullptr;
        one = ReplacementCharacter;
      } else {
        if (inputLeft != 0 || produced == 0 || produced > Utf8Max) return nullptr;
        one.assign(utf8.data(), produced);
      }
      std::memcpy(table->utf8_[static_cast<size_t>(byte)].data(), one.data(), one.size());
      table->length_[static_cast<size_t>(byte)] = static_cast<uint8_t>(one.size());
      all.push_back(in);
    }
    for (int order = 0; order < 2; ++order) {
      std::string byIconv;
      AppendByIconv(converter, all, all.size() * Utf8Max, byIconv);
      std::string byTable;
      table->Append(all, byTable);
      if (byIconv != byTable) return nullptr;
      std::reverse(all.begin(), all.end());
    }
    return table;
  }

  // The longest UTF-8 of one byte: a character of the Basic Multilingual
  // Plane or beyond.
  static constexpr size_t Utf8Max = 4;

  // The UTF-8 of bytes appended to out.
  void Append(std::string_view bytes, std::string& out) const {
    size_t size = 0;
    for (const char c : bytes) size += length_[static_cast<unsigned char>(c)];
    const size_t start = out.size();
    // Each byte's character is copied whole, as Utf8Max bytes: the room after
    // the text takes the last one's excess.
    out.resize(start + size + Utf8Max);
    char* at = out.data() + start;
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      std::memcpy(at, utf8_[byte].data(), Utf8Max);
      at += length_[byte];
    }
    out.resize(start + size);
  }

 private:
  std::array<std::array<char, Utf8Max>, 256> utf8_{};
  std::array<uint8_t, 256> length_{};
};

// The iconv descriptors of one thread, to UTF-8 from the character sets it
// met last, a failed open included (so an unknown label is not looked up
// again for every word). A descriptor holds conversion state, so it is never
// shared between threads; each thread has its own cache, which closes its
// descriptors when the thread ends.
class ConverterCache {
 public:
  struct Entry {
    std::string name;  // empty for a slot never used
    iconv_t converter = NoConverter;
    // The bytes converted so far, until the table is tried.
    size_t bytesConverted = 0;
    bool tableTried = false;
    std::unique_ptr<ByteTable> table;  // null until tried, and when none
  };

  ConverterCache() = default;
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;
  ~ConverterCache() {
    for (Entry& entry : entries_) CloseConverter(entry.converter);
  }

  // The entry of name; its converter is NoConverter when iconv has none.
  Entry& Find(const std::string& name) {
    for (Entry& entry : entries_) {
      if (entry.name == name) return entry;
    }
    // Replaced in turn: the oldest entry goes first.
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    CloseConverter(entry.converter);
    entry = Entry{};
    entry.name = name;
    entry.converter = OpenConverter(name);
    return entry;
  }

 private:
  std::array<Entry, CachedConverterCount> entries_;
  size_t next_ = 0;
};

thread_local ConverterCache converters;

}  // namespace

bool AppendConverted(const std::string& name, std::string_view bytes, size_t limit,
                     std::string& out) {
  ConverterCache::Entry& entry = converters.Find(name);
  if (entry.converter == NoConverter) return false;
  if (!entry.tableTried && entry.bytesConverted + bytes.size() >= TableAfterBytes) {
    entry.tableTried = true;
    entry.table = ByteTable::Build(entry.converter);
  }
  // A table gives at most Utf8Max bytes a byte; below that limit iconv cuts
  // the text where it reaches it.
  if (entry.table != nullptr && bytes.size() <= limit / ByteTable::Utf8Max) {
    entry.table->Append(bytes, out);
    return true;
  }
  if (!entry.tableTried) entry.bytesConverted += bytes.size();
  AppendByIconv(entry.converter, bytes, limit, out);
  return true;
}

}  // namespace brenwick::charset_os
