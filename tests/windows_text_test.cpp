// SPDX-License-Identifier: Apache-2.0
// UTF-8 and UTF-16 at the edge of the Windows API.

#include "platform/windows_text.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace recompose {
namespace {

TEST(ToWide, ConvertsValidUtf8) {
  EXPECT_EQ(toWide(""), std::wstring());
  EXPECT_EQ(toWide("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x90\xb3"),
            std::wstring(L"a\u00e9\u20ac\xd83d\xdc33"));
}

TEST(ToWide, RefusesWhatIsNotUtf8) {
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
    EXPECT_FALSE(toWide(text)) << text;
}

TEST(ToWideForDisplay, ReplacesBadBytes) {
  EXPECT_EQ(toWideForDisplay("a\xffz\xc3\xa9"), std::wstring(L"a\ufffdz\u00e9"));
}

TEST(ToUtf8, KeepsEveryCodeUnit) {
  EXPECT_EQ(toUtf8(L"a\u00e9\u20ac\xd83d\xdc33"), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x90\xb3");
  // Unpaired surrogates keep a form of their own instead of becoming U+FFFD.
  EXPECT_EQ(toUtf8(std::wstring(L"\xd83d"
                                L"x")),
            "\xed\xa0\xbdx");
  EXPECT_EQ(toUtf8(std::wstring(L"\xdc33")), "\xed\xb0\xb3");
}

TEST(SystemErrorText, EndsWithoutALineBreak) {
  std::string text = systemErrorText(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.back(), '\r');
  EXPECT_NE(text.back(), ' ');
}

}  // namespace
}  // namespace recompose
