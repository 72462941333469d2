// SPDX-License-Identifier: Apache-2.0
// The quick reader of the full inspections against the JSON library: whatever it accepts, the
// library accepts into the same document, and it declines whatever the library rejects.
#include "inventory/json_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace recompose::json_fields {
namespace {

using Json = nlohmann::json;

// The library's document of the node at `at` and what it holds. An object's members come in the
// order that the decoders see (Document::sortedMembers), which must be the library's: a member
// out of that order, or a key twice, is no document the library makes.
Json toJson(const Document& document, std::uint32_t at) {
  const Node& node = document.nodes[at];
  switch (node.type) {
    case Node::Type::null:
      return nullptr;
    case Node::Type::boolean:
      return node.flag;
    case Node::Type::integer:
      return node.number.integer;
    case Node::Type::unsigned_integer:
      return node.number.unsigned_integer;
    case Node::Type::floating:
      return node.number.floating;
    case Node::Type::string:
      return std::string(node.text);
    case Node::Type::array: {
      Json array = Json::array();
      for (std::uint32_t item = at + 1; item < node.end; item = document.nodes[item].end)
        array.push_back(toJson(document, item));
      return array;
    }
    case Node::Type::object:
      break;
  }
  Json object = Json::object();
  std::optional<std::string_view> previous;
  for (const std::uint32_t member : document.sortedMembers(at)) {
    const std::string_view key = document.nodes[member].key;
    if (previous && !(*previous < key)) return std::string("member out of order: ").append(key);
    object[std::string(key)] = toJson(document, member);
    previous = key;
  }
  return object;
}

// The elements the reader reads from `text`, keeping every member; false when it declines.
bool readAll(std::string_view text, std::vector<Json>& elements,
             std::span<const Member> keep = {}) {
  ArrayReader reader(text, keep);
  Document element;
  while (true) {
    const ArrayReader::Next next = reader.next(element);
    if (next == ArrayReader::Next::declined) return false;
    if (next == ArrayReader::Next::end) return true;
    elements.push_back(toJson(element, 0));
  }
}

void expectAsTheLibrary(std::string_view text, bool declinedToo) {
  SCOPED_TRACE(::testing::PrintToString(std::string(text)));
  std::vector<Json> elements;
  const bool read = readAll(text, elements);
  const Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
  const bool valid =
      !parsed.is_discarded() && parsed.is_array() && text.find('\0') == std::string_view::npos;
  if (read) {
    ASSERT_TRUE(valid);
    EXPECT_EQ(Json(elements), parsed);
  } else {
    EXPECT_EQ(valid, declinedToo);
  }
}

TEST(JsonReader, ReadsTheCapturedInspectionsAsTheLibraryDoes) {
  for (const char* name : {"engine-containers.json", "engine-images.json", "engine-networks.json",
                           "engine-volumes.json", "podman-containers.json", "podman-images.json",
                           "podman-networks.json", "podman-volumes.json"}) {
    SCOPED_TRACE(name);
    const std::string text =
        test_support::readFile(std::filesystem::path(RECOMPOSE_TEST_DATA) / name);
    ASSERT_FALSE(text.empty());
    std::vector<Json> elements;
    EXPECT_TRUE(readAll(text, elements));
    expectAsTheLibrary(text, false);
  }
}

// Texts the library rejects, which the reader must decline; and valid ones that it either reads
// into the library's document or declines (the second column: declined, as it should be).
TEST(JsonReader, AcceptsNothingTheLibraryRejects) {
  const struct {
    std::string text;
    bool declined;  // a valid text that the reader leaves to the library
  } cases[] = {
      {"", false},
      {" ", false},
      {"[", false},
      {"]", false},
      {"[]", false},
      {" [ ] \n", false},
      {"[\n        {\"a\" :\t\r\n                 1 }  \n  ,{}                ]                ",
       false},
      {"[] x", false},
      {"[][]", false},
      {"[,]", false},
      {"[{},]", false},
      {"[{} {}]", false},
      {"{}", false},
      {"null", false},
      {"[{\"a\":1,}]", false},
      {"[{\"a\" 1}]", false},
      {"[{a:1}]", false},
      {"[{\"a\":[1,]}]", false},
      {"[{\"a\":[1 2]}]", false},
      {"[{\"a\":\"b}]", false},
      {"[{\"a\":\"\\q\"}]", false},
      {"[{\"a\":\"\\u12\"}]", false},
      {"[{\"a\":\"\\u12G4\"}]", false},
      {"[\"a\nb\"]", false},
      {"[\"a\tb\"]", false},
      {std::string("[\"a\0b\"]", 7), false},
      {std::string("[{}]\0", 5), false},
      {std::string("[\0]", 3), false},
      {"[\"\x7f\"]", false},
      {"[\"\xff\"]", false},
      {"[\"\xc0\x80\"]", false},
      {"[\"\xc1\xbf\"]", false},
      {"[\"\xc3\xa9\"]", false},
      {"[\"\xc3\"]", false},
      {"[\"\xe0\x9f\xbf\"]", false},
      {"[\"\xe0\xa0\x80\"]", false},
      {"[\"\xed\x9f\xbf\"]", false},
      {"[\"\xed\xa0\x80\"]", false},
      {"[\"\xef\xbf\xbf\"]", false},
      {"[\"\xf0\x8f\xbf\xbf\"]", false},
      {"[\"\xf0\x90\x80\x80\"]", false},
      {"[\"\xf4\x8f\xbf\xbf\"]", false},
      {"[\"\xf4\x90\x80\x80\"]", false},
      {"[\"\xf5\x80\x80\x80\"]", false},
      {"[\"\xe2\x82\"]", false},
      {"[\"\\u00e9\\u20AC\\ud83d\\ude00\\/\\\\\\\"\\b\\f\\n\\r\\t\"]", false},
      {"[\"\\ud83d\"]", false},
      {"[\"\\ud83dx\"]", false},
      {"[\"\\ude00\"]", false},
      {"[\"\\ud83d\\u0041\"]", false},
      {"[\"\\u0000\"]", true},
      {"[0, -0, 1, -1, 18446744073709551615, -9223372036854775808]", false},
      {"[18446744073709551616]", true},
      {"[-9223372036854775809]", true},
      {"[1.5]", true},
      {"[1e3]", true},
      {"[-1E-3]", true},
      {"[01]", false},
      {"[-]", false},
      {"[1.]", false},
      {"[.5]", false},
      {"[1e]", false},
      {"[+1]", false},
      {"[true,false,null]", false},
      {"[tru]", false},
      {"[nul]", false},
      {"[nulll]", false},
      {"[True]", false},
      {"[{\"a\":1,\"a\":{\"b\":2}}]", false},
      {"[{\"b\":1,\"a\":2,\"a\":[3]}]", false},
      {"[{\"b\":1,\"a\":2,\"b\":{\"d\":[],\"c\":{},\"d\":\"x\"},\"a\":null,\"\u00e9\":0,"
       "\"\\u00e9\":1}]",
       false},
      {"[{\"a\":\"x\\ny\",\"b\":\"\\u003c\\u0026\\u003e\",\"c\\\"\":\"\"},{\"a\":\"z\"}]", false},
      {"\xef\xbb\xbf[{}]", true},
      {std::string(100, '[') + std::string(100, ']'), true},
      {std::string(101, '[') + std::string(99, ']'), false},
  };
  for (const auto& c : cases)
    expectAsTheLibrary(c.text, c.declined);
}

// Strings are scanned 8 bytes at a time: each kind of byte that ends a plain run, at every place
// in a word.
TEST(JsonReader, ReadsAStringWhateverByteEndsItsPlainRun) {
  for (const std::string stop : {"\\n", "\\u00e9", "\xc3\xa9", "\x01", "\xff", "\x7f"}) {
    for (std::size_t before = 0; before < 17; ++before) {
      for (std::size_t after : {0, 3, 9}) {
        const std::string text =
            std::string("[\"").append(before, 'a').append(stop).append(after, 'b').append("\"]");
        expectAsTheLibrary(text, false);
        expectAsTheLibrary(std::string("[{\"")
                               .append(before, 'k')
                               .append(stop)
                               .append("\":")
                               .append(text)
                               .append("}]"),
                           false);
      }
    }
  }
}

TEST(JsonReader, BuildsOnlyTheMembersKept) {
  static constexpr Member kInner[] = {{"Networks"}};
  static constexpr Member kKeep[] = {{"Id"}, {"Settings", kInner}};
  std::vector<Json> elements;
  ASSERT_TRUE(readAll(R"([{"Id":"a","State":{"x":[1,{"y":null}]},"Settings":{"Ports":{},
      "Networks":{"n":{"Aliases":["a"]}}},"Id":"b"}, 7])",
                      elements, kKeep));
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0],
            Json::parse(R"({"Id":"b","Settings":{"Networks":{"n":{"Aliases":["a"]}}}})"));
  EXPECT_EQ(elements[1], Json(7));
  // What is not built is still checked.
  elements.clear();
  EXPECT_FALSE(readAll(R"([{"Id":"a","State":{"x":[1,]}}])", elements, kKeep));
  EXPECT_FALSE(readAll("[{\"State\":\"\xff\"}]", elements, kKeep));
}

}  // namespace
}  // namespace recompose::json_fields
