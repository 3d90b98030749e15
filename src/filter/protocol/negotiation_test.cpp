/*
 * Checks negotiation from raw bytes to raw answer, then its parts in tables of cases. The first
 * test runs decoding, policy and encoding in one chain; the next two give Negotiate ready-made
 * offers and compare the agreement or the exact refusal text; the last one covers the length rule
 * of DecodeOffer. Most cases start from FilterPolicy() and alter a copy, so a change to that
 * policy shifts the expected masks here as well.
 */
#include "filter/protocol/negotiation.h"

#include <gtest/gtest.h>

#include <string>

#include "filter/protocol/codes.h"
#include "filter/protocol/filter_policy_test_support.h"

namespace brenwick::milter {
namespace {

using namespace std::string_literals;

// The literals carry the s suffix because they contain NUL bytes, at which a plain C string would
// stop. The expected length 0x15 is 21: one command byte, three words of 4 bytes, a stage word of
// 4, and "{i}" with its NUL, another 4.
TEST(MilterNegotiationTest, AnswersPostfixsOfferAsLibmilterAnswersItForBrenwickMilter) {
  const std::optional<Offer> offer = DecodeOffer("\0\0\0\x06\0\0\x01\xff\0\x1f\xff\xff"s);
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->version, 6u);
  EXPECT_EQ(offer->actions, action::All);
  EXPECT_EQ(offer->steps, step::All);
  std::string refusal;
  const std::optional<Agreement> agreement = Negotiate(*offer, FilterPolicy(), refusal);
  ASSERT_TRUE(agreement) << refusal;
  std::string out;
  AppendNegotiationAnswer(out, *agreement);
  // Read off the running brenwick-milter (libmilter) answering Postfix 3.7.
  EXPECT_EQ(out, "\0\0\0\x15O\0\0\0\x06\0\0\x01\x11\0\x1c\x03\x8b\0\0\0\x05{i}\0"s);
}

// Each expected mask is the offer ANDed with what the policy asks for. For the version 2 agent,
// steps 0x7f & 0x1c038b leave 0x0b, and actions 0x3f & 0x11 leave 0x11; 0x3f lacks the 0x100 bit,
// so no macros are expected.
TEST(MilterNegotiationTest, TakesWhatIsBothOfferedAndAskedFor) {
  struct Case {
    const char* what;
    Offer offer;
    NegotiationPolicy policy;
    Agreement want;
  };
  NegotiationPolicy macrosOnly;
  macrosOnly.macros = {{MacroStage::Connect, "j _"}, {MacroStage::EndOfMessage, "{i}"}};
  // Has no macro requests, so the 0x100 bit is agreed through wantedActions while the macro list
  // stays empty.
  NegotiationPolicy wantsEverything;
  wantsEverything.wantedActions = 0xffffffff;
  wantsEverything.wantedSteps = 0xffffffff;
  const Case cases[] = {
      {"Postfix",
       {6, 0x1ff, 0x1fffff},
       FilterPolicy(),
       {6, 0x111, 0x1c038b, {{MacroStage::EndOfMessage, "{i}"}}}},
      {"no macro lists offered: none asked",
       {6, 0x11, 0x1fffff},
       FilterPolicy(),
       {6, 0x11, 0x1c038b, {}}},
      {"a version 2 agent's steps", {2, 0x3f, 0x7f}, FilterPolicy(), {2, 0x11, 0x0b, {}}},
      {"a newer agent is answered with 6", {7, 0x11, 0}, FilterPolicy(), {6, 0x11, 0, {}}},
      // Sendmail sets bits of its own (larger packets) above the steps we know.
      {"bits nobody asked for stay out",
       {6, 0x1ff, 0x301fffff},
       FilterPolicy(),
       {6, 0x111, 0x1c038b, {{MacroStage::EndOfMessage, "{i}"}}}},
      {"macro lists alone", {6, 0x1ff, 0x1fffff}, macrosOnly, {6, 0x100, 0, macrosOnly.macros}},
      {"all that is offered", {6, 0x1ff, 0x301fffff}, wantsEverything, {6, 0x1ff, 0x301fffff, {}}},
  };
  for (const Case& c : cases) {
    std::string refusal;
    const std::optional<Agreement> got = Negotiate(c.offer, c.policy, refusal);
    ASSERT_TRUE(got) << c.what << ": " << refusal;
    EXPECT_EQ(got->version, c.want.version) << c.what;
    EXPECT_EQ(got->actions, c.want.actions) << c.what;
    EXPECT_EQ(got->steps, c.want.steps) << c.what;
    // Must be an ASSERT: the loop below indexes both vectors by the size of the first.
    ASSERT_EQ(got->macros.size(), c.want.macros.size()) << c.what;
    for (size_t i = 0; i < got->macros.size(); ++i) {
      EXPECT_EQ(got->macros[i].stage, c.want.macros[i].stage) << c.what;
      EXPECT_EQ(got->macros[i].names, c.want.macros[i].names) << c.what;
    }
  }
}

// A refusal names the first check that fails, in the order version, actions, steps, macros. The
// all-zero offer also lacks the needed actions, yet the version is what it is refused for.
TEST(MilterNegotiationTest, RefusesAnOldAgentAndOneWithoutWhatTheMilterNeeds) {
  struct Case {
    Offer offer;
    NegotiationPolicy policy;
    const char* refusal;
  };
  NegotiationPolicy needsNoHeaderReplies = FilterPolicy();
  // Together these bits are 0x80080. The offer 0x1fff7f has the higher one and lacks 0x80, which
  // shows that part of a needed mask is not enough.
  needsNoHeaderReplies.neededSteps = step::NoReplyHeader | step::NoReplyBody;
  NegotiationPolicy needsMacroLists = FilterPolicy();
  needsMacroLists.neededActions |= action::MacroLists;
  NegotiationPolicy badStage = FilterPolicy();
  // Appended after the policy's own request, so the check has to go past a well-formed entry to
  // find this one.
  badStage.macros.push_back({static_cast<MacroStage>(7), "{i}"});
  NegotiationPolicy nulInNames = FilterPolicy();
  nulInNames.macros.push_back({MacroStage::Helo, "{i}\0j"s});
  const Case cases[] = {
      {{1, 0x1ff, 0x1fffff},
       FilterPolicy(),
       "the agent offers protocol version 1; the milter takes 2 or later"},
      {{0, 0, 0},
       FilterPolicy(),
       "the agent offers protocol version 0; the milter takes 2 or later"},
      {{6, 0x1ef, 0x1fffff},
       FilterPolicy(),
       "the agent does not offer the actions the milter needs (needs 0x11, offers 0x1ef)"},
      {{2, 0x3f, 0x7f},
       needsNoHeaderReplies,
       "the agent does not offer the protocol steps the milter needs (needs 0x80080, offers 0x7f)"},
      {{6, 0x1ff, 0x1fff7f},
       needsNoHeaderReplies,
       "the agent does not offer the protocol steps the milter needs (needs 0x80080, offers "
       "0x1fff7f)"},
      {{6, 0x0ff, 0x1fffff},
       needsMacroLists,
       "the agent does not offer the actions the milter needs (needs 0x111, offers 0xff)"},
      {{6, 0x1ff, 0x1fffff}, badStage, "the milter's macro request for stage 7 is malformed"},
      {{6, 0x1ff, 0x1fffff}, nulInNames, "the milter's macro request for stage 1 is malformed"},
  };
  for (const Case& c : cases) {
    std::string refusal;
    EXPECT_FALSE(Negotiate(c.offer, c.policy, refusal)) << c.refusal;
    EXPECT_EQ(refusal, c.refusal);
  }
}

// The first literal is 11 bytes, one short of three words; the accepted one is 13, and its last
// byte changes none of the decoded values.
TEST(MilterNegotiationTest, AnOfferIsThreeWordsAndWhatFollowsIsIgnored) {
  EXPECT_FALSE(DecodeOffer("\0\0\0\x06\0\0\x01\xff\0\x1f\xff"s));
  EXPECT_FALSE(DecodeOffer(""));
  const std::optional<Offer> longer = DecodeOffer("\0\0\0\x02\0\0\0\x3f\0\0\0\x7f\x01"s);
  ASSERT_TRUE(longer);
  EXPECT_EQ(longer->version, 2u);
  EXPECT_EQ(longer->actions, 0x3fu);
  EXPECT_EQ(longer->steps, 0x7fu);
}

}  // namespace
}  // namespace brenwick::milter
