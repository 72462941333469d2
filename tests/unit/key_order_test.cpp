// SPDX-License-Identifier: Apache-2.0
#include "yaml/key_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "yaml/unicode_class.h"

namespace recompose {
namespace {

using test_support::NameByValue;

// Every key comes before every later one, and never after it.
void expectOrder(const std::vector<std::string>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_FALSE(naturalKeyLess(keys[i], keys[i])) << keys[i];
    for (std::size_t j = i + 1; j < keys.size(); ++j) {
      EXPECT_TRUE(naturalKeyLess(keys[i], keys[j])) << keys[i] << " before " << keys[j];
      EXPECT_FALSE(naturalKeyLess(keys[j], keys[i])) << keys[i] << " before " << keys[j];
    }
  }
}

class NaturalOrder : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(NaturalOrder, PutsKeysInOrder) {
  expectOrder(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Examples, NaturalOrder,
    testing::Values(std::vector<std::string>{"web1", "web2", "web9", "web10"},
                    std::vector<std::string>{"a1", "a01", "a001", "a2", "a10"},
                    std::vector<std::string>{"a2", "a19", "a100"},
                    std::vector<std::string>{"app", "app-1", "app.1", "app_1", "app1", "appa"},
                    std::vector<std::string>{"_x", "9x", "Beta", "Zeta", "alpha", "x"},
                    std::vector<std::string>{"x-", "x0", "x00", "x1"},
                    std::vector<std::string>{"e", "z", "\u00E9"},
                    std::vector<std::string>{"shop_db.1.q7", "shop_web.1.m2", "shop_web.2.x9",
                                             "shop_web.10.k3"},
                    std::vector<std::string>{"environment", "image", "networks"}),
    NameByValue());

INSTANTIATE_TEST_SUITE_P(
    Corners, NaturalOrder,
    testing::Values(
        // A zero after a significant digit starts the run at 1: 105 before 1007.
        std::vector<std::string>{"x105", "x1007"}, std::vector<std::string>{"x109", "x1001"},
        // Without a significant digit before it, a zero starts at 0.
        std::vector<std::string>{"x0a", "x1"},
        // Runs past 64 bits wrap around as signed integers do.
        std::vector<std::string>{"n9223372036854775808", "n0", "n1"},
        // Letters come after everything else; other characters compare as equal-valued runs.
        std::vector<std::string>{"a!", "a~", "a\u00B2", "a1", "aZ", "aa", "a\u00AA"},
        // Decimal digits above U+00FF count by their code point minus 48.
        std::vector<std::string>{"x2", "x\u0661"},
        // The run before the difference counts its digits above U+00FF too.
        std::vector<std::string>{"x\u066109", "x\u0661001"},
        // Invalid bytes read as U+FFFD, which is no letter.
        std::vector<std::string>{"a\xFF", "aa"}, std::vector<std::string>{"", "\x80", "\x80\x80"}),
    NameByValue());

TEST(NaturalOrder, IsCyclicForSomeLeadingZeros) {
  EXPECT_TRUE(naturalKeyLess("01", "0a"));
  EXPECT_TRUE(naturalKeyLess("0a", "1"));
  EXPECT_TRUE(naturalKeyLess("1", "01"));
}

TEST(NaturalOrder, ReadsInvalidBytesAsTheReplacementCharacter) {
  EXPECT_FALSE(naturalKeyLess("a\xFF", "a\uFFFD"));
  EXPECT_FALSE(naturalKeyLess("a\uFFFD", "a\xFF"));
  EXPECT_TRUE(naturalKeyLess("\xE2\x82", "\uFFFD\uFFFD!"));
}

TEST(CharacterClasses, ComeFromTheUnicodeCharacterDatabase) {
  for (const char32_t letter : {U'A', U'z', U'\u00AA', U'\u00E9', U'\u01C5', U'\u02B0', U'\u4E00',
                                U'\u9FFF', U'\uAC00', U'\uD7A3', U'\U00020000', U'\U00031350'}) {
    EXPECT_TRUE(isLetter(letter)) << std::hex << static_cast<unsigned>(letter);
  }
  for (const char32_t other :
       {U'0', U'_', U'\u00B2', U'\u0661', U'\u2160', U'\uFFFD', U'\U0001F600', U'\U0010FFFF'}) {
    EXPECT_FALSE(isLetter(other)) << std::hex << static_cast<unsigned>(other);
  }
  for (const char32_t digit : {U'0', U'9', U'\u0660', U'\u0669', U'\uFF10', U'\U0001D7FF'}) {
    EXPECT_TRUE(isDecimalDigit(digit)) << std::hex << static_cast<unsigned>(digit);
  }
  for (const char32_t other : {U'/', U':', U'a', U'\u00B2', U'\u00B9', U'\u2460', U'\u2160'}) {
    EXPECT_FALSE(isDecimalDigit(other)) << std::hex << static_cast<unsigned>(other);
  }
}

}  // namespace
}  // namespace recompose
