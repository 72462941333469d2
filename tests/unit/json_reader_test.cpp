// SPDX-License-Identifier: Apache-2.0
// The JSON reader against nlohmann-json (json_oracle.h): the same verdict on every text, the same
// values for every text both accept; and what is the reader's own: refusing deep nesting, building
// only the members kept, the elements' texts.
#include "json/json_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "json_oracle.h"
#include "test_support.h"

namespace recompose::json {
namespace {

using json_oracle::Json;
using json_oracle::readArray;

void expectAsTheLibrary(std::string_view text) {
  SCOPED_TRACE(::testing::PrintToString(std::string(text)));
  const char* disagreement = json_oracle::disagreement(text);
  EXPECT_EQ(disagreement, nullptr) << disagreement;
}

TEST(JsonReader, ReadsTheCapturedInspectionsAsTheLibraryDoes) {
  for (const char* name : {"engine-containers.json", "engine-images.json", "engine-networks.json",
                           "engine-volumes.json", "podman-containers.json", "podman-images.json",
                           "podman-networks.json", "podman-volumes.json"}) {
    SCOPED_TRACE(name);
    const std::string text =
        test_support::readFile(std::filesystem::path(RECOMPOSE_TEST_DATA) / name);
    ASSERT_FALSE(text.empty());
    EXPECT_FALSE(readArray(text).refusal);
    expectAsTheLibrary(text);
  }
}

// Texts the library refuses, which the reader must refuse too, and valid ones, which it must read
// into the library's values: the forms a client prints, the rare ones and the edges.
TEST(JsonReader, GivesTheLibrarysVerdictAndValues) {
  const std::string cases[] = {
      "",
      " ",
      "[",
      "]",
      "[]",
      " [ ] \n",
      "[\n        {\"a\" :\t\r\n                 1 }  \n  ,{}                ]                ",
      "[] x",
      "[][]",
      "[,]",
      "[{},]",
      "[{} {}]",
      "{}",
      "null",
      "[{\"a\":1,}]",
      "[{\"a\" 1}]",
      "[{a:1}]",
      "[{\"a\":[1,]}]",
      "[{\"a\":[1 2]}]",
      "[{\"a\":\"b}]",
      "[{\"a\":\"\\q\"}]",
      "[{\"a\":\"\\u12\"}]",
      "[{\"a\":\"\\u12G4\"}]",
      "[\"a\nb\"]",
      "[\"a\tb\"]",
      std::string("[\"a\0b\"]", 7),
      std::string("[{}]\0", 5),
      std::string("[\0]", 3),
      "[\"\x7f\"]",
      "[\"\xff\"]",
      "[\"\xc0\x80\"]",
      "[\"\xc1\xbf\"]",
      "[\"\xc3\xa9\"]",
      "[\"\xc3\"]",
      "[\"\xe0\x9f\xbf\"]",
      "[\"\xe0\xa0\x80\"]",
      "[\"\xed\x9f\xbf\"]",
      "[\"\xed\xa0\x80\"]",
      "[\"\xef\xbf\xbf\"]",
      "[\"\xf0\x8f\xbf\xbf\"]",
      "[\"\xf0\x90\x80\x80\"]",
      "[\"\xf4\x8f\xbf\xbf\"]",
      "[\"\xf4\x90\x80\x80\"]",
      "[\"\xf5\x80\x80\x80\"]",
      "[\"\xe2\x82\"]",
      "[\"\\u00e9\\u20AC\\ud83d\\ude00\\/\\\\\\\"\\b\\f\\n\\r\\t\"]",
      "[\"\\ud83d\"]",
      "[\"\\ud83dx\"]",
      "[\"\\ude00\"]",
      "[\"\\ud83d\\u0041\"]",
      "[\"\\u0000\"]",
      "[0, -0, 1, -1, 18446744073709551615, -9223372036854775808]",
      "[18446744073709551616]",
      "[-9223372036854775809]",
      "[1.5]",
      "[1e3]",
      "[-1E-3]",
      "[01]",
      "[-]",
      "[1.]",
      "[.5]",
      "[1e]",
      "[+1]",
      "[true,false,null]",
      "[tru]",
      "[nul]",
      "[nulll]",
      "[True]",
      "[{\"a\":1,\"a\":{\"b\":2}}]",
      "[{\"b\":1,\"a\":2,\"a\":[3]}]",
      "[{\"b\":1,\"a\":2,\"b\":{\"d\":[],\"c\":{},\"d\":\"x\"},\"a\":null,\"\u00e9\":0,"
      "\"\\u00e9\":1}]",
      "[{\"a\":\"x\\ny\",\"b\":\"\\u003c\\u0026\\u003e\",\"c\\\"\":\"\"},{\"a\":\"z\"}]",
      "\xef\xbb\xbf[{}]",
      std::string(100, '[') + std::string(100, ']'),
      std::string(101, '[') + std::string(99, ']'),
      // Beyond a double's range, refused; below it, zero; between, correctly rounded.
      "[1.7976931348623157e308, 1.7976931348623159e308]",
      "[1e309]",
      "[-1e400]",
      "[{\"unread\":1e400}]",
      "[1e-400, -1e-400, 4.9e-324, 2.2250738585072014e-308, 0.1, 0.30000000000000004]",
      "[0e99999, 0.000e-99999, 1E+2, 1e+0, -0.0, 123456789012345678901234567890]",
      // Appended piece by piece: GCC 12 wrongly warns of an overlap in "..." + std::string.
      std::string("[").append(400, '9').append("]"),
      std::string("[0.").append(400, '0').append("1]"),
      "[{\"MaxFailureRatio\": 0.25, \"Delay\": 5e9}]",
      // Faults a reader could let through: a lone low surrogate, two high ones, a control
      // character at each place in a word of the 8-byte scan (below), a fraction without digits
      // in a member that is not built (JsonReader.ChecksWhatItDoesNotBuild).
      "[\"\\udc00\"]",
      "[\"\\udfff\"]",
      "[\"\\ud800\\ud800\"]",
      "[\"\\udbff\\udbff\"]",
      "[\"\\ud800\\udc00\\udbff\\udfff\"]",
      "[\"\\u0000\\u0000x\\u0001\"]",
  };
  for (const std::string& text : cases)
    expectAsTheLibrary(text);
}

// Strings are scanned 8 bytes at a time: each kind of byte that ends a plain run, at every place
// in a word.
TEST(JsonReader, ReadsAStringWhateverByteEndsItsPlainRun) {
  for (const std::string stop : {"\\n", "\\u00e9", "\xc3\xa9", "\x01", "\x1f", "\xff", "\x7f"}) {
    for (std::size_t before = 0; before < 17; ++before) {
      for (std::size_t after : {0, 3, 9}) {
        const std::string text =
            std::string("[\"").append(before, 'a').append(stop).append(after, 'b').append("\"]");
        expectAsTheLibrary(text);
        expectAsTheLibrary(std::string("[{\"")
                               .append(before, 'k')
                               .append(stop)
                               .append("\":")
                               .append(text)
                               .append("}]"));
      }
    }
  }
}

constexpr Member kInner[] = {{"Networks"}};
constexpr Member kKeep[] = {{"Id"}, {"Settings", kInner}};

TEST(JsonReader, BuildsOnlyTheMembersKept) {
  const json_oracle::ArrayRead read = readArray(R"([{"Id":"a","State":{"x":[1,{"y":null}]},
      "Settings":{"Ports":{},"Networks":{"n":{"Aliases":["a"]}}},"Id":"b"}, 7])",
                                                kKeep);
  ASSERT_FALSE(read.refusal);
  ASSERT_EQ(read.elements.size(), 2u);
  EXPECT_EQ(read.elements[0],
            Json::parse(R"({"Id":"b","Settings":{"Networks":{"n":{"Aliases":["a"]}}}})"));
  EXPECT_EQ(read.elements[1], Json(7));
}

// A member that is not built is checked as strictly as one that is.
TEST(JsonReader, ChecksWhatItDoesNotBuild) {
  for (const std::string value :
       {"[1,]", "\"\xff\"", "1.", "1.e5", "1e", "1e+", "1E-", "-", "1e400", "\"\\udc00\"",
        "\"\\ud800\\ud800\"", "\"\\ud800\\u0041\"", "\"aaaaaaaaaa\x1f\"", "\"\x1f\"", "{\"a\":}"}) {
    SCOPED_TRACE(value);
    for (const char* key : {"State", "Id"}) {
      const std::string text = std::string(R"([{")") + key + "\":" + value + "}]";
      EXPECT_EQ(readArray(text, kKeep).refusal, Refusal::not_json);
      EXPECT_FALSE(json_oracle::libraryParse(text));
    }
  }
}

// Nesting is bounded where it is built: 512 levels are read, deeper text is refused as such,
// before or after a member that is not JSON. What is only checked may nest deeper.
TEST(JsonReader, RefusesDeepNestingInOneLine) {
  const auto nested = [](std::size_t levels, std::string_view inside = "0") {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i)
      text += i % 2 ? "{\"a\":" : "[";
    text += inside;
    for (std::size_t i = levels; i-- > 0;)
      text += i % 2 ? "}" : "]";
    return text;
  };
  Document document;
  Refusal refusal = Refusal::not_json;
  EXPECT_TRUE(readValue(nested(kMaxDepth), document, refusal));
  EXPECT_FALSE(readArray(nested(kMaxDepth)).refusal);
  EXPECT_FALSE(readValue(nested(kMaxDepth + 1), document, refusal));
  EXPECT_EQ(refusal, Refusal::too_deep);
  EXPECT_EQ(readArray(nested(kMaxDepth + 1)).refusal, Refusal::too_deep);
  EXPECT_EQ(readArray(nested(100000)).refusal, Refusal::too_deep);
  EXPECT_EQ(readArray(nested(kMaxDepth - 1, "x")).refusal, Refusal::not_json);
  EXPECT_EQ(refusalText(Refusal::too_deep), "output nests deeper than 512 levels");
  EXPECT_FALSE(readArray("[{\"State\":" + nested(100000) + "}]", kKeep).refusal);
  EXPECT_EQ(readArray("[{\"State\":" + nested(100000, "x") + "}]", kKeep).refusal,
            Refusal::not_json);
  EXPECT_TRUE(readValue(nested(100000), document, refusal, 0));
  ASSERT_EQ(document.nodes.size(), 1u);
  EXPECT_EQ(document.nodes[0].type, Node::Type::array);
  EXPECT_FALSE(readValue(nested(100000, "x"), document, refusal, 0));
  EXPECT_EQ(refusal, Refusal::not_json);
  expectAsTheLibrary(nested(kMaxDepth));
  expectAsTheLibrary(nested(kMaxDepth + 1));
}

TEST(JsonReader, RefusesAnotherValueAsNotAnArray) {
  for (const std::string text : {"{}", " null", "\"[\"", "-1", "7", "true", "{\"a\":", "fals"})
    EXPECT_EQ(readArray(text).refusal, Refusal::not_array) << text;
  for (const std::string text : {"", "  ", "x[]", "\xef\xbb[]", "]"})
    EXPECT_EQ(readArray(text).refusal, Refusal::not_json) << text;
  EXPECT_EQ(refusalText(Refusal::not_array), "output is not a JSON array");
  EXPECT_EQ(refusalText(Refusal::not_json), "output is not JSON");
}

// Each element's text as the array holds it, blanks around it left out, whatever its strings hold.
TEST(JsonReader, GivesEachElementsText) {
  const struct {
    std::string text;
    std::vector<std::string> elements;
  } cases[] = {
      {"[]", {}},
      {" \r\n\t[ \n ] \n", {}},
      {"[1]", {"1"}},
      {"[ 1 , \"a\" ,null\n]", {"1", "\"a\"", "null"}},
      {R"([{"a":[1,{"b":"]"}]},[[]],{}])", {R"({"a":[1,{"b":"]"}]})", "[[]]", "{}"}},
      {R"(["a,b", "c]d", "{"])", {R"("a,b")", R"("c]d")", R"("{")"}},
      {R"(["\"", "\\", "\\\"]", "x\\"])", {R"("\"")", R"("\\")", R"("\\\"]")", R"("x\\")"}},
      {"[{\n    \"Id\": \"c1\"\n}, {\n    \"Id\": \"c2\"\n}]\n",
       {"{\n    \"Id\": \"c1\"\n}", "{\n    \"Id\": \"c2\"\n}"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ArrayReader reader(c.text, kKeep);
    Document element;
    std::vector<std::string> texts;
    ArrayReader::Next next;
    while ((next = reader.next(element)) == ArrayReader::Next::element)
      texts.emplace_back(reader.elementText());
    EXPECT_EQ(next, ArrayReader::Next::end);
    EXPECT_EQ(texts, c.elements);
  }
}

}  // namespace
}  // namespace recompose::json
