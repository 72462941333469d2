// SPDX-License-Identifier: Apache-2.0
// The typed reading of a parsed element's fields: the values at the edges of their types, the
// member that stands when a key is given twice, and the faults with their paths.
#include "json/json_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace recompose::json {
namespace {

// The fields of the one element of `text`, an array of one object, which it keeps: the nodes view
// it.
class Element {
 public:
  explicit Element(std::string text, std::span<const Member> keep = {}) : text_(std::move(text)) {
    ArrayReader reader(text_, keep);
    EXPECT_EQ(reader.next(document_), ArrayReader::Next::element) << text_;
  }
  Fields fields() { return Fields(document_, fault); }
  Fault fault;

 private:
  std::string text_;
  Document document_;
};

TEST(JsonFields, ReadsEverySixtyFourBitInteger) {
  const struct {
    std::string number;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    Element element("[{\"n\":" + c.number + "}]");
    std::optional<std::int64_t> read;
    element.fields().integer("n", read);
    EXPECT_EQ(read, c.value);
    EXPECT_EQ(element.fault.text, c.value ? "" : "n is not a 64-bit integer");
  }
}

TEST(JsonFields, ReadsAnyNumberAsADouble) {
  Element element(R"([{"a":0.25,"b":-3,"c":18446744073709551615,"d":2.5e-3,"e":"1"}])");
  const Fields fields = element.fields();
  double a = 0, b = 0, c = 0, d = 0, e = 0;
  fields.number("a", a);
  fields.number("b", b);
  fields.number("c", c);
  fields.number("d", d);
  EXPECT_EQ(a, 0.25);
  EXPECT_EQ(b, -3.0);
  EXPECT_EQ(c, 18446744073709551615.0);
  EXPECT_EQ(d, 0.0025);
  fields.number("e", e);
  EXPECT_EQ(element.fault.text, "e is not a number");
}

// Of a key given twice the later member stands, in every kind of read, in order or not.
TEST(JsonFields, ReadsTheLaterOfTwoMembersOfOneKey) {
  Element element(
      R"([{"a":1,"b":{"x":"old"},"t":"old","a":2,"b":{"x":"new"},"l":{"k":"1","k":"2"},"t":"new"}])");
  const Fields fields = element.fields();
  std::int64_t a = 0;
  fields.integer("a", a);
  EXPECT_EQ(a, 2);
  std::string t;
  fields.text("t", t);
  EXPECT_EQ(t, "new");
  const Fields b = fields.object("b");
  std::string x;
  b.text("x", x);
  EXPECT_EQ(x, "new");
  std::map<std::string, std::string, std::less<>> labels;
  fields.textMap("l", labels);
  EXPECT_EQ(labels, (std::map<std::string, std::string, std::less<>>{{"k", "2"}}));
  std::vector<std::string> keys;
  b.eachKey([&](std::string_view key) { keys.emplace_back(key); });
  EXPECT_EQ(keys, std::vector<std::string>{"x"});
  EXPECT_TRUE(element.fault.text.empty()) << element.fault.text;
}

TEST(JsonFields, GivesTheFirstFaultWithItsPath) {
  Element element(R"([{"a":{"b":[{"c":1},{"c":"x"}]},"d":true}])");
  const Fields fields = element.fields();
  const Fields a = fields.object("a");
  a.objects("b", [](const Fields& item) {
    std::int64_t c = 0;
    item.integer("c", c);
  });
  std::string d;
  fields.text("d", d);
  EXPECT_EQ(element.fault.text, "a.b[1].c is not a number");
}

// A member that the element was built without cannot be read as absent: the decoder's list of
// members lacks it, which shows on any input.
TEST(JsonFields, RefusesToReadAMemberThatWasNotKept) {
  static constexpr Member kInner[] = {{"Networks"}};
  static constexpr Member kKeep[] = {{"Id"}, {"Settings", kInner}, {"Absent"}};
  Element element(R"([{"Id":"a","State":"up","Settings":{"Networks":{},"Ports":{}}}])", kKeep);
  const Fields fields = element.fields();
  std::string text;
  fields.text("Id", text);
  fields.text("Absent", text);
  const Fields settings = fields.object("Settings");
  settings.object("Networks");
  EXPECT_TRUE(element.fault.text.empty()) << element.fault.text;
  settings.object("Ports");
  EXPECT_EQ(element.fault.text, "Settings.Ports is read but not in the decoder's list of members");

  Element other(R"([{"Id":"a","State":"up"}])", kKeep);
  other.fields().text("State", text);
  EXPECT_EQ(other.fault.text, "State is read but not in the decoder's list of members");
}

}  // namespace
}  // namespace recompose::json
