// SPDX-License-Identifier: Apache-2.0
#include "yaml/implicit_type.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace recompose {
namespace {

using test_support::NameBy;

using T = ImplicitType;

// Each row pairs the text of a plain YAML scalar with the type that implicitType must read from
// it. One parameterized test serves all the tables below, and every table covers one family of
// spellings, with near misses beside the valid forms. The whole text has to match a form; what
// matches none is a String. Several rows sit on either side of a numeric limit, where the type
// depends on the value and not on the spelling alone.
struct Case {
  std::string text;
  ImplicitType type;
};

// A failing case shows its text, not the bytes of the record.
void PrintTo(const Case& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text);
}

// The fixture holds no state. Every row becomes a test of its own that gets its data from
// GetParam(), so a failing row does not hide the others.
class Implicit : public testing::TestWithParam<Case> {};

TEST_P(Implicit, ReadsAsItsType) {
  EXPECT_EQ(implicitType(GetParam().text), GetParam().type) << GetParam().text;
}

// Case matters by pattern: "TRUE" and "Off" are words, while the mixed "tRUE" and "nULL" are plain
// strings. The empty text is Null, not an empty string. Not-a-number needs its dot, so ".NAN" is a
// Float and "NaN" a String, and one extra character, as in "yes!", ends the match.
INSTANTIATE_TEST_SUITE_P(ReservedWords, Implicit,
                         testing::Values(Case{"Y", T::Bool}, Case{"NO", T::Bool},
                                         Case{"Off", T::Bool}, Case{"TRUE", T::Bool},
                                         Case{"tRUE", T::String}, Case{"nULL", T::String},
                                         Case{"", T::Null}, Case{"NULL", T::Null},
                                         Case{"-.Inf", T::Float}, Case{".NAN", T::Float},
                                         Case{"NaN", T::String}, Case{"<<", T::Merge},
                                         Case{"yes!", T::String}),
                         NameBy<&Case::text>());

// After a leading dot an underscore may stand only singly between digits, in the fraction or the
// exponent: ".5_5" passes, while ".5__5", "._5" and ".5_" do not. A value too large for a double
// is a String, as with ".5e400", but one too small, ".5e-400", stays a Float.
INSTANTIATE_TEST_SUITE_P(DotFloats, Implicit,
                         testing::Values(Case{".5", T::Float}, Case{".5e3", T::Float},
                                         Case{".5E-3", T::Float}, Case{".5_5", T::Float},
                                         Case{".5e1_0", T::Float}, Case{".5__5", T::String},
                                         Case{"._5", T::String}, Case{".5_", T::String},
                                         Case{".", T::String}, Case{".e5", T::String},
                                         Case{".5e", T::String}, Case{".5.5", T::String},
                                         Case{".5e400", T::String}, Case{".5e-400", T::Float}),
                         NameBy<&Case::text>());

// Dates are checked against the calendar: 1900 is divisible by 100 but not by 400, so it has no 29
// February, while 2000 and 0000 do. Month and day take one or two digits, the year four. Hours,
// minutes and seconds are range-checked, the offset is not, so "+99:99" passes, yet it needs its
// colon. The form with T takes a zone; the form with spaces takes none, so "2024-1-1 10:00:00Z" is
// a String. A fraction may follow a comma there, and a dot without digits is refused.
INSTANTIATE_TEST_SUITE_P(
    Timestamps, Implicit,
    testing::Values(Case{"2024-08-29", T::Timestamp}, Case{"2024-8-9", T::Timestamp},
                    Case{"2024-02-29", T::Timestamp}, Case{"2023-02-29", T::String},
                    Case{"1900-02-29", T::String}, Case{"2000-02-29", T::Timestamp},
                    Case{"0000-02-29", T::Timestamp}, Case{"2024-04-31", T::String},
                    Case{"2024-12-31", T::Timestamp}, Case{"2024-13-01", T::String},
                    Case{"2024-00-01", T::String}, Case{"2024-01-00", T::String},
                    Case{"2024-001-01", T::String}, Case{"20240-01-01", T::String},
                    Case{"2024-1-1t1:2:3-05:00", T::Timestamp},
                    Case{"2024-1-1T23:59:59.123456789+99:99", T::Timestamp},
                    Case{"2024-1-1T24:00:00Z", T::String}, Case{"2024-1-1T10:60:00Z", T::String},
                    Case{"2024-1-1T10:00:60Z", T::String},
                    Case{"2024-1-1T10:00:00+0500", T::String},
                    Case{"2024-1-1T10:00:00 Z", T::String}, Case{"2024-1-1T10:00:00.Z", T::String},
                    Case{"2024-1-1   10:00:00", T::Timestamp},
                    Case{"2024-1-1 10:00:00,5", T::Timestamp},
                    Case{"2024-1-1 10:00:00Z", T::String}, Case{"2024-1-1 10:00", T::String},
                    Case{"2024-1-1 ", T::String}, Case{"2024-1-1x", T::String}),
    NameBy<&Case::text>());

// Without a sign the limit is 2^64-1, 18446744073709551615; with one it is the signed 64-bit
// range, so "+9223372036854775808" is already a Float. Decimal text past the limit falls back to
// Float, but hexadecimal text has no float form and becomes a String. "0778" is no octal number
// because of its 8 and is a Float too. Octal 02 followed by 21 zeros is 2^64, one past the limit.
// Underscores may repeat, lead or trail, provided that a digit remains: "0x_1" is an Int, "0b_" is
// not.
INSTANTIATE_TEST_SUITE_P(
    Ints, Implicit,
    testing::Values(Case{"0", T::Int}, Case{"-0", T::Int}, Case{"+0", T::Int}, Case{"00", T::Int},
                    Case{"0777", T::Int}, Case{"0778", T::Float}, Case{"0x", T::String},
                    Case{"0xfF", T::Int}, Case{"0XAB", T::Int}, Case{"0o", T::String},
                    Case{"0O17", T::Int}, Case{"0o18", T::String}, Case{"0B1", T::Int},
                    Case{"0b2", T::String}, Case{"1_2_3", T::Int}, Case{"1__", T::Int},
                    Case{"+_1", T::Int}, Case{"0x_1", T::Int}, Case{"0b_", T::String},
                    Case{"-", T::String}, Case{"+", T::String}, Case{"-_", T::String},
                    Case{"9223372036854775807", T::Int}, Case{"+9223372036854775807", T::Int},
                    Case{"+9223372036854775808", T::Float}, Case{"-9223372036854775808", T::Int},
                    Case{"-9223372036854775809", T::Float}, Case{"18446744073709551615", T::Int},
                    Case{"18446744073709551616", T::Float}, Case{"0xFFFFFFFFFFFFFFFF", T::Int},
                    Case{"0x10000000000000000", T::String}, Case{"-0x8000000000000000", T::Int},
                    Case{"-0x8000000000000001", T::String}, Case{"01777777777777777777777", T::Int},
                    Case{"02000000000000000000000", T::Float}),
    NameBy<&Case::text>());

// The value decides, not the size of the exponent: "0.000001e314" is 1e308 and fits a double,
// "0.0001e314" is 1e310 and becomes a String. The rows ending in 157e308 and 159e308 sit on either
// side of the largest double. Zero survives a huge exponent, as in "0e99999", and an exponent too
// long for an integer must still count as overflow. Digits are needed on at least one side of the
// dot, so "1.e5" passes and "-.e5" does not.
INSTANTIATE_TEST_SUITE_P(
    Floats, Implicit,
    testing::Values(Case{"1.", T::Float}, Case{"-1.5e+3", T::Float}, Case{"+.5", T::Float},
                    Case{"1_0.0_1", T::Float}, Case{"1e3", T::Float}, Case{"1e", T::String},
                    Case{"1.e5", T::Float}, Case{"-.e5", T::String}, Case{"1.5.", T::String},
                    Case{"1e400", T::String}, Case{"-1e400", T::String}, Case{"1e-400", T::Float},
                    Case{"1.7976931348623157e308", T::Float},
                    Case{"1.7976931348623159e308", T::String}, Case{"0.000001e314", T::Float},
                    Case{"0.0001e314", T::String}, Case{"1e99999999999999999999999", T::String},
                    Case{"0e99999", T::Float}, Case{"12abc", T::String}, Case{"-x", T::String}),
    NameBy<&Case::text>());

// Groups after the first are base-60 digits, 0 to 59, so "1:20" stands for 80 and "1:60" is a
// String. The first group may hold underscores but not begin with one. A dot after the last group
// turns the number into a Float, even with no digits behind it, and here a fraction may end in an
// underscore, unlike ".5_" above. The plain "1" shows that a number without a colon is still an
// Int.
INSTANTIATE_TEST_SUITE_P(Sexagesimal, Implicit,
                         testing::Values(Case{"1:20", T::Int}, Case{"1:60", T::String},
                                         Case{"-1:2:59", T::Int}, Case{"+1_0:05", T::Int},
                                         Case{"1:20.", T::Float}, Case{"1:20.5_", T::Float},
                                         Case{"1:200", T::String}, Case{"1:", T::String},
                                         Case{"_1:20", T::String}, Case{"1:2:", T::String},
                                         Case{"1:20:5a", T::String}, Case{"0:00", T::Int},
                                         Case{"1", T::Int}, Case{"1:2.3.4", T::String}),
                         NameBy<&Case::text>());

}  // namespace
}  // namespace recompose
