// SPDX-License-Identifier: Apache-2.0
#include "base/text_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace recompose {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

static_assert(std::random_access_iterator<TextList::const_iterator>);

// Empty texts, a NUL byte and texts past the short-string size, where the ends must fall right.
const std::vector<std::string> kTexts = {
    "", "A=1", std::string("N=a\0b", 5), "", "LONG=" + std::string(40, 'x'), "Z="};

TEST(TextList, GivesBackEachTextWholeAndInOrder) {
  TextList list;
  EXPECT_THAT(list, IsEmpty());
  for (const std::string& text : kTexts)
    list.push_back(text);
  list.shrink_to_fit();
  ASSERT_EQ(list.size(), kTexts.size());
  for (std::size_t i = 0; i < kTexts.size(); ++i)
    EXPECT_EQ(list[i], kTexts[i]) << i;
  EXPECT_THAT(list, ::testing::ElementsAreArray(kTexts));
  EXPECT_EQ(TextList(kTexts), list);

  // Backwards and by steps, as algorithms on random-access ranges walk it.
  std::vector<std::string_view> reversed(std::make_reverse_iterator(list.end()),
                                         std::make_reverse_iterator(list.begin()));
  EXPECT_EQ(reversed.front(), "Z=");
  EXPECT_EQ(reversed.back(), "");
  EXPECT_EQ(list.end() - list.begin(), static_cast<std::ptrdiff_t>(kTexts.size()));
  EXPECT_EQ(list.begin()[4], kTexts[4]);
}

TEST(TextList, EqualOnlyForTheSameTextsInTheSameOrder) {
  const TextList ab_c(std::vector<std::string>{"ab", "c"});
  EXPECT_EQ(ab_c, TextList(std::vector<std::string>{"ab", "c"}));
  EXPECT_NE(ab_c, TextList(std::vector<std::string>{"a", "bc"}));  // the same bytes, split apart
  EXPECT_NE(ab_c, TextList(std::vector<std::string>{"abc"}));
  EXPECT_NE(ab_c, TextList(std::vector<std::string>{"ab", "c", ""}));
  EXPECT_NE(TextList(), TextList(std::vector<std::string>{""}));
  EXPECT_THAT(TextList(std::vector<std::string>{"c", "ab"}), ElementsAre("c", "ab"));
}

}  // namespace
}  // namespace recompose
