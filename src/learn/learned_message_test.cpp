/*
 * Checks LearnMessage against the real training path, and the token blob against bytes put
 * together by hand. The first tests run a message both through LearnMessage and through the walk's
 * own reader and AddTrainedMessage, then compare tokens, order and counts. The identity test
 * hashes the specified reading's text itself, so it pins what goes into the hash. The blob tests
 * turn lists into bytes and back, then feed the decoder damaged bytes and expect a refusal and an
 * empty list. One message built in code, with more words than a token list holds, serves both
 * halves.
 */
#include "learn/learned_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/token_dictionary.h"
#include "message/message_reader.h"
#include "message/parsed_message.h"
#include "message/tokenizer.h"
#include "operations/dictionary_reading.h"
#include "operations/message_read_ahead.h"
#include "operations/operation_context.h"
#include "operations/training.h"
#include "platform/file_system.h"
#include "settings/filter_settings.h"
#include "test_support/dictionary_fixture.h"
#include "test_support/scratch_folder.h"
#include "text/line_reader.h"
#include "text/sha256.h"

namespace brenwick {
namespace {

using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

const std::string Fixtures = BRENWICK_E2E_FIXTURES;
const std::string MessageTestdata = BRENWICK_MESSAGE_TESTDATA;

// Sets the two fields these tests vary and leaves the others at their defaults.
FilterSettings SettingsOf(int32_t calculationMode, int32_t processHtml) {
  FilterSettings settings;
  settings.calculationMode = calculationMode;
  settings.processHtml = processHtml;
  return settings;
}

// A message with more distinct words than a token list holds, words that
// occur more than once and a tab (a separator for the training tokenizer
// only), all within the part of the text the tokenizer scans.
std::string CrowdedMessage() {
  // The three subject words become tokens 0 to 2, so the body's words start at token 3;
  // NeverJoinsTheFirstTwoWordsAndCountsRepeats relies on that index.
  std::string message = "Subject: tabbed\tsubject words\n\n";
  for (int i = 0; i < 450; ++i) {
    const std::string number = std::to_string(i);
    // Padded to three digits so that the words have one length: 7 gives word007 and 449 gives
    // word449, 8 bytes with the space. The 450 words and 60 repeats make 510 times 8, or 4080
    // bytes of body before the closing line end.
    const std::string word = "word" + std::string(3 - number.size(), '0') + number + " ";
    message += word;
    // word000 to word059 come twice in a row, so a repeat has to raise a count instead of taking
    // another place in the list.
    if (i < 60) message += word;
  }
  return message + "\n";
}

// What a training walk adds to an empty dictionary for the message at path
// when it is not the walk's first: read and tokenized as the walk's reader
// does it, then counted in tokenClass.
void TrainAfterTheFirst(testing_support::DictionaryFixture& trained, const std::string& path,
                        int32_t tokenClass) {
  // Starting from the settled grouping stands in for a first message, so the dictionary ends up
  // with the tokens of this one message alone.
  TokenDictionary& dictionary = trained.dictionary();
  dictionary.grouping = SettledGrouping;
  dictionary.addMode = tokenClass;
  SystemFileSystem files;
  MessageReadAhead reads({{path, tokenClass}}, trained.settings.processHtml == 1,
                         Tokenizer::Training, RunReading(trained.settings), files, ReadAhead::Off);
  ReadSlot& slot = reads.Next(dictionary.grouping);
  // ASSERT_TRUE returns from the function it stands in, which is why this helper returns void.
  // After a failed read the calling test goes on, and its check of slotsUsed meets a dictionary to
  // which nothing was added.
  ASSERT_TRUE(slot.read) << path;
  AddTrainedMessage(dictionary, slot.message, trained.context());
}

// The 11 messages, two modes, two HTML settings and two classes give 88 comparisons with what
// training itself stores.
TEST(LearnMessage, GivesWhatTrainingAddsForAMessageAfterTheWalksFirst) {
  ScratchFolder scratch;
  const std::string crowded = scratch.Path("crowded.eml");
  WriteBytes(crowded, CrowdedMessage());
  const std::vector<std::string> paths = {
      MessageTestdata + "/alternative.eml",
      MessageTestdata + "/cheap_pills_crlf.eml",
      MessageTestdata + "/continuation_boundary.eml",
      MessageTestdata + "/mixed_with_image.eml",
      MessageTestdata + "/nested_alternative.eml",
      Fixtures + "/score/messages/01-spam.eml",
      Fixtures + "/score/messages/02-ham.eml",
      Fixtures + "/score/messages/04-multipart.eml",
      Fixtures + "/walks/three-spam-two-ham/spam/02.eml",
      Fixtures + "/walks/three-spam-two-ham/ham/01.eml",
      crowded,
  };
  for (const std::string& path : paths) {
    const std::string bytes = ReadBytes(path);
    // Stops a missing or empty test message from being compared as nothing against nothing.
    ASSERT_FALSE(bytes.empty()) << path;
    for (const int32_t mode : {2, 3}) {
      for (const int32_t processHtml : {0, 1}) {
        const FilterSettings settings = SettingsOf(mode, processHtml);
        // Learned once for both classes: LearnMessage is not told the class, so one list must
        // match what training adds as spam and as ham.
        const LearnedMessage learned = LearnMessage(bytes, settings);
        EXPECT_EQ(learned.reading, RunReading(settings));
        ASSERT_FALSE(learned.tokens.empty()) << path;
        for (const int32_t tokenClass : {SpamClass, HamClass}) {
          const std::string what = path + ", mode " + std::to_string(mode) + ", HTML " +
                                   std::to_string(processHtml) + ", class " +
                                   std::to_string(tokenClass);
          // A fresh dictionary for each combination; slots left from an earlier one would shift
          // the positions compared below.
          testing_support::DictionaryFixture trained;
          trained.settings = settings;
          TrainAfterTheFirst(trained, path, tokenClass);
          const TokenDictionary& dictionary = trained.dictionary();
          // An empty dictionary hands out its slots in the order the tokens
          // come, so slot i holds the message's token i.
          ASSERT_EQ(static_cast<size_t>(dictionary.slotsUsed), learned.tokens.size()) << what;
          for (size_t i = 0; i < learned.tokens.size(); ++i) {
            const TokenEntry& entry = dictionary.entries[i];
            const LearnedToken& token = learned.tokens[i];
            EXPECT_EQ(std::string(entry.text, static_cast<size_t>(entry.textLength)), token.text)
                << what;
            EXPECT_EQ(tokenClass == HamClass ? entry.hamCount : entry.spamCount, token.occurrences)
                << what << ", " << token.text;
            // The count of the other class stays 0, which shows that the occurrences went to one
            // class and not to both.
            EXPECT_EQ(tokenClass == HamClass ? entry.spamCount : entry.hamCount, 0) << what;
          }
        }
      }
    }
  }
}

// With the first two words joined, token 0 would be a pair and word000 would not stand at 3.
TEST(LearnMessage, NeverJoinsTheFirstTwoWordsAndCountsRepeats) {
  const LearnedMessage learned = LearnMessage(CrowdedMessage(), SettingsOf(2, 1));
  // The text has 3 + 450 = 453 distinct words, so the list is cut at its capacity. The size also
  // shows that learning keeps what fits and does not refuse a message with too many words.
  ASSERT_EQ(learned.tokens.size(), static_cast<size_t>(MessageTokenCapacity));
  EXPECT_EQ(learned.tokens[0].text, "tabbed");
  EXPECT_EQ(learned.tokens[0].occurrences, 1);
  EXPECT_EQ(learned.tokens[3].text, "word000");
  // Both occurrences of word000 are in one token, although they stand side by side in the text.
  EXPECT_EQ(learned.tokens[3].occurrences, 2);
}

// The text the specified reading keeps of a message.
std::string SpecifiedText(const std::string& bytes) {
  const auto message = std::make_unique<ParsedMessage>();
  LineReader reader(bytes);
  // HTML is stripped here, as it is under the processHtml of 1 that the identity test gives
  // LearnMessage; the two texts have to be read alike for their hashes to agree.
  ReadMessageLines(reader, *message, true);
  return std::string(message->messageText, static_cast<size_t>(message->textLength));
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Puts a CR before each LF. The input must have bare LF line ends, or its CRs would be
    // doubled.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Runs each case in both modes against one hash, so a change of mode that changed the identity
// would fail here too.
TEST(LearnMessage, IdentityIsOfTheSubjectAndBodyTextAlone) {
  const std::string header = "From: seller@example.com\nSubject: Cheap pills\n";
  const std::string body = "\nBuy cheap pills now\n";
  const std::string message = header + body;
  const struct {
    const char* change;
    std::string bytes;
    bool same;
  } cases[] = {
      {"none", message, true},
      {"CR LF line ends", WithCrLf(message), true},
      {"another Received line",
       "Received: from mx.example.net by mail.example.org; Tue, 3 Sep 2002 10:00:00 +0000\n" +
           message,
       true},
      {"delivery fields", "Return-Path: <a@example.com>\nDelivered-To: b@example.org\n" + message,
       true},
      {"verdict fields",
       header + "X-Spam-Status: Yes, score=9.1\nX-Spam-Flag: YES\nX-Brenwick-Score: 0.99\n" + body,
       true},
      {"another body", header + "\nBuy cheap pills today\n", false},
      {"another subject", "From: seller@example.com\nSubject: Cheap pill\n" + body, false},
  };
  // Hashed from the text and not taken from LearnMessage, so the test fails if the identity comes
  // to cover anything else, even when it does so for all copies alike.
  const MessageIdentity original = Sha256(SpecifiedText(message));
  for (const auto& c : cases) {
    for (const int32_t mode : {2, 3}) {
      const MessageIdentity identity = LearnMessage(c.bytes, SettingsOf(mode, 1)).identity;
      EXPECT_EQ(identity == original, c.same) << c.change << ", mode " << mode;
    }
  }
}

// The ninth byte of the first two identities is set and must not show. Bytes such as 0x0f and 0x09
// check that the leading zero of a pair is kept.
TEST(IdentityText, IsTheFirstEightBytesInLowerCaseHex) {
  const struct {
    MessageIdentity identity;
    const char* text;
  } cases[] = {
      {{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xff}, "0123456789abcdef"},
      {{0xff, 0x00, 0x0f, 0xf0, 0x10, 0x09, 0xa0, 0x0a, 0x77}, "ff000ff01009a00a"},
      {{}, "0000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(IdentityText(c.identity), c.text);
}

// A blob put together by hand: format, count, then each token's length byte
// (the text's length), text and occurrences.
std::string Blob(uint8_t format, uint32_t count,
                 const std::vector<std::pair<std::string, uint32_t>>& tokens) {
  // Builds the bytes without the encoder's constants or checks. A change made to encoder and
  // decoder together still shows against it, and it can make blobs the encoder would not write,
  // such as one with an empty token.
  std::string blob(1, static_cast<char>(format));
  const auto append32 = [&blob](uint32_t value) {
    // Lowest byte first: 258 is 0x102 and becomes the bytes 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) blob += static_cast<char>(value >> (8 * i));
  };
  append32(count);
  for (const auto& [text, occurrences] : tokens) {
    blob += static_cast<char>(text.size());
    blob += text;
    append32(occurrences);
  }
  return blob;
}

// The tokens as pairs, which compare and print.
std::vector<std::pair<std::string, int32_t>> Pairs(const std::vector<LearnedToken>& tokens) {
  std::vector<std::pair<std::string, int32_t>> pairs;
  for (const LearnedToken& token : tokens) pairs.emplace_back(token.text, token.occurrences);
  return pairs;
}

TEST(LearnedTokens, RoundTripThroughTheirBlob) {
  // The third list holds the limits: the longest token of 255 bytes, the greatest count, and a
  // text with a zero byte and a byte above 127, which must pass through as plain bytes.
  const std::vector<std::vector<LearnedToken>> lists = {
      {},
      {{"x", 1}},
      {{std::string(255, 'a'), INT32_MAX}, {std::string("n\0l\xff", 4), 7}, {"To:example.org", 2}},
      LearnMessage(CrowdedMessage(), SettingsOf(2, 1)).tokens,
      LearnMessage(CrowdedMessage(), SettingsOf(3, 1)).tokens,
  };
  for (const auto& tokens : lists) {
    const std::string blob = EncodeLearnedTokens(tokens);
    // Starts with a token in it, so that a decoder which appended without clearing would fail.
    std::vector<LearnedToken> decoded = {{"left over", 1}};
    ASSERT_TRUE(DecodeLearnedTokens(blob, decoded)) << tokens.size() << " tokens";
    EXPECT_EQ(Pairs(decoded), Pairs(tokens));
  }
  // The form is fixed: a journal written now is read by later builds.
  EXPECT_EQ(EncodeLearnedTokens({{"abc", 258}}), Blob(1, 1, {{"abc", 258}}));
}

// Covers a token that is empty, one a byte too long, and counts of 0 and below. The blob's count
// must be 2, not 6, or decoding would run past its end.
TEST(LearnedTokens, LeaveOutWhatTheirBlobCannotHold) {
  const std::vector<LearnedToken> tokens = {{"kept", 1}, {"", 1},      {std::string(256, 'a'), 1},
                                            {"none", 0}, {"less", -3}, {"also", 2}};
  std::vector<LearnedToken> decoded;
  ASSERT_TRUE(DecodeLearnedTokens(EncodeLearnedTokens(tokens), decoded));
  EXPECT_EQ(Pairs(decoded), Pairs({{"kept", 1}, {"also", 2}}));
}

TEST(LearnedTokens, RefuseADamagedBlob) {
  const std::string good = Blob(1, 2, {{"first", 3}, {"second", 1}});
  // The good blob has 5 bytes of head and records of 10 and 11 bytes. With a count of 3, the 21
  // bytes left still pass the first check, as 21 / 6 is 3, and the refusal comes at the missing
  // third record. UINT32_MAX fails the first check, before memory is reserved. In the last case a
  // length of 9 meets 7 bytes.
  std::vector<std::pair<std::string, std::string>> damaged = {
      {"format 0", Blob(0, 2, {{"first", 3}, {"second", 1}})},
      {"format 2", Blob(2, 2, {{"first", 3}, {"second", 1}})},
      {"one token more than it holds", Blob(1, 3, {{"first", 3}, {"second", 1}})},
      {"one token less than it holds", Blob(1, 1, {{"first", 3}, {"second", 1}})},
      {"a count far beyond its bytes", Blob(1, UINT32_MAX, {{"first", 3}, {"second", 1}})},
      {"an empty token", Blob(1, 2, {{"first", 3}, {"", 1}})},
      {"no occurrence", Blob(1, 2, {{"first", 0}, {"second", 1}})},
      {"occurrences beyond int32_t", Blob(1, 2, {{"first", 0x80000000u}, {"second", 1}})},
      {"a byte after the last token", good + "x"},
      {"a length beyond the bytes left", Blob(1, 1, {}) + "\x09" + "abc" + std::string(4, '\1')},
  };
  // Cut anywhere short of its end.
  for (size_t length = 0; length < good.size(); ++length) {
    // The lengths 0 to 25 of the 26 bytes, so a cut falls inside each field as well as between
    // records.
    damaged.emplace_back("cut to " + std::to_string(length) + " bytes", good.substr(0, length));
  }
  std::vector<LearnedToken> decoded;
  ASSERT_TRUE(DecodeLearnedTokens(good, decoded));
  for (const auto& [what, blob] : damaged) {
    decoded = {{"left over", 1}};
    EXPECT_FALSE(DecodeLearnedTokens(blob, decoded)) << what;
    // Some of these blobs fail after their first token has been decoded, so the list has to be
    // emptied on the way out too.
    EXPECT_TRUE(decoded.empty()) << what;
  }
}

}  // namespace
}  // namespace brenwick
