/*
 * Checks the text dictionary's reader, writer and line splitter against exact bytes, counts and
 * console text. The fixture's helpers write a file into a scratch folder, load or save through the
 * real file system and return what was printed, so a test compares a whole load at once and then
 * looks into the dictionary left behind. The splitter is also tested alone, by table and against a
 * field-by-field reading of random lines. Failures come from missing paths, a faulty file system
 * and a file size limit, and those tests check that a failed load keeps nothing and a failed save
 * leaves the old file.
 */
#include "storage/text_dictionary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dictionary/token_dictionary.h"
#include "message/message_reading.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "storage/count_text.h"
#include "test_support/dictionary_fixture.h"
#include "test_support/faulty_file_system.h"
#include "test_support/file_size_limit.h"
#include "test_support/manual_clock.h"
#include "test_support/scratch_folder.h"
#include "text/text_helpers.h"

namespace brenwick {
namespace {

using namespace std::string_literals;
using testing_support::ManualClock;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

// The two ends of the count range: 99999999999 in a file is expected to load as Max and
// -99999999999 as Min, not as a wrapped value.
constexpr int32_t Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Min = std::numeric_limits<int32_t>::min();

// One expected slot. Spam comes first, as in the file, so {"meeting", 2, 35} matches the line
// meeting TAB 2 TAB 35; Add below takes its counts the other way round.
struct Entry {
  std::string text;
  int32_t spamCount;
  int32_t hamCount;
};

// The full output of a load that read at least one line. Comparing against it exactly also shows
// that skipped lines and repeated tokens print nothing. The size counts loaded entries, without
// the header.
std::string StatusLines(int32_t size) {
  return "\nDictionary Load Status:\nTime Taken: 0 milliseconds\nDictionary Size: " +
         std::to_string(size) + " tokens\n\n";
}

// Tests go through Load and Save, which set the dictionary's path first because the storage
// functions take the path from the dictionary. Load also empties the dictionary, while Save writes
// whatever the test has put there.
class TextDictionaryTest : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so the dictionary is still there to be reset.
  void TearDown() override { ResetDictionary(*dictionary_); }

  TokenDictionary& dictionary() { return *dictionary_; }

  // Loads the file at path into the emptied dictionary; returns the console
  // text (the clock stands still: every time taken is 0).
  std::string Load(const std::string& path, int* result = nullptr) {
    // One sink takes the output of both SetDictionaryPath and the load, so an exact match on the
    // returned text also shows that setting the path printed nothing.
    StringSink out;
    // LoadTextDictionary expects an emptied dictionary. Without this, entries from an earlier load
    // in the same test would keep their slots and upset the slot numbers ExpectEntries checks.
    ResetDictionary(dictionary());
    SetDictionaryPath(dictionary(), path.c_str(), out);
    const int loaded = LoadTextDictionary(dictionary(), files_, clock_, out);
    if (result != nullptr) *result = loaded;
    return out.Text();
  }

  std::string LoadBytes(const std::string& bytes) {
    // The name is the same for each call, so a later call in one test replaces the file of the one
    // before.
    const std::string path = folder_.Path("dict.txt");
    WriteBytes(path, bytes);
    return Load(path);
  }

  int Save(const std::string& path, std::string* output = nullptr) {
    StringSink out;
    SetDictionaryPath(dictionary(), path.c_str(), out);
    const int saved = SaveTextDictionary(dictionary(), files_, out);
    if (output != nullptr) *output = out.Text();
    return saved;
  }

  void ExpectEntries(const std::vector<Entry>& entries) {
    // The assertion ends only this helper, not the calling test. It has to come before the loop,
    // which would otherwise compare slots that the load did not fill.
    ASSERT_EQ(dictionary().slotsUsed, static_cast<int32_t>(entries.size()));
    for (size_t slot = 0; slot < entries.size(); ++slot) {
      const TokenEntry& entry = dictionary().entries[slot];
      SCOPED_TRACE("slot " + std::to_string(slot));
      EXPECT_EQ(std::string(entry.text), entries[slot].text);
      EXPECT_EQ(entry.spamCount, entries[slot].spamCount);
      EXPECT_EQ(entry.hamCount, entries[slot].hamCount);
      EXPECT_EQ(entry.inUse, 1);
      // The index must lead back to the same slot. An entry stored properly but indexed wrongly
      // would pass the checks above and fail here.
      EXPECT_EQ(IndexFind(dictionary().indexRoot, entries[slot].text), static_cast<int32_t>(slot));
    }
  }

  // Adds an entry as a load would.
  void Add(const char* text, int32_t length, int32_t ham, int32_t spam) {
    // Ham comes before spam here, as AddLoadedEntry takes them, and the reverse of the file:
    // Add("viagra", 6, 0, 40) is saved as viagra TAB 40 TAB 0.
    StringSink out;
    AddLoadedEntry(dictionary(), text, length, ham, spam, out);
  }

  ScratchFolder folder_;
  ManualClock clock_;
  SystemFileSystem files_;
  std::unique_ptr<TokenDictionary> dictionary_ = testing_support::NewDictionary();
};

// One file and what a load must make of it. The bytes are a std::string because some cases hold
// NULs, which need the s suffix on the literal to survive. The entries stand in slot order, which
// is the order of their first lines in the file.
struct LoadCase {
  const char* what;
  std::string bytes;
  int32_t spamMessages, hamMessages;
  std::vector<Entry> entries;
};

// The longest token that loads and the shortest that does not: 63 bytes and a NUL fill a buffer of
// TokenBufferSize, 64 bytes leave no room for the NUL.
const std::string Token63(63, 'k');
const std::string Token64(64, 'k');

// clang-format off
const LoadCase LoadCases[] = {
    {"header only", "Token\t0\t0\r\n", 0, 0, {}},
    {"header without line end", "Token\t5\t6", 5, 6, {}},
    {"spam before ham",
     "Token\t120\t80\r\nviagra\t40\t0\r\nmeeting\t2\t35\r\n",
     120, 80, {{"viagra", 40, 0}, {"meeting", 2, 35}}},
    {"LF line ends, last line without any", "Token\t1\t2\nabc\t3\t4\nlast\t5\t6", 1, 2,
     {{"abc", 3, 4}, {"last", 5, 6}}},
    {"the first line of a token wins", "Token\t1\t1\r\ndup\t1\t2\r\ndup\t9\t9\r\n", 1, 1,
     {{"dup", 1, 2}}},
    {"63-byte token loads, 64-byte token does not",
     "Token\t1\t1\r\n" + Token63 + "\t1\t2\r\n" + Token64 + "\t3\t4\r\n", 1, 1,
     {{Token63, 1, 2}}},
    {"negative counts", "Token\t-5\t-6\r\nneg\t-1\t-2147483648\r\n", -5, -6, {{"neg", -1, Min}}},
    {"counts beyond 32 bits saturate",
     "Token\t99999999999\t-99999999999\r\nbig\t4294967297\t-4294967297\r\n", Max, Min,
     {{"big", Max, Min}}},
    {"one TAB: the last field serves twice", "Token\t3\r\nabc\t7\r\n", 3, 3, {{"abc", 7, 7}}},
    {"header without TAB reads as 0", "garbage\r\nabc\t1\t2\r\n", 0, 0, {{"abc", 1, 2}}},
    {"lines without TAB and empty tokens are skipped",
     "Token\t1\t1\r\nnotab\r\n\r\n\t5\t5\r\nabc\t1\t2\r\n", 1, 1, {{"abc", 1, 2}}},
    {"count text that is not a number is 0", "Token\tx\ty\r\nabc\t1x\t-\r\n", 0, 0,
     {{"abc", 1, 0}}},
    {"a NUL ends the text of a line", "Token\t1\t1\nab\0c\t1\t2\nxy\t3\0\t9\t4\n"s, 1, 1,
     {{"xy", 3, 3}}},
    {"a 10,000-byte token is skipped",
     "Token\t1\t1\r\n" + std::string(10000, 'x') + "\t1\t2\r\nok\t1\t2\r\n", 1, 1,
     {{"ok", 1, 2}}},
    {"a long line is read in 1023-byte pieces",
     "Token\t1\t1\r\n" + std::string(1023, 'y') + "tail\t4\t5\r\n", 1, 1, {{"tail", 4, 5}}},
    {"a CR stays unless it ends the line", "Token\t1\t1\r\na\rb\t1\t2\r\nc\t3\t4\r\r\n", 1, 1,
     {{"a\rb", 1, 2}, {"c", 3, 4}}},
    {"Ctrl-Z is an ordinary byte", "Token\t1\t1\r\nz\x1Az\t1\t2\r\n\x1A\t3\t4\r\n", 1, 1,
     {{"z\x1Az", 1, 2}, {"\x1A", 3, 4}}},
    {"the token Z", "Token\t1\t1\r\nZ\t5\t6\r\n", 1, 1, {{"Z", 5, 6}}},
    {"binary garbage", "\xff\xfe\t\x80\x01\t\x7f\r\n\0\0\t\xc3\n\x01\t\t\t\n"s, 0, 0,
     {{"\x01", 0, 0}}},
};
// clang-format on

TEST_F(TextDictionaryTest, LoadsHandMadeAndDamagedFiles) {
  // Two cases rest on the 1023-byte pieces. In the tail case the first piece is 1023 times y with
  // no TAB and is skipped, and the next piece starts at tail and is an entry. The 10,000-byte
  // token gives nine pieces without TAB, 9207 bytes, and then 793 bytes followed by the counts;
  // that token is still too long, so its line is skipped too.
  for (const LoadCase& c : LoadCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadBytes(c.bytes), StatusLines(static_cast<int32_t>(c.entries.size())));
    EXPECT_EQ(dictionary().spamMessages, c.spamMessages);
    EXPECT_EQ(dictionary().hamMessages, c.hamMessages);
    ExpectEntries(c.entries);
  }
}

// The member entry is the expected return value, which depends on a TAB alone: a line whose token
// is empty or too long still returns true with its counts, and it is the reader that skips it.
struct SplitCase {
  std::string line;  // as the reader stores it: may hold a NUL, ends with at most one LF
  bool entry;
  std::string token;
  int32_t spamCount, hamCount;
};

// clang-format off
const SplitCase SplitCases[] = {
    {"abc\t1\t2\r\n",        true,  "abc", 1, 2},
    {"abc\t1\t2\n",           true,  "abc", 1, 2},
    {"abc\t1\t2",             true,  "abc", 1, 2},
    {"abc\t1\t2\r",           true,  "abc", 1, 2},   // a CR without LF is part of the field
    {"abc\t123456789\t0\r\n", true,  "abc", 123456789, 0},
    {"abc\t1234567890\t05\r\n", true, "abc", 1234567890, 5},
    {"abc\t99999999999\t1\r\n", true, "abc", Max, 1},
    {"notab\r\n",            false, "",    0, 0},
    {"",                     false, "",    0, 0},
    {"\r\n",                 false, "",    0, 0},
    {"abc\t7\r\n",            true,  "abc", 7, 7},   // one TAB: field 2 serves twice
    {"abc\t\r\n",             true,  "abc", 0, 0},
    {"abc\t1\t2\t3\t4\r\n",    true,  "abc", 1, 2},   // fields after the third are ignored
    {"\t5\t6\r\n",             true,  "",    5, 6},   // empty token
    {"abc\t\t 9\r\n",          true,  "abc", 0, 9},   // an empty field is not the next one
    {"abc\t 3\t\x0B-4\r\n",     true,  "abc", 3, -4},
    {"a\rb\t1\t2\r\r\n",       true,  "a\rb", 1, 2},  // only the CR before the final LF goes
    {"abc\t1\t2\n\n",          true,  "abc", 1, 2},   // one LF goes
    {"ab\0c\t1\t2\r\n"s,       false, "",    0, 0},   // the text ends at a NUL
    {"xy\t3\0\t9\t4\n"s,        true,  "xy",  3, 3},
    {"xy\t3\t4\r\0\n"s,         true,  "xy",  3, 4},   // the LF is past the end
    {std::string(63, 'k') + "\t1\t2\r\n",  true, std::string(63, 'k'), 1, 2},
    {std::string(64, 'k') + "\t1\t2\r\n",  true, "", 1, 2},     // the token does not fit
    {"abc\t" + std::string(1023, '1') + "\t2\r\n", true, "abc", Max, 2},
    {"abc\t" + std::string(1024, '1') + "\t2\r\n", true, "abc", 0, 2},  // does not fit: 0
    {"abc\t1\t" + std::string(1024, '2') + "\r\n", true, "abc", 1, 0},
    {"abc\t" + std::string(1024, '5') + "\r\n",     true, "abc", 0, 0},
};
// clang-format on

TEST(SplitDictionaryLine, SplitsAtTabsAsTheDictionaryReaderReadsLines) {
  for (const SplitCase& c : SplitCases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    // Starts with values no case expects together, so a line without TAB passes only if the split
    // clears all three fields itself.
    DictionaryLine fields{"stale", 8, 9};
    // The split writes NULs into its line, so it gets a copy and the table stays as it is. The
    // string's own terminating NUL ends the text, which also covers the empty line.
    std::string line = c.line;
    EXPECT_EQ(SplitDictionaryLine(line.data(), fields), c.entry);
    EXPECT_EQ(fields.token, c.token);
    EXPECT_EQ(fields.spamCount, c.spamCount);
    EXPECT_EQ(fields.hamCount, c.hamCount);
  }
}

// Random lines split as the reader has always split them: the line end
// dropped, then GetField for each field into the fixed buffers.
TEST(SplitDictionaryLine, AgreesWithFieldByFieldReading) {
  // TAB stands twice to make lines with several fields more frequent. The long pieces reach the
  // buffer limits: two runs of 40 k make an 80-byte token, too long for 63, and 1030 digits are
  // too long for a count field, which then reads as 0.
  const std::string pieces[] = {"ab",
                                "\t",
                                "\t",
                                "\r",
                                "\n",
                                "\r\n",
                                "\0"s,
                                "12",
                                "-7",
                                " +5",
                                "99999999999",
                                "123456789",
                                "1234567890",
                                "007",
                                "\x0B",
                                "\xFF",
                                std::string(40, 'k'),
                                std::string(1030, '3')};
  // A fixed seed gives the same lines on each run, and taking remainders instead of using a
  // library distribution keeps them the same across standard libraries, so a failure can be
  // repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    // Draws 0 to 6 pieces; 0 gives the empty line.
    for (int n = static_cast<int>(random() % 7); n > 0; --n) {
      line += pieces[random() % std::size(pieces)];
    }
    SCOPED_TRACE(testing::PrintToString(line));
    // Building from c_str() cuts the text at its first NUL, as the split must. This copy has to be
    // made before the split below overwrites bytes of line.
    std::string text = line.c_str();
    // The line end is looked for after the cut at the NUL, so an LF behind a NUL does not count,
    // and a CR goes only when an LF followed it: 4 CR CR LF keeps one CR.
    if (!text.empty() && text.back() == '\n') {
      text.pop_back();
      if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    // The buffers have the sizes that set the limits of the split, and start empty so that a field
    // left unwritten compares as empty or 0.
    char token[TokenBufferSize] = "";
    char spam[CountTextSize] = "";
    char ham[CountTextSize] = "";
    GetField(text.c_str(), "\t", 1, token, static_cast<int32_t>(sizeof token));
    GetField(text.c_str(), "\t", 2, spam, static_cast<int32_t>(sizeof spam));
    // For a line with one TAB this must yield the second field again, since the split uses that
    // field for both counts.
    GetField(text.c_str(), "\t", 3, ham, static_cast<int32_t>(sizeof ham));
    const bool entry = text.find('\t') != std::string::npos;

    DictionaryLine fields;
    // The split comes last because it changes line; the expected values above come from the
    // separate copy in text.
    ASSERT_EQ(SplitDictionaryLine(line.data(), fields), entry);
    // Without a TAB there are no counts to compare, and the split leaves its fields empty whatever
    // text the line holds.
    if (!entry) continue;
    ASSERT_EQ(fields.token, std::string_view(token));
    ASSERT_EQ(fields.spamCount, CountFromText(spam));
    ASSERT_EQ(fields.hamCount, CountFromText(ham));
  }
}

TEST_F(TextDictionaryTest, AnEmptyFileIsAnEmptyDictionary) {
  // A leftover count that would show if neither the reset nor the load of an empty file brought it
  // back to 0.
  dictionary().spamMessages = 3;
  EXPECT_EQ(LoadBytes(""), "\nEmpty dictionary loaded\n");
  EXPECT_EQ(dictionary().spamMessages, 0);
  EXPECT_EQ(dictionary().hamMessages, 0);
  EXPECT_EQ(dictionary().slotsUsed, 0);
}

TEST_F(TextDictionaryTest, AFileThatCannotBeOpenedFailsTheLoad) {
  // Neither of the load's two results, so the 0 checked below must have come from the load.
  int result = -1;
  EXPECT_EQ(Load(folder_.Path("absent.txt"), &result), "\nLoading Dictionary Failed.\n");
  EXPECT_EQ(result, 0);
  // A folder exists but is no readable file; it must be reported like a missing one, with the
  // short message that gives no reason.
  EXPECT_EQ(Load(folder_.Folder().string(), &result), "\nLoading Dictionary Failed.\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dictionary().slotsUsed, 0);
}

#ifdef __linux__
// A file that opens but cannot be read (reading address 0 of the process's
// memory fails with EIO): the load fails as a whole and keeps nothing.
TEST_F(TextDictionaryTest, AReadErrorFailsTheLoad) {
  int result = -1;
  // Here the open succeeds, so the message is the longer one, with the path and the system's
  // reason, unlike that for a file that cannot be opened.
  EXPECT_EQ(Load("/proc/self/mem", &result),
            "\nLoading Dictionary Failed: cannot read \"/proc/self/mem\" (Input/output error)\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dictionary().slotsUsed, 0);
}
#endif

// A read that fails after the first lines: the load fails as a whole, names
// the reason and keeps nothing of what it read.
TEST_F(TextDictionaryTest, AReadErrorMidwayFailsTheLoad) {
  std::string bytes = "Token\t1\t1\r\n";
  // These lines make about 309,000 bytes, enough that the reader is not done after two reads and
  // has to ask for the one that fails.
  for (int line = 0; line < 20000; ++line) bytes += "token" + std::to_string(line) + "\t1\t2\r\n";
  const std::string path = folder_.Path("dict.txt");
  WriteBytes(path, bytes);
  // Call 1 opens; reads 2 and 3 succeed; read 4 fails.
  testing_support::FaultyFileSystem faulty(files_, testing_support::FileFault::IoError, 4);
  StringSink out;
  // The steps of Load are written out because Load uses the fixture's real file system, and this
  // load must go through the faulty one.
  ResetDictionary(dictionary());
  SetDictionaryPath(dictionary(), path.c_str(), out);
  EXPECT_EQ(LoadTextDictionary(dictionary(), faulty, clock_, out), 0);
  EXPECT_EQ(out.Text(), "\nLoading Dictionary Failed: cannot read \"" + path + "\" (" +
                            testing_support::FaultError(testing_support::FileFault::IoError).text +
                            ")\n");
  // The two good reads had already supplied complete lines, so an empty dictionary here means that
  // their entries were dropped again.
  EXPECT_EQ(dictionary().slotsUsed, 0);
}

// A round trip with a gap in the slots and counts at both ends of the 32-bit range, including the
// most negative one, which has no positive counterpart.
TEST_F(TextDictionaryTest, SavesLiveEntriesInSlotOrderAndLoadsThemBack) {
  dictionary().spamMessages = 120;
  dictionary().hamMessages = 80;
  Add("viagra", 6, 0, 40);
  Add("purged", 6, 1, 0);
  Add("meeting", 7, 35, 2);
  Add("minus", 5, Min, -7);
  Add("Z", 1, 0, Max);
  // Takes slot 1 out of use while slotsUsed stays at 5. The save must step over it, and after
  // loading the later entries move down by one: meeting goes from slot 2 to slot 1.
  dictionary().entries[1].inUse = 0;
  const std::string path = folder_.Path("dict.txt");
  std::string output;
  EXPECT_EQ(Save(path, &output), 1);
  EXPECT_EQ(output, "");
  const std::string expected =
      "Token\t120\t80\r\nviagra\t40\t0\r\nmeeting\t2\t35\r\nminus\t-7\t-2147483648\r\n"
      "Z\t2147483647\t0\r\n";
  EXPECT_EQ(ReadBytes(path), expected);

  EXPECT_EQ(Load(path), StatusLines(4));
  EXPECT_EQ(dictionary().spamMessages, 120);
  EXPECT_EQ(dictionary().hamMessages, 80);
  ExpectEntries({{"viagra", 40, 0}, {"meeting", 2, 35}, {"minus", -7, Min}, {"Z", Max, 0}});
  // Saving what was just loaded must give the same bytes: the gap is gone, and order, counts and
  // header are unchanged.
  EXPECT_EQ(Save(path), 1);
  EXPECT_EQ(ReadBytes(path), expected);
}

// The header's first field names the reading; only the exact name of the
// full one gives it, and the counts are read as before either way.
TEST_F(TextDictionaryTest, TheHeadersFirstFieldGivesTheReading) {
  // A file and the reading and message counts its first line must give. The reading needs an exact
  // first field ended by a TAB, so an added space, a different case or an extra digit falls back
  // to the specified one. The counts are judged apart from that: in Token TAB mode-3 TAB 7 the
  // second field is no number, which gives 0 spam and 7 ham.
  struct Case {
    std::string bytes;
    MessageReading reading;
    int32_t spamMessages, hamMessages;
  };
  // clang-format off
  const Case cases[] = {
      {"Token\t12\t7\r\nabc\t1\t2\r\n",           MessageReading::Specified, 12, 7},
      {"Token mode-3\t12\t7\r\nabc\t1\t2\r\n",    MessageReading::Full,      12, 7},
      {"Token mode-3\t12\t7\nabc\t1\t2\n",        MessageReading::Full,      12, 7},
      {"Token mode-3\t9\r\nabc\t1\t2\r\n",        MessageReading::Full,      9, 9},
      {"Token mode-3\t12\t7",                     MessageReading::Full,      12, 7},
      {"Token mode-3 \t12\t7\r\nabc\t1\t2\r\n",   MessageReading::Specified, 12, 7},
      {" Token mode-3\t12\t7\r\nabc\t1\t2\r\n",   MessageReading::Specified, 12, 7},
      {"token mode-3\t12\t7\r\nabc\t1\t2\r\n",    MessageReading::Specified, 12, 7},
      {"Token mode-30\t12\t7\r\nabc\t1\t2\r\n",   MessageReading::Specified, 12, 7},
      {"Token mode-\t12\t7\r\nabc\t1\t2\r\n",     MessageReading::Specified, 12, 7},
      {"Token\tmode-3\t7\r\nabc\t1\t2\r\n",       MessageReading::Specified, 0, 7},
      {"Token mode-3\r\nabc\t1\t2\r\n",           MessageReading::Specified, 0, 0},  // no TAB
      {"Token mode-3\0\t12\t7\r\nabc\t1\t2\r\n"s, MessageReading::Specified, 0, 0},
      {"\xff\xfe garbage\t12\t7\r\nabc\t1\t2\r\n", MessageReading::Specified, 12, 7},
      {"abc\t1\t2\r\nToken mode-3\t12\t7\r\n",    MessageReading::Specified, 1, 2},  // not the header
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    LoadBytes(c.bytes);
    EXPECT_EQ(dictionary().reading, c.reading);
    EXPECT_EQ(dictionary().spamMessages, c.spamMessages);
    EXPECT_EQ(dictionary().hamMessages, c.hamMessages);
  }
  // An empty file has no header to name a reading, so the full one set here must not outlast the
  // load.
  dictionary().reading = MessageReading::Full;
  EXPECT_EQ(LoadBytes(""), "\nEmpty dictionary loaded\n");
  EXPECT_EQ(dictionary().reading, MessageReading::Specified);
}

// Each reading is saved as its header name and comes back from it; the
// specified one's file is the bytes it has always been.
TEST_F(TextDictionaryTest, TheReadingSurvivesASaveAndALoad) {
  struct Case {
    MessageReading reading;
    std::string header;
  };
  const Case cases[] = {
      {MessageReading::Specified, "Token"},
      {MessageReading::Full, "Token mode-3"},
  };
  const std::string path = folder_.Path("dict.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    // Clears the entries of the round before, which would otherwise be saved along with this
    // one's. It has to come before the reading, counts and entries are set.
    ResetDictionary(dictionary());
    dictionary().reading = c.reading;
    dictionary().spamMessages = 120;
    dictionary().hamMessages = 80;
    Add("viagra", 6, 0, 40);
    Add("meeting", 7, 35, 2);
    // Stops the test on failure, since the later checks would read no file or the one left by the
    // round before.
    ASSERT_EQ(Save(path), 1);
    const std::string expected = c.header + "\t120\t80\r\nviagra\t40\t0\r\nmeeting\t2\t35\r\n";
    EXPECT_EQ(ReadBytes(path), expected);

    EXPECT_EQ(Load(path), StatusLines(2));
    EXPECT_EQ(dictionary().reading, c.reading);
    EXPECT_EQ(dictionary().spamMessages, 120);
    EXPECT_EQ(dictionary().hamMessages, 80);
    ExpectEntries({{"viagra", 40, 0}, {"meeting", 2, 35}});
    EXPECT_EQ(Save(path), 1);
    EXPECT_EQ(ReadBytes(path), expected);
  }
}

TEST_F(TextDictionaryTest, AnEmptyDictionarySavesAsTheHeaderAlone) {
  const std::string path = folder_.Path("dict.txt");
  // An older and longer file at the same path: any of its bytes left behind after the header would
  // show in the comparison.
  WriteBytes(path, "Token\t1\t1\r\nold\t5\t5\r\n");
  EXPECT_EQ(Save(path), 1);
  EXPECT_EQ(ReadBytes(path), "Token\t0\t0\r\n");
}

TEST_F(TextDictionaryTest, KeepsTheFirst200000TokensOfALargerFile) {
  std::string bytes = "Token\t7\t9\r\n";
  char line[32];
  for (int i = 0; i < 300000; ++i) {
    // The inner call runs before append starts, so line is already filled when append copies it,
    // and its result is the length to copy. The longest line, for w299999, has 13 bytes and a NUL
    // and fits the 32.
    bytes.append(line, static_cast<size_t>(std::snprintf(line, sizeof line, "w%d\t1\t2\r\n", i)));
  }
  // The notice is expected once although 100,000 lines are left out, and it comes before the
  // status lines, whose size is the capacity.
  EXPECT_EQ(LoadBytes(bytes),
            "\nDictionary full: only the first 200000 tokens are loaded; the rest are left out.\n" +
                StatusLines(DictionaryCapacity));
  EXPECT_EQ(dictionary().slotsUsed, DictionaryCapacity);
  EXPECT_STREQ(dictionary().entries[DictionaryCapacity - 1].text, "w199999");
  EXPECT_EQ(IndexFind(dictionary().indexRoot, "w199999"), DictionaryCapacity - 1);
  // The index gives -1 for a token it does not hold, so the first token past the capacity must not
  // have been indexed either.
  EXPECT_EQ(IndexFind(dictionary().indexRoot, "w200000"), -1);
}

// A save that cannot be completed says so in one line naming the path, and
// the file that was there stays whole.
TEST_F(TextDictionaryTest, AFailedSaveIsReportedAndLeavesTheOldFile) {
  Add("token", 5, 1, 2);
  std::string output;
  const std::string missing = folder_.Path("absent/dict.txt");
  EXPECT_EQ(Save(missing, &output), 0);
  EXPECT_EQ(output, "Saving Dictionary Failed: cannot write \"" + missing +
                        "\" (No such file or directory)\n");

  const std::string folderPath = folder_.Path("folder");
  // The folder inside makes the target a folder that is not empty, which a file cannot simply
  // replace.
  std::filesystem::create_directories(folderPath + "/inner");
  EXPECT_EQ(Save(folderPath, &output), 0);
  // Searching backwards from position 0 tests for a prefix. The reason after the bracket is left
  // open, since it depends on which step the system refuses.
  EXPECT_EQ(output.rfind("Saving Dictionary Failed: cannot write \"" + folderPath + "\" (", 0), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(folderPath + "/inner"));
}

// A disk that fills up while the file is written (here: a file size limit).
TEST_F(TextDictionaryTest, AFullDiskLeavesTheOldFileWhole) {
  const std::string path = folder_.Path("dict.txt");
  const std::string old = "Token\t1\t1\r\nold\t5\t5\r\n";
  WriteBytes(path, old);
  char text[16];
  for (int i = 0; i < 20000; ++i) {
    // The text is formatted while the arguments are evaluated, so it is complete when Add runs.
    // The entries come to about 309,000 bytes as a file, far beyond the limit of 4096 set below.
    Add(text, std::snprintf(text, sizeof text, "token%d", i), 3, 4);
  }
  std::string output;
  // Declared outside the block, like output, so that the result can be checked after the limit
  // object is gone.
  int saved = 0;
  {
    const testing_support::FileSizeLimit limit(4096);
    if (!limit.InForce()) GTEST_SKIP() << "this system sets no limit on a file's size";
    saved = Save(path, &output);
  }

  EXPECT_EQ(saved, 0);
  EXPECT_EQ(output, "Saving Dictionary Failed: cannot write \"" + path + "\" (File too large)\n");
  EXPECT_EQ(ReadBytes(path), old);
  // Counts what is in the folder: only the old dict.txt may be left, so a partly written temporary
  // file would make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Folder()), {}), 1);
}

}  // namespace
}  // namespace brenwick
