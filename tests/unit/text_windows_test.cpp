// SPDX-License-Identifier: Apache-2.0
// UTF-8 and Windows' wide strings, and the system's error texts. The conversions themselves are
// tested on every platform (utf16_test.cpp).

#include "platform/text_windows.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace recompose {
namespace {

TEST(ToWide, ConvertsValidUtf8AndRefusesTheRest) {
  EXPECT_EQ(toWide("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x90\xb3"),
            std::wstring(L"a\u00e9\u20ac\xd83d\xdc33"));
  EXPECT_FALSE(toWide("ok\xe2\x28\xa1"));
}

TEST(ToWideForDisplay, ReplacesBadBytes) {
  EXPECT_EQ(toWideForDisplay("a\xffz\xc3\xa9"), std::wstring(L"a\ufffdz\u00e9"));
}

TEST(WideToUtf8, KeepsEveryCodeUnit) {
  EXPECT_EQ(toUtf8(L"a\u00e9\u20ac\xd83d\xdc33"), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x90\xb3");
  // Unpaired surrogates keep a form of their own instead of becoming U+FFFD.
  EXPECT_EQ(toUtf8(std::wstring(L"\xd83d"
                                L"x")),
            "\xed\xa0\xbdx");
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
