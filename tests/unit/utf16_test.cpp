// SPDX-License-Identifier: Apache-2.0
// UTF-8 and UTF-16, on every platform: natively, and in the Windows build under Wine.
#include "base/utf16.h"

#include <gtest/gtest.h>

namespace recompose {
namespace {

TEST(ToUtf16, ConvertsValidUtf8) {
  EXPECT_EQ(toUtf16(""), std::u16string());
  EXPECT_EQ(toUtf16("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x90\xb3"),
            std::u16string(u"a\u00e9\u20ac\U0001F433"));
}

TEST(ToUtf16, RefusesWhatIsNotUtf8) {
  const char* cases[] = {
      "\xff",              // never a UTF-8 byte
      "\x80",              // continuation without a lead
      "\xc3",              // cut short
      "\xe2\x82",          // cut short
      "\xc0\xaf",          // overlong
      "\xe0\x80\xaf",      // overlong
      "\xed\xa0\x80",      // an encoded surrogate
      "\xf4\x90\x80\x80",  // beyond U+10FFFF
      "ok\xe2\x28\xa1",    // bad continuation
  };
  for (const char* text : cases)
    EXPECT_FALSE(toUtf16(text)) << text;
}

TEST(ToUtf16ForDisplay, ReplacesBadBytes) {
  EXPECT_EQ(toUtf16ForDisplay("a\xffz\xc3\xa9"), std::u16string(u"a\ufffdz\u00e9"));
}

TEST(ToUtf8, KeepsEveryCodeUnit) {
  EXPECT_EQ(toUtf8(std::u16string_view(u"a\u00e9\u20ac\U0001F433")),
            "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x90\xb3");
  // Unpaired surrogates keep a form of their own instead of becoming U+FFFD.
  EXPECT_EQ(toUtf8(std::u16string{char16_t{0xD83D}, u'x'}), "\xed\xa0\xbdx");
  EXPECT_EQ(toUtf8(std::u16string{char16_t{0xDC33}}), "\xed\xb0\xb3");
}

TEST(ToUtf8, ReadsBackWhatToUtf16Wrote) {
  const char* text = "plain, \xc3\xa9, \xe2\x82\xac, \xf0\x9f\x90\xb3 and \xef\xbf\xbf";
  EXPECT_EQ(toUtf8(*toUtf16(text)), text);
}

}  // namespace
}  // namespace recompose
