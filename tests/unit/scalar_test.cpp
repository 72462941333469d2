// SPDX-License-Identifier: Apache-2.0
#include "yaml/scalar.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "test_support.h"

namespace recompose {
namespace {

using test_support::NameBy;

using namespace std::string_literals;

// These tests pin down the exact text writeScalar appends for a scalar, and which keys isSimpleKey
// accepts. The helper gives writeScalar an empty string and drops its bool result, so tests that
// need that result call writeScalar themselves. The three parameterized suites run tables of
// records. The remaining tests build inputs whose length, column or encoding sits at a limit where
// the output form changes.
std::string written(std::string_view text, ScalarPlace place = ScalarPlace::MappingValue,
                    std::size_t column = 4, std::size_t indent = 4) {
  std::string out;
  writeScalar(out, text, place, column, indent);
  return out;
}

// An empty expected value cannot clash with a real result, since even the empty text is written as
// two quotes.
struct Case {
  std::string text;
  std::string expected;  // empty: the text stands plain, unchanged
};

// A failing case shows its text, not the bytes of the record.
void PrintTo(const Case& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text);
}

class ScalarForm : public testing::TestWithParam<Case> {};

TEST_P(ScalarForm, IsWrittenAsExpected) {
  const Case& c = GetParam();
  const std::string& expected = c.expected.empty() ? c.text : c.expected;
  EXPECT_EQ(written(c.text), expected);
  // The same result is demanded for a mapping value, a key and a list item, so this table can only
  // hold texts whose form does not depend on place or indent. Texts that fold or become a literal
  // block need their own tests.
  EXPECT_EQ(written(c.text, ScalarPlace::SimpleKey, 0, 2), expected);
  EXPECT_EQ(written(c.text, ScalarPlace::ListItem, 6, 6), expected);
}

// Many rows pair a text that would read back as another type with a near miss that stays plain:
// 1:20 is quoted but 1:60 is not, and 2024-02-30 is plain because no such day exists. The s suffix
// on the NUL row keeps the literal from ending at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, ScalarForm,
    testing::Values(
        Case{"true", R"("true")"}, Case{"yes", R"("yes")"}, Case{"Yes", R"("Yes")"},
        Case{"y", R"("y")"}, Case{"on", R"("on")"}, Case{"off", R"("off")"}, Case{"tRUE", ""},
        Case{"null", R"("null")"}, Case{"~", R"("~")"}, Case{"", R"("")"}, Case{"123", R"("123")"},
        Case{"0x1F", R"("0x1F")"}, Case{"0b101", R"("0b101")"}, Case{"0o17", R"("0o17")"},
        Case{"017", R"("017")"}, Case{"08", R"("08")"}, Case{"1_000", R"("1_000")"}, Case{"_1", ""},
        Case{"0x", ""}, Case{"1e3", R"("1e3")"}, Case{"1.5", R"("1.5")"}, Case{"3.10", R"("3.10")"},
        Case{"1.2.3", ""}, Case{"1e400", ""}, Case{".inf", R"(".inf")"}, Case{".NaN", R"(".NaN")"},
        Case{"NaN", ""}, Case{"1:20", R"("1:20")"}, Case{"1:60", ""},
        Case{"2024-08-29", R"("2024-08-29")"}, Case{"2024-02-30", ""},
        Case{"2024-2-29 10:20:30,5", R"("2024-2-29 10:20:30,5")"},
        Case{"2024-08-29T10:20:30Z", R"("2024-08-29T10:20:30Z")"}, Case{"2024-08-29T10:20:30", ""},
        Case{"<<", R"("<<")"}, Case{"- x", "'- x'"}, Case{"-x", ""}, Case{"-", "'-'"},
        Case{"---", "'---'"}, Case{"a: b", "'a: b'"}, Case{"a:b", ""}, Case{"a:", "'a:'"},
        Case{"#x", "'#x'"}, Case{"x #y", "'x #y'"}, Case{"x#y", ""}, Case{"@x", "'@x'"},
        Case{"`x", "'`x'"}, Case{"'x", "'''x'"}, Case{"it's", ""}, Case{"\"x", "'\"x'"},
        Case{"x ", "'x '"}, Case{" x", "' x'"}, Case{" ", "' '"}, Case{"a  b", ""},
        Case{"a\tb", R"("a\tb")"}, Case{"a\rb", R"("a\rb")"}, Case{"a\0b"s, R"("a\0b")"},
        Case{"a\u0085b", R"("a\Nb")"}, Case{"café", ""}, Case{"\U0001F600", R"("\U0001F600")"},
        Case{"\uFEFFab", R"("\uFEFFab")"}, Case{"a \nb", R"("a \nb")"}, Case{"a\nb ", R"("a\nb ")"},
        Case{"a\r\nb", R"("a\r\nb")"}, Case{"\xFF", "!!binary /w=="},
        Case{"caf\xE9", "!!binary Y2Fm6Q=="},
        // The keys of the compose document.
        Case{"services", ""}, Case{"image", ""}, Case{"environment", ""}, Case{"networks", ""},
        Case{"nginx:1.25", ""}),
    NameBy<&Case::text>());

// Every escape of the double-quoted form, and its choice of \x, \u and \U.
TEST(DoubleQuoted, EscapesEveryCharacterItCannotCarry) {
  EXPECT_EQ(written("\a\b\t\v\f\x1B\"\\ x"), R"("\a\b\t\v\f\e\"\\ x")");
  EXPECT_EQ(written("\x01\x1F\x7F\u0080\u009F x"), R"("\x01\x1F\x7F\x80\x9F x")");
  EXPECT_EQ(written("\uFFFE\uFFFF\u2028\u2029 \t"), R"("\uFFFE\uFFFF\L\P \t")");
  // The highest code point and the first one beyond four hex digits both take the eight-digit
  // form.
  EXPECT_EQ(written("\U0010FFFF\U00010000\t"), R"("\U0010FFFF\U00010000\t")");
  EXPECT_EQ(written("\u00A0\uD7FF\uE000\uFFFD\t"), "\"\u00A0\uD7FF\uE000\uFFFD\\t\"");
}

TEST(DoubleQuoted, TakesTextsThatWouldReadBackAsAnotherTypeEvenWhenTheyHoldQuotes) {
  EXPECT_EQ(written("-1:20"), R"("-1:20")");
  EXPECT_EQ(written("+.5"), R"("+.5")");
}

TEST(SingleQuoted, WritesLineAndParagraphSeparatorsUnchangedAndEndsTheLine) {
  // The separator is itself a line break, so the continuation gets the four-space indent, which
  // reading strips again. In the next case the indent comes once, before b, and not between the
  // two separators.
  EXPECT_EQ(written("a\u2028b"), "'a\u2028    b'");
  EXPECT_EQ(written("a\u2029\u2029b"), "'a\u2029\u2029    b'");
  // Blanks next to the separator would be lost on reading: double quotes then.
  EXPECT_EQ(written("a \u2028b"), R"("a \Lb")");
  EXPECT_EQ(written("a\u2028 b"), R"("a\L b")");
}

struct Literal {
  std::string text;
  std::string expected;
  // What writeScalar must return: true when the output already finishes with a line break.
  bool endsLine;
};

// A failing case shows its text, not the bytes of the record.
void PrintTo(const Literal& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text);
}

class LiteralBlock : public testing::TestWithParam<Literal> {};

TEST_P(LiteralBlock, IsWrittenWithItsIndicators) {
  std::string out;
  const bool endsLine = writeScalar(out, GetParam().text, ScalarPlace::ListItem, 6, 6);
  EXPECT_EQ(out, GetParam().expected);
  EXPECT_EQ(endsLine, GetParam().endsLine);
}

// The header follows from the text's two ends. No final break gives "-", a single one after
// content gives no sign, and extra ones, or a text that is only a break, give "+". A leading blank
// or break adds the digit 2, which is relative to the parent and so not the full indent of 6.
// Empty lines receive no indentation.
INSTANTIATE_TEST_SUITE_P(
    Forms, LiteralBlock,
    testing::Values(Literal{"MOTD=first line\nsecond line",
                            "|-\n      MOTD=first line\n      second line", false},
                    Literal{" indented\nnext\n\n", "|2+\n       indented\n      next\n\n", true},
                    Literal{"\n", "|2+\n\n", true}, Literal{"a\n", "|\n      a\n", true},
                    Literal{"a\n\nb", "|-\n      a\n\n      b", false},
                    Literal{"\na", "|2-\n\n      a", false},
                    Literal{"a\u2028b\nc", "|-\n      a\u2028      b\n      c", false},
                    Literal{"a\n\u2028b", "|-\n      a\n\u2028      b", false},
                    Literal{"a\nb\u2029", "|\n      a\n      b\u2029", true},
                    Literal{"a\n\u2029", "|+\n      a\n\u2029", true}),
    NameBy<&Literal::text>());

TEST(LiteralBlock, GivesWayToDoubleQuotesWhereItCannotCarryTheText) {
  EXPECT_EQ(written("a\nb", ScalarPlace::SimpleKey), R"("a\nb")");
  EXPECT_EQ(written("a\n\tb"), R"("a\n\tb")");
  EXPECT_EQ(written("a\n b"), "|-\n    a\n     b");  // a blank after a break is content
}

TEST(Base64, WritesLongTextsAsALiteralBlockOfSeventyCharacterLines) {
  std::string out;
  // 60 bytes encode to 80 characters, split here as 70 and 10.
  EXPECT_TRUE(writeScalar(out, std::string(60, '\xFF'), ScalarPlace::ListItem, 6, 6));
  EXPECT_EQ(out,
            "!!binary |\n      " + std::string(70, '/') + "\n      " + std::string(10, '/') + "\n");
  // 51 bytes make 68 characters, one line; 52 bytes make 72.
  EXPECT_EQ(written(std::string("\xFF").append(50, 'a')).find('\n'), std::string::npos);
  // The leading \xFF makes the otherwise ASCII text invalid UTF-8, which is what selects !!binary.
  EXPECT_EQ(written(std::string("\xFF").append(51, 'a')).substr(0, 11), "!!binary |\n");
}

TEST(Base64, MalformedSequencesAllTakeIt) {
  // In order: overlong forms of two and three bytes, a surrogate, a value above U+10FFFF, a lone
  // continuation byte, a truncated sequence and a byte that cannot start one.
  for (const std::string text :
       {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "a\xC3", "\xF8"}) {
    EXPECT_EQ(written(text).substr(0, 9), "!!binary ") << testing::PrintToString(text);
  }
}

// Folding: columns count characters, the break goes at the first allowed space past column 80;
// a simple key never folds.
TEST(Folding, BreaksAListItemAtTheFirstSpacePastTheWidthButNeverASimpleKey) {
  const struct {
    const char* what;
    std::string text;
    std::string item;
    std::string key;
  } cases[] = {
      {"plain",
       "JAVA_OPTS=-Xms512m -Xmx1024m -XX:+UseG1GC -XX:MaxGCPauseMillis=200 "
       "-Dfile.encoding=UTF-8 -Duser.timezone=UTC",
       "JAVA_OPTS=-Xms512m -Xmx1024m -XX:+UseG1GC -XX:MaxGCPauseMillis=200 "
       "-Dfile.encoding=UTF-8\n      -Duser.timezone=UTC",
       "JAVA_OPTS=-Xms512m -Xmx1024m -XX:+UseG1GC -XX:MaxGCPauseMillis=200 "
       "-Dfile.encoding=UTF-8 -Duser.timezone=UTC"},
      // The second space of a broken pair is escaped.
      {"double-quoted",
       "GREETING=\tHello there, this value is long enough to pass the preferred width  of eighty "
       "columns",
       "\"GREETING=\\tHello there, this value is long enough to pass the preferred width\n"
       "      \\ of eighty columns\"",
       "\"GREETING=\\tHello there, this value "
       "is long enough to pass the preferred width  of eighty columns\""},
  };
  for (const auto& c : cases) {
    // Starting at column 6, the plain text has a space at column 72, which is too early, and the
    // next at column 94, where it breaks.
    EXPECT_EQ(written(c.text, ScalarPlace::ListItem, 6, 6), c.item) << c.what;
    EXPECT_EQ(written(c.text, ScalarPlace::SimpleKey, 6, 6), c.key) << c.what;
  }
}

TEST(Folding, CountsCharactersNotBytes) {
  // 79 two-byte characters from column 0 reach column 79: no break yet; one more and there is.
  const std::string e = "\u00E9";
  std::string text;
  for (int i = 0; i < 80; ++i)
    text += e;
  // The loop yields 80 characters in 160 bytes, so the space sits at column 80, not yet past the
  // width. One more character moves it to 81 and the line breaks.
  EXPECT_EQ(written(text + " x", ScalarPlace::MappingValue, 0, 2), text + " x");
  EXPECT_EQ(written(text + e + " x", ScalarPlace::MappingValue, 0, 2), text + e + "\n  x");
}

TEST(Folding, NeverBreaksARunOfSpacesInPlainOrSingleQuotes) {
  const std::string head(81, 'a');
  // A fold reads back as one space and blanks around it are stripped, so breaking inside the
  // double space would lose one. The break waits for the single space before c.
  EXPECT_EQ(written(head + "  b c", ScalarPlace::MappingValue, 0, 2), head + "  b\n  c");
  EXPECT_EQ(written("'" + head + "  b c", ScalarPlace::MappingValue, 0, 2),
            "'''" + head + "  b\n  c'");
  // A space at the very end is never replaced, nor one right after another space.
  EXPECT_EQ(written(head + " ", ScalarPlace::MappingValue, 0, 2), "'" + head + " '");
}

TEST(Folding, DoubleQuotedBreaksBeforeEveryRunAndEscapesWhatFollows) {
  const std::string head(81, 'a');
  // Of the three spaces, the first becomes the break, the second is escaped so that reading does
  // not strip it as indentation, and the third can then follow unescaped.
  EXPECT_EQ(written(head + "   b\t", ScalarPlace::MappingValue, 0, 2),
            "\"" + head + "\n  \\  b\\t\"");
}

TEST(Folding, SingleQuotedCountsTheDoubledQuote) {
  // The opening quote and 40 doubled quotes put the column at 81 before the space.
  const std::string quotes(40, '\'');
  // The raw text has only 40 characters before the space, so a break here proves that written
  // columns are counted.
  EXPECT_EQ(written(quotes + " x", ScalarPlace::MappingValue, 0, 2),
            std::string(81, '\'') + "\n  x'");
}

struct KeyCase {
  std::string key;
  bool simple;
};

// A failing case shows its key, not the bytes of the record.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.key);
}

class SimpleKey : public testing::TestWithParam<KeyCase> {};

TEST_P(SimpleKey, IsDecidedByLineBreaksAndLength) {
  EXPECT_EQ(isSimpleKey(GetParam().key), GetParam().simple) << GetParam().key.size();
}

// The limit of 128 applies to the text before escaping: 64 letters and 32 control characters are
// 96 characters and pass, although escaping as \x01 would widen them to 192. A line break rules a
// key out even when its !!binary form would fit on one line, as the last row shows.
INSTANTIATE_TEST_SUITE_P(
    Keys, SimpleKey,
    testing::Values(KeyCase{std::string(128, 'k'), true}, KeyCase{std::string(129, 'k'), false},
                    KeyCase{std::string(64, 'a') + std::string(32, '\x01'), true},
                    KeyCase{"", true}, KeyCase{"a\nb", false}, KeyCase{"a\rb", false},
                    KeyCase{"a\u0085b", false}, KeyCase{"a\u2028b", false},
                    KeyCase{"a\u2029b", false},
                    // !!binary: 51 bytes make one line of 68 characters; 52 bytes do not.
                    KeyCase{std::string("\xFF").append(50, 'a'), true},
                    KeyCase{std::string("\xFF").append(51, 'a'), false}, KeyCase{"\xFF\n", false}),
    NameBy<&KeyCase::key>());

}  // namespace
}  // namespace recompose
