// Reading the administrator's mail: every message in every reading the
// candidates need, in the folders' order, the same on any number of threads.
#include "tune/labelled_mail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "classifier/calculation_modes.h"
#include "message/full/full_reading.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

// Whether two stores hold the same lists, token by token.
void ExpectSameLists(const TokenLists& a, const TokenLists& b, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t list = 0; list < a.size(); ++list) {
    ASSERT_EQ(a.Count(list), b.Count(list)) << what << " list " << list;
    for (size_t i = 0; i < a.Count(list); ++i) {
      const TokenLists::Stored x = a.At(list, i);
      const TokenLists::Stored y = b.At(list, i);
      EXPECT_TRUE(x.text == y.text && x.hash == y.hash && x.occurrences == y.occurrences)
          << what << " list " << list << " token " << i;
    }
  }
}

// Enough messages for several of the batches that reading threads take,
// each with words of its own, and links that lead nowhere among them: files
// that list as messages and cannot be read.
class LabelledMailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_.Folder() / "spam");
    fs::create_directories(scratch_.Folder() / "ham");
    Write("spam", 80, {5, 40});
    Write("ham", 50, {33});
  }

  void Write(const std::string& folder, int count, const std::vector<int>& gone) {
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%03d.eml", i);
      const fs::path path = scratch_.Folder() / folder / name;
      if (std::find(gone.begin(), gone.end(), i) != gone.end()) {
        std::error_code error;
        fs::create_symlink(scratch_.Folder() / "nowhere.eml", path, error);
        // Where no link can be made, the message is simply not there.
        if (!error) skipped_.push_back(Path(folder) + "/" + name);
        continue;
      }
      const std::string bytes = "From: " + folder + std::to_string(i % 7) +
                                "@example.com\nSubject: note " + std::to_string(i) +
                                "\nContent-Type: text/html\n\n<p>word" + std::to_string(i) +
                                " <b>shared</b> " + folder + " text</p>\n";
      WriteBytes(path, bytes);
      bytes_.push_back(bytes);
    }
  }

  std::string Path(const std::string& folder) const { return scratch_.Path(folder); }

  bool Read(const ReadingsNeeded& needs, int32_t jobs, LabelledMail& mail, StringSink& errors) {
    return ReadLabelledMail(files_, Path("spam").c_str(), Path("ham").c_str(), needs, jobs, mail,
                            errors);
  }

  ScratchFolder scratch_;
  SystemFileSystem files_;
  // The bytes of each readable message, spam then ham, and the paths of the
  // unreadable ones, in the folders' order.
  std::vector<std::string> bytes_;
  std::vector<std::string> skipped_;
};

TEST_F(LabelledMailTest, ThreadsReadTheSameMailInTheFoldersOrder) {
  ReadingsNeeded all;
  all.specified[0] = all.specified[1] = all.full[0] = all.full[1] = true;
  LabelledMail one;
  StringSink oneErrors;
  ASSERT_TRUE(Read(all, 1, one, oneErrors));
  ASSERT_EQ(one.items.size(), bytes_.size());
  EXPECT_EQ(one.spamCount, 78u);
  // One line for each message left out, in order; the reason is the
  // system's.
  std::vector<std::string> named;
  std::istringstream lines(oneErrors.Text());
  for (std::string line; std::getline(lines, line);)
    named.push_back(line.substr(0, line.find(" (")));
  std::vector<std::string> expected;
  for (const std::string& path : skipped_) expected.push_back("Message not read, skipped: " + path);
  EXPECT_EQ(named, expected);

  // Each list is its own message's: its reading in full as the text is.
  auto full = std::make_unique<FullReading>();
  for (const bool strip : {false, true}) {
    for (size_t i = 0; i < bytes_.size(); ++i) {
      ReadTextInFull(bytes_[i], strip, *full);
      ASSERT_EQ(one.tokenized[strip].full.Count(i), static_cast<size_t>(full->tokens.Count()));
      for (int32_t t = 0; t < full->tokens.Count(); ++t) {
        EXPECT_EQ(one.tokenized[strip].full.At(i, static_cast<size_t>(t)).text,
                  full->tokens.At(t).text)
            << "message " << i << ", HTML " << strip;
      }
    }
  }

  for (const int32_t jobs : {2, 5}) {
    LabelledMail many;
    StringSink manyErrors;
    ASSERT_TRUE(Read(all, jobs, many, manyErrors));
    EXPECT_EQ(manyErrors.Text(), oneErrors.Text()) << jobs << " threads";
    EXPECT_EQ(many.spamCount, one.spamCount);
    ASSERT_EQ(many.items.size(), one.items.size());
    for (size_t i = 0; i < one.items.size(); ++i) {
      EXPECT_EQ(many.items[i].path, one.items[i].path);
      EXPECT_EQ(many.items[i].spam, one.items[i].spam);
    }
    for (const bool strip : {false, true}) {
      ExpectSameLists(many.tokenized[strip].training, one.tokenized[strip].training, "training");
      ExpectSameLists(many.tokenized[strip].scoring, one.tokenized[strip].scoring, "scoring");
      ExpectSameLists(many.tokenized[strip].full, one.tokenized[strip].full, "full");
    }
  }
}

// Only what the candidates read is read: mode 3's candidates in full, the
// others the specified way, each under its own HTML setting.
TEST_F(LabelledMailTest, OnlyTheReadingsTheCandidatesNeedAreKept) {
  const std::vector<Candidate> candidates = {{3, 1, 0, 1, false}, {2, 1, 0, 0, false}};
  const ReadingsNeeded needs = ReadingsOf(candidates);
  const bool modeThreeInFull = ReadingOfMode(3) == MessageReading::Full;
  EXPECT_TRUE(needs.specified[0]);
  EXPECT_EQ(needs.specified[1], !modeThreeInFull);
  EXPECT_FALSE(needs.full[0]);
  EXPECT_EQ(needs.full[1], modeThreeInFull);

  LabelledMail mail;
  StringSink errors;
  ASSERT_TRUE(Read(needs, 3, mail, errors));
  const size_t messages = bytes_.size();
  EXPECT_EQ(mail.tokenized[0].training.size(), messages);
  EXPECT_EQ(mail.tokenized[0].scoring.size(), messages);
  EXPECT_EQ(mail.tokenized[0].full.size(), 0u);
  EXPECT_EQ(mail.tokenized[1].training.size(), modeThreeInFull ? 0u : messages);
  EXPECT_EQ(mail.tokenized[1].full.size(), modeThreeInFull ? messages : 0u);
}

}  // namespace
}  // namespace brenwick
