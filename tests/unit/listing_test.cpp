// SPDX-License-Identifier: Apache-2.0
#include "inventory/listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace recompose {
namespace {

using test_support::NameBy;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Gathers lines until next() gives no value. That happens at the end of the text and also at a
// refused line, so a caller has to look at status() afterwards to tell the two apart. Each line is
// copied into a string of its own.
std::vector<std::string> readAll(LineReader& reader) {
  std::vector<std::string> lines;
  while (auto line = reader.next())
    lines.emplace_back(*line);
  return lines;
}

// The template's bytes are pinned once, by the whole-program tests (cli_test.py), which see what
// the client is given. Here: the labels it asks for are the two that the grouping reads.
TEST(ListingTemplate, NamesExactlyTheTwoLabelConstants) {
  std::vector<std::string_view> labels;
  constexpr std::string_view kOpen = "{{.Label \"", kClose = "\"}}";
  // Each search starts just behind the last opening mark, so the loop moves on through the
  // template and ends when no further mark is found.
  for (std::size_t at = kListingTemplate.find(kOpen); at != std::string_view::npos;
       at = kListingTemplate.find(kOpen, at)) {
    at += kOpen.size();
    // The closing mark is looked for from the label's first byte. Without one, substr would run to
    // the end of the template, so the test stops here first.
    std::size_t end = kListingTemplate.find(kClose, at);
    ASSERT_NE(end, std::string_view::npos);
    labels.push_back(kListingTemplate.substr(at, end - at));
  }
  // ElementsAre checks the order too: parseListingLine tells the two labels apart only by their
  // place in the line, project before namespace.
  EXPECT_THAT(labels, ElementsAre(compose_label::kProject, stack_label::kNamespace));
}

struct LinesCase {
  std::string text;
  std::vector<std::string> lines;
};

// A failing case shows its text, not the bytes of the record.
void PrintTo(const LinesCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text);
}

class LineReaderLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LineReaderLines, GivesEveryLine) {
  LineReader reader(GetParam().text);
  EXPECT_THAT(readAll(reader), ElementsAreArray(GetParam().lines));
  // Asked only after the reader is drained, since a refused line would end readAll just as the end
  // of the text does.
  EXPECT_TRUE(reader.status().ok());
}

// One carriage return is dropped, and only right before the newline: "a\r\r\n" gives "a\r", and
// "a\rb\n" keeps its own. A final newline opens no further empty line, a last line needs none, and
// a NUL byte is an ordinary character, which is why that case gives its length.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineReaderLines,
    ::testing::Values(LinesCase{"", {}}, LinesCase{"a\nb\n", {"a", "b"}},
                      LinesCase{"a\r\nb\r\n", {"a", "b"}}, LinesCase{"a\nlast", {"a", "last"}},
                      LinesCase{"\n\nx\n", {"", "", "x"}}, LinesCase{"a\rb\n", {"a\rb"}},
                      LinesCase{"a\r\r\n", {"a\r"}},
                      LinesCase{std::string("a\0b\n", 4), {std::string("a\0b", 3)}}),
    NameBy<&LinesCase::text>());

// The limit itself is still allowed: with a newline, as a last line without one, and as one
// character less followed by "\r\n", where the carriage return fills the last place.
TEST(LineReader, ReadsALineOfTheLongestLength) {
  std::string longest(LineReader::kMaxLineLength, 'x');
  for (std::string text : {longest + "\nend\n", longest, longest.substr(1) + "\r\n"}) {
    LineReader reader(text);
    auto line = reader.next();
    ASSERT_TRUE(line.has_value());
    // Only the third text lacks the full run of x, so its line is one character shorter than the
    // limit.
    EXPECT_EQ(line->size(), text.starts_with(longest) ? longest.size() : longest.size() - 1);
    EXPECT_TRUE(reader.status().ok());
  }
}

TEST(LineReader, StopsAtALineThatIsTooLong) {
  std::string tooLong(LineReader::kMaxLineLength + 1, 'x');
  // The carriage return counts towards the limit, and a last line has the same limit.
  for (std::string text : {tooLong + "\n", tooLong, tooLong.substr(1) + "\r\n"}) {
    std::string listing = "first\n" + text + "after\n";
    LineReader reader(listing);
    // Lines before the one that is too long are still given.
    EXPECT_EQ(reader.next(), "first");
    EXPECT_EQ(reader.next(), std::nullopt);
    // The second call shows that the stop is final: the reader does not skip ahead to what follows
    // the long line.
    EXPECT_EQ(reader.next(), std::nullopt);
    ASSERT_FALSE(reader.status().ok());
    EXPECT_EQ(reader.status().error().message, "line reader: token too long");
  }
}

struct SplitCase {
  std::string text;
  std::vector<std::string> words;
};

// A failing case shows its text, not the bytes of the record.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text);
}

class SplitWords : public ::testing::TestWithParam<SplitCase> {};

// The words are compared byte for byte, so bytes that are no valid UTF-8 must come through
// unchanged.
TEST_P(SplitWords, SplitsAtUnicodeWhiteSpace) {
  std::vector<std::string> words;
  for (std::string_view word : splitWords(GetParam().text))
    words.emplace_back(word);
  EXPECT_THAT(words, ElementsAreArray(GetParam().words));
}

// A cut-off sequence does not swallow what follows it: in "\xe2\xc2\xa0z" the first byte is a word
// by itself, and the no-break space C2 A0 behind it still separates. The control characters 1C to
// 1F are not white space here.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitWords,
    ::testing::Values(
        SplitCase{"", {}}, SplitCase{" \t\n\v\f\r ", {}}, SplitCase{"a", {"a"}},
        SplitCase{"  a  b\t\tc \n", {"a", "b", "c"}},
        // Every multi-byte white-space character separates words.
        SplitCase{"a\u0085b\u00a0c\u1680d\u2000e\u200af\u2028g\u2029h\u202fi\u205fj\u3000k",
                  {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}},
        // Neighbours of white-space characters, and bytes that are not UTF-8, stay in the word.
        SplitCase{"a\u200bb\u2030c\u00a1d\u3001e", {"a\u200bb\u2030c\u00a1d\u3001e"}},
        SplitCase{"\xff \xc2 \xe2\x80 x\xc2", {"\xff", "\xc2", "\xe2\x80", "x\xc2"}},
        SplitCase{"\xe2\xc2\xa0z", {"\xe2", "z"}}, SplitCase{"\x1c\x1f\x7f", {"\x1c\x1f\x7f"}}),
    NameBy<&SplitCase::text>());

// Words one to three are the ID, name and image, the fourth is the project and the fifth the
// namespace; words from the sixth on are dropped.
TEST(ParseListingLine, TakesFieldsOneToFive) {
  auto container = parseListingLine("id1 web nginx:1 shop swarm extra words");
  ASSERT_TRUE(container.has_value());
  EXPECT_EQ(container->ID, "id1");
  EXPECT_EQ(container->Name, "web");
  EXPECT_EQ(container->Image, "nginx:1");
  EXPECT_THAT(container->Labels, ElementsAre(std::pair{"com.docker.compose.project", "shop"},
                                             std::pair{"com.docker.stack.namespace", "swarm"}));
  EXPECT_THAT(container->Env, IsEmpty());
  EXPECT_THAT(container->Networks, IsEmpty());
}

// Three words are enough for a container. Both label keys are present even then, so a reader of
// Labels finds an empty text rather than no entry.
TEST(ParseListingLine, GivesMissingLabelsAsEmptyText) {
  auto three = parseListingLine("id1 web nginx");
  ASSERT_TRUE(three.has_value());
  EXPECT_THAT(three->Labels, ElementsAre(std::pair{"com.docker.compose.project", ""},
                                         std::pair{"com.docker.stack.namespace", ""}));
  // A container with only the namespace label prints two blanks; the namespace moves up.
  auto four = parseListingLine("id1 web nginx  swarm\r");
  ASSERT_TRUE(four.has_value());
  // The carriage return counts as white space, so it does not stick to "swarm".
  EXPECT_THAT(four->Labels, ElementsAre(std::pair{"com.docker.compose.project", "swarm"},
                                        std::pair{"com.docker.stack.namespace", ""}));
}

TEST(ParseListingLine, SkipsLinesOfFewerThanThreeWords) {
  for (std::string_view line : {"", "   ", "id1", "id1 web", " id1 \t web \r"}) {
    EXPECT_EQ(parseListingLine(line), std::nullopt) << line;
  }
}

}  // namespace
}  // namespace recompose
