// Contract of the system's error texts, as far as it holds on every system:
// the wording itself differs (and Wine's differs from Windows'), so only its
// presence is checked.
#include "platform/error_text.h"

#include <gtest/gtest.h>

namespace brenwick {
namespace {

TEST(ErrorText, KnownCodesHaveATextAndUnknownOnesNone) {
  for (uint32_t code : {0x80070002u, 0x80070005u}) {
    const std::optional<std::string> text = SystemErrorText(static_cast<int32_t>(code));
    ASSERT_TRUE(text.has_value()) << std::hex << code;
    EXPECT_FALSE(text->empty()) << std::hex << code;
  }
  EXPECT_FALSE(SystemErrorText(0x12345678).has_value());
}

TEST(ErrorText, TheLastErrorIsTheOneSet) {
  SetLastSystemError(5);
  EXPECT_EQ(LastSystemError(), 5);
  SetLastSystemError(0);
  EXPECT_EQ(LastSystemError(), 0);
}

}  // namespace
}  // namespace brenwick
