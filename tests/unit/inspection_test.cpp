// SPDX-License-Identifier: Apache-2.0
#include "inventory/inspection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "inventory/inspection_decoder.h"
#include "test_support.h"

namespace recompose {
namespace {

using test_support::NameBy;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Feeds output text of a container's inspection to decodeInspection and checks either the Env and
// Networks it returns or its exact error message. The text is a JSON array whose first element is
// the environment, an array of strings or null, and whose other elements are network names. Some
// tests also call decodePlain, which gives nullopt for output it declines, and decodeAny, so that
// the same bytes give the same result whichever path reads them. The ID passed along is checked in
// the error messages, which begin with it.
TEST(DecodeInspection, KeepsEnvironmentEntriesWhole) {
  auto inspection = decodeInspection(
      "c1", R"([["JAVA_OPTS=-Xms1m  -Xmx2m","MOTD=line1\nline2","Q=\"a\" \u003cb\u003e"],)"
            R"("shop_back","shop_default"])"
            "\n");
  ASSERT_TRUE(inspection.ok()) << inspection.error().message;
  EXPECT_THAT(inspection.value().Env,
              ElementsAre("JAVA_OPTS=-Xms1m  -Xmx2m", "MOTD=line1\nline2", "Q=\"a\" <b>"));
  EXPECT_THAT(inspection.value().Networks, ElementsAre("shop_back", "shop_default"));
}

TEST(DecodeInspection, ReadsNullEnvironmentAndNoNetworks) {
  // A null environment reads as an empty Env, just as [] does, and not as an error.
  auto noEnv = decodeInspection("c1", "[null,\"bridge\"]\n");
  ASSERT_TRUE(noEnv.ok());
  EXPECT_THAT(noEnv.value().Env, IsEmpty());
  EXPECT_THAT(noEnv.value().Networks, ElementsAre("bridge"));

  // The environment alone is a complete answer, and a carriage return before the final newline is
  // accepted as white space.
  auto nothing = decodeInspection("c1", "[null]\r\n");
  ASSERT_TRUE(nothing.ok());
  EXPECT_THAT(nothing.value().Env, IsEmpty());
  EXPECT_THAT(nothing.value().Networks, IsEmpty());
}

TEST(DecodeInspection, KeepsOrderAndRepeats) {
  // "B=2" and "z" each occur twice and out of order, so collecting either list in a set, or
  // sorting it, would fail.
  auto inspection = decodeInspection("c1", R"([["B=2","A=1","B=2"],"z","a","z"])");
  ASSERT_TRUE(inspection.ok());
  EXPECT_THAT(inspection.value().Env, ElementsAre("B=2", "A=1", "B=2"));
  EXPECT_THAT(inspection.value().Networks, ElementsAre("z", "a", "z"));
}

// Outputs on either side of the fast path's edge: whichever path reads one, the result is the
// general decoder's.
struct PlainCase {
  std::string output;
  bool plain;  // Taken by the fast path.
  // Expected of both decoders even where `plain` is false: declining an output hands it on to the
  // general decoder and does not make it an error.
  std::vector<std::string> env;
  std::vector<std::string> networks;
};

// A failing case shows its output, not the bytes of the record.
void PrintTo(const PlainCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.output);
}

class DecodeEitherWay : public ::testing::TestWithParam<PlainCase> {};

TEST_P(DecodeEitherWay, GivesTheGeneralResult) {
  const PlainCase& c = GetParam();
  // Only whether the fast path takes the output is checked here; the values are compared below.
  std::optional<Inspection> plain = inspection_decoder::decodePlain(c.output);
  EXPECT_EQ(plain.has_value(), c.plain);
  for (auto decoded :
       {decodeInspection("c1", c.output), inspection_decoder::decodeAny("c1", c.output)}) {
    // A failed ASSERT leaves the test body, so value() is not reached on a result that holds an
    // error.
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_THAT(decoded.value().Env, ElementsAreArray(c.env));
    EXPECT_EQ(decoded.value().Networks, c.networks);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeEitherWay,
    ::testing::Values(
        PlainCase{"[[],\"a\"]", true, {}, {"a"}},  // An empty environment.
        PlainCase{"[null]", true, {}, {}},
        PlainCase{"[[\"\",\" ~!\"],\"\"] \t\r\n", true, {"", " ~!"}, {""}},  // Empty; 0x20, 0x7E.
        PlainCase{"[[\"a\"] ,\"b\"]", false, {"a"}, {"b"}},  // White space between tokens.
        PlainCase{" [null]", false, {}, {}},
        PlainCase{"[[\"a\\/b\"]]", false, {"a/b"}, {}},  // An escape.
        PlainCase{"[[\"\x7f\"]]", false, {"\x7f"}, {}},  // Past printable ASCII.
        PlainCase{"[[\"caf\xc3\xa9\"]]", false, {"caf\xc3\xa9"}, {}},
        PlainCase{"\xef\xbb\xbf[null,\"a\"]", false, {}, {"a"}},  // A byte order mark.
        PlainCase{"[[\"a\\u0000b\"],\"\\ud83d\\ude00\"]",
                  false,
                  {std::string("a\0b", 3)},
                  {"\xf0\x9f\x98\x80"}}),
    NameBy<&PlainCase::output>());

struct MalformedCase {
  // Only the fault itself; the test puts "inspect abc123: " before it.
  std::string output;
  std::string message;
};

// A failing case shows its output, not the bytes of the record.
void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.output);
}

class DecodeMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(DecodeMalformed, NamesTheContainerAndTheFault) {
  auto inspection = decodeInspection("abc123", GetParam().output);
  ASSERT_FALSE(inspection.ok());
  EXPECT_EQ(inspection.error().message, "inspect abc123: " + GetParam().message);
}

// Broken syntax wins over a wrong shape: the 100000 brackets left unclosed give "not valid JSON",
// while the same brackets closed give the fault of the place they stand in. A reader that recursed
// once per bracket could exhaust the stack on these. 1e400 is beyond the range of a double and
// counts as invalid JSON, not as a network name of the wrong type.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeMalformed,
    ::testing::Values(
        MalformedCase{"", "output is not valid JSON"},
        MalformedCase{"A=1 B=2  bridge \n", "output is not valid JSON"},
        MalformedCase{"[null,\"bridge\"] x", "output is not valid JSON"},
        MalformedCase{"[null][null]", "output is not valid JSON"},
        MalformedCase{"[\"A=1\",\"bridge\"", "output is not valid JSON"},
        MalformedCase{"[[\"A=\t1\"]]", "output is not valid JSON"},
        MalformedCase{"[[\"A=1\",]]", "output is not valid JSON"},
        MalformedCase{"[null,\"bridge\",]", "output is not valid JSON"},
        MalformedCase{"[nul]", "output is not valid JSON"},
        MalformedCase{"[[\"A=1", "output is not valid JSON"},
        MalformedCase{"[[\"A=1\"],1e400]", "output is not valid JSON"},
        // Nested as deep as it may be, and wrong whatever it holds.
        MalformedCase{"[[" + std::string(100000, '[') + std::string(100000, ']') + "]]",
                      "environment entry is not a string"},
        MalformedCase{"[null," + std::string(100000, '[') + std::string(100000, ']') + "]",
                      "network name is not a string"},
        MalformedCase{"{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
                      "output is not an array that begins with the environment"},
        MalformedCase{"[null," + std::string(100000, '[') + "]", "output is not valid JSON"},
        MalformedCase{"{}", "output is not an array that begins with the environment"},
        MalformedCase{"[]", "output is not an array that begins with the environment"},
        MalformedCase{"\"A=1\"", "output is not an array that begins with the environment"},
        MalformedCase{"[\"A=1\",\"bridge\"]", "environment is neither an array nor null"},
        MalformedCase{"[{\"A\":\"1\"}]", "environment is neither an array nor null"},
        MalformedCase{"[[\"A=1\",2]]", "environment entry is not a string"},
        MalformedCase{"[[null]]", "environment entry is not a string"},
        MalformedCase{"[null,\"bridge\",null]", "network name is not a string"},
        MalformedCase{"[null,[\"bridge\"]]", "network name is not a string"}),
    NameBy<&MalformedCase::output>());

// No JSON text holds a raw NUL byte, and a reader that took one for the end of its input would
// leave what follows it unread: neither path may.
TEST(DecodeInspection, RefusesANulByteOnEveryPath) {
  using namespace std::string_literals;
  // The s suffix takes the length from the literal. Built from a plain char pointer, "[null]\0xyz"
  // would end at the NUL and become the valid "[null]".
  for (const std::string& output : {"[null]\0xyz"s, "[null]\0"s, "[[\"A=1\"],\"n\"]\0 "s,
                                    "[null] \0[null]"s, "[\0null]"s, "[[\"A\0\"]]"s}) {
    SCOPED_TRACE(::testing::PrintToString(output));
    EXPECT_EQ(inspection_decoder::decodePlain(output), std::nullopt);
    for (const Result<Inspection>& decoded :
         {inspection_decoder::decodeAny("c1", output), decodeInspection("c1", output)}) {
      ASSERT_FALSE(decoded.ok());
      EXPECT_EQ(decoded.error().message, "inspect c1: output is not valid JSON");
    }
  }
}

}  // namespace
}  // namespace recompose
