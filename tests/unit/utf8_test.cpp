// SPDX-License-Identifier: Apache-2.0
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace recompose {
namespace {

using test_support::NameBy;

struct Case {
  std::string text;
  bool wellFormed;
};

// A failing case shows its text, not the bytes of the record.
void PrintTo(const Case& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text);
}

class WellFormedUtf8 : public testing::TestWithParam<Case> {};

TEST_P(WellFormedUtf8, FollowsTheUnicodeDefinition) {
  EXPECT_EQ(isWellFormedUtf8(GetParam().text), GetParam().wellFormed)
      << testing::PrintToString(GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, WellFormedUtf8,
    testing::Values(Case{"", true}, Case{"plain ascii", true}, Case{"caf\xC3\xA9", true},
                    Case{"\xE2\x80\xA8", true}, Case{"\xEF\xBF\xBF", true},
                    Case{"\xF0\x9F\x98\x80", true}, Case{"\xF4\x8F\xBF\xBF", true},
                    Case{"\xED\x9F\xBF", true}, Case{"\xEE\x80\x80", true},
                    Case{"\x80", false},              // stray continuation byte
                    Case{"\xC3", false},              // lead byte at the end
                    Case{"\xC3x", false},             // lead byte without its continuation
                    Case{"\xE2\x80", false},          // sequence cut short
                    Case{"\xC0\x80", false},          // overlong two-byte form
                    Case{"\xC1\xBF", false},          // overlong two-byte form
                    Case{"\xE0\x9F\xBF", false},      // overlong three-byte form
                    Case{"\xF0\x8F\xBF\xBF", false},  // overlong four-byte form
                    Case{"\xED\xA0\x80", false},      // surrogate U+D800
                    Case{"\xED\xBF\xBF", false},      // surrogate U+DFFF
                    Case{"\xF4\x90\x80\x80", false},  // above U+10FFFF
                    Case{"\xF5\x80\x80\x80", false}, Case{"\xFE", false}, Case{"\xFF", false},
                    Case{"\xF0\x9F\x98", false}),
    NameBy<&Case::text>());

TEST(DecodeUtf8, ReadsEveryByteOutsideAWellFormedSequenceAsOneReplacementCharacter) {
  const std::string text = "a\xC3\xA9\xE2\x82x\xF0\x9F\x98\x80\xFF";
  std::vector<char32_t> decoded;
  for (std::size_t pos = 0; pos < text.size();)
    decoded.push_back(decodeUtf8(text, pos));
  EXPECT_EQ(decoded, (std::vector<char32_t>{'a', 0xE9, 0xFFFD, 0xFFFD, 'x', 0x1F600, 0xFFFD}));
}

}  // namespace
}  // namespace recompose
