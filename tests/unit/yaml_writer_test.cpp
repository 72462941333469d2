// SPDX-License-Identifier: Apache-2.0
#include "yaml/yaml_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "base/text_list.h"
#include "test_support.h"

namespace recompose {
namespace {

std::string yaml(const YamlMapping& root, YamlStyle style = {}) {
  Result<std::string> text = writeYaml(root, style);
  EXPECT_TRUE(text.ok());
  return text.ok() ? text.value() : std::string();
}

YamlNode text(std::string_view value) {
  return YamlNode{value};
}
// The tree views its lists: theirs are kept until the tests end.
YamlNode list(std::vector<std::string> items) {
  static std::deque<std::vector<std::string>> kept;
  return YamlNode{YamlList(kept.emplace_back(std::move(items)))};
}
YamlNode mapping(YamlMapping entries) {
  return YamlNode{std::move(entries)};
}
YamlNode sequence(YamlSequence items) {
  return YamlNode{std::move(items)};
}
YamlNode integer(std::int64_t value) {
  return YamlNode{YamlInt{value}};
}
YamlNode boolean(bool value) {
  return YamlNode{YamlBool{value}};
}
YamlNode number(std::string_view value) {
  return YamlNode{YamlNumber{value}};
}

TEST(YamlWriter, WritesTwoServicesInNaturalOrder) {
  const YamlMapping root{
      {"services", mapping({{"shop-web-1",
                             mapping({{"networks", list({"shop_default"})},
                                      {"image", text("nginx:1.25")},
                                      {"environment", list({"APP_ENV=production", "PORT=8080"})}})},
                            {"shop-db-1", mapping({{"image", text("postgres:16")}})}})}};
  EXPECT_EQ(yaml(root), test_support::kTwoServicesFile);
}

TEST(YamlWriter, KeepsKeysOf128BytesSimpleAndWritesLongerOnesExplicitly) {
  const std::string simple(128, 's');
  const std::string name(129, 'n');
  const YamlMapping root{
      {"services",
       mapping({{name, mapping({{"image", text("nginx:1.25")}, {"environment", list({"A=1"})}})},
                {simple, mapping({{"image", text("x")}})}})}};
  EXPECT_EQ(yaml(root),
            "services:\n"
            "  ? " +
                name +
                "\n"
                "  : environment:\n"
                "    - A=1\n"
                "    image: nginx:1.25\n"
                "  " +
                simple +
                ":\n"
                "    image: x\n");
}

TEST(YamlWriter, PutsAListOrATextOfAnExplicitKeyOnTheColonLine) {
  const YamlMapping root{{"a\nb", list({"x", "z"})},
                         {"c\nd", text("value")},
                         {"e\nf", list({})},
                         {"g\nh", mapping({})}};
  EXPECT_EQ(yaml(root),
            "? |-\n  a\n  b\n: - x\n  - z\n"
            "? |-\n  c\n  d\n: value\n"
            "? |-\n  e\n  f\n: []\n"
            "? |-\n  g\n  h\n: {}\n");
}

TEST(YamlWriter, NestsExplicitKeysInsideExplicitValues) {
  const std::string outer(130, 'o');
  const std::string inner(130, 'i');
  const YamlMapping root{{outer, mapping({{inner, text("v")}, {"k", text("w")}})}};
  EXPECT_EQ(yaml(root), "? " + outer + "\n: ? " + inner + "\n  : v\n  k: w\n");
}

TEST(YamlWriter, WritesEmptyNodesInFlowStyle) {
  EXPECT_EQ(yaml({{"a", mapping({})}, {"b", list({})}}), "a: {}\nb: []\n");
  EXPECT_EQ(yaml({{"services", mapping({})}}), "services: {}\n");
  EXPECT_EQ(yaml({}), "{}\n");
}

// A list held as a TextList, as the environment is, writes as the same list of strings does.
TEST(YamlWriter, WritesATextListAsTheSameStrings) {
  const std::vector<std::vector<std::string>> lists = {
      {},
      {"A=1", "", "B=2"},
      {"MOTD=first line\nsecond line", " indented\nnext\n\n", "x\n"},
      {"caf\xC3\xA9", "\xFF\xFE", "no: colon", "- dash", std::string("N=\0", 3)},
      {"LONG=" + std::string(200, 'w') + " " + std::string(200, 'v')},
  };
  for (const std::vector<std::string>& items : lists) {
    const TextList texts(items);
    EXPECT_EQ(yaml({{"a", YamlNode{YamlList(texts)}}, {"b", text("z")}}),
              yaml({{"a", YamlNode{YamlList(items)}}, {"b", text("z")}}))
        << ::testing::PrintToString(items);
  }
}

TEST(YamlWriter, EndsWithExactlyOneLineFeedAfterABlockThatEndsItsLine) {
  EXPECT_EQ(yaml({{"a", text("x\n")}}), "a: |\n  x\n");
  EXPECT_EQ(yaml({{"a", text("x\n\n")}, {"b", text("z")}}), "a: |+\n  x\n\nb: z\n");
  EXPECT_EQ(yaml({{"a", list({" indented\nnext\n\n"})}}), "a:\n- |2+\n   indented\n  next\n\n");
  EXPECT_EQ(yaml({{"a", text("\n")}}), "a: |2+\n\n");
}

TEST(YamlWriter, WritesLiteralBlocksOfListItemsBelowTheirDash) {
  const YamlMapping root{
      {"services", mapping({{"s", mapping({{"environment", list({"MOTD=first line\nsecond line",
                                                                 " indented\nnext\n\n"})}})}})}};
  EXPECT_EQ(yaml(root),
            "services:\n  s:\n    environment:\n"
            "    - |-\n      MOTD=first line\n      second line\n"
            "    - |2+\n       indented\n      next\n\n");
}

TEST(YamlWriter, WritesMalformedTextsAsBase64) {
  const std::string sixty(60, '\xFF');
  EXPECT_EQ(yaml({{"s", mapping({{"environment", list({sixty})}})}}),
            "s:\n  environment:\n  - !!binary |\n    " + std::string(70, '/') + "\n    " +
                std::string(10, '/') + "\n");
  EXPECT_EQ(yaml({{"\xFF", text("\xFE")}}), "!!binary /w==: !!binary /g==\n");
  EXPECT_EQ(yaml({{sixty, text("v")}}),
            "? !!binary |\n  " + std::string(70, '/') + "\n  " + std::string(10, '/') + "\n: v\n");
}

TEST(YamlWriter, FoldsLongValuesButNeverSimpleKeys) {
  const std::string java =
      "JAVA_OPTS=-Xms512m -Xmx1024m -XX:+UseG1GC -XX:MaxGCPauseMillis=200 -Dfile.encoding=UTF-8 "
      "-Duser.timezone=UTC";
  const std::string greeting =
      "GREETING=\tHello there, this value is long enough to pass the preferred width  of eighty "
      "columns";
  const YamlMapping root{
      {"services", mapping({{"s", mapping({{"environment", list({java, greeting})}})}})}};
  EXPECT_EQ(
      yaml(root),
      "services:\n  s:\n    environment:\n"
      "    - JAVA_OPTS=-Xms512m -Xmx1024m -XX:+UseG1GC -XX:MaxGCPauseMillis=200 "
      "-Dfile.encoding=UTF-8\n"
      "      -Duser.timezone=UTC\n"
      "    - \"GREETING=\\tHello there, this value is long enough to pass the preferred width\n"
      "      \\ of eighty columns\"\n");
  // The value's column follows the written key, escapes included: it starts at column 7 here,
  // so the first space past column 80 comes after the 38th word.
  std::string words = "w";
  for (int i = 1; i < 38; ++i)
    words += " w";
  EXPECT_EQ(yaml({{"k\t", text(words + " w w")}}), "\"k\\t\": " + words + "\n  w w\n");
  EXPECT_EQ(yaml({{java, text("v")}}), java + ": v\n");
}

TEST(YamlWriter, KeepsPlainTextsWholeWhenAskedAndFoldsTheQuotedOnesStill) {
  const std::string command =
      "nginx -g 'daemon off;' -c /etc/nginx/nginx.conf -p /usr/share/nginx -e /dev/stderr -q";
  const std::string twice = command + " " + command;
  const std::string greeting =
      "\tHello there, this value is long enough to pass the preferred width  of eighty columns";
  const YamlMapping root{
      {"s", mapping({{"command", list({command, greeting})}, {"entrypoint", text(twice)}})}};
  EXPECT_EQ(yaml(root, {.foldPlain = false}),
            "s:\n  command:\n  - " + command +
                "\n  - \"\\tHello there, this value is long enough to pass the preferred width"
                "  of eighty\n    columns\"\n  entrypoint: " +
                twice + "\n");
  // By default the same plain texts fold.
  EXPECT_EQ(yaml(root),
            "s:\n  command:\n  - nginx -g 'daemon off;' -c /etc/nginx/nginx.conf -p "
            "/usr/share/nginx -e /dev/stderr\n    -q\n  - \"\\tHello there, this value is long "
            "enough to pass the preferred width  of eighty\n    columns\"\n  entrypoint: nginx "
            "-g 'daemon off;' -c /etc/nginx/nginx.conf -p /usr/share/nginx\n    -e /dev/stderr -q "
            "nginx -g 'daemon off;' -c /etc/nginx/nginx.conf -p /usr/share/nginx\n    -e "
            "/dev/stderr -q\n");
}

TEST(YamlWriter, QuotesKeysThatWouldReadBackAsAnotherType) {
  EXPECT_EQ(yaml({{"services", mapping({{"true", mapping({{"image", text("")}})},
                                        {"", mapping({{"image", text("null")}})}})}}),
            "services:\n  \"\":\n    image: \"null\"\n  \"true\":\n    image: \"\"\n");
}

TEST(YamlWriter, SortsManyKeysWhateverTheirOrder) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i)
    names.push_back("web" + std::to_string(137 * i % 300 + 1));
  YamlMapping services;
  for (const std::string& name : names)
    services.push_back({name, text("x")});
  std::string expected;
  for (int i = 1; i <= 300; ++i)
    expected += "web" + std::to_string(i) + ": x\n";
  EXPECT_EQ(yaml(services), expected);
}

TEST(YamlWriter, SortsACyclicKeySetWithoutHarm) {
  YamlMapping root;
  for (int i = 0; i < 200; ++i) {
    root.push_back({i % 3 == 0 ? "01" : i % 3 == 1 ? "0a" : "1", text("v")});
  }
  const std::string out = yaml(root);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 200);
}

struct LayoutCase {
  const char* what;
  YamlMapping root;
  std::string expected;
};

TEST(YamlWriter, WritesSequencesNumbersAndBooleans) {
  const std::string longKey(129, 'k');
  const std::string longText = std::string(40, 'a') + " " + std::string(40, 'b') + " c";
  const std::vector<LayoutCase> cases{
      {"scalars as mapping values",
       {{"scale", integer(2)},
        {"read_only", boolean(true)},
        {"init", boolean(false)},
        {"cpus", number("0.5")},
        {"oom_score_adj", integer(-5)}},
       "cpus: 0.5\ninit: false\noom_score_adj: -5\nread_only: true\nscale: 2\n"},
      {"scalars as items, in the key's column",
       {{"s", mapping({{"x", sequence({text("80:80"), integer(0), boolean(false), number("-1.25"),
                                       text("true")})}})}},
       "s:\n  x:\n  - 80:80\n  - 0\n  - false\n  - -1.25\n  - \"true\"\n"},
      {"the 64-bit limits",
       {{"x", sequence({integer(std::numeric_limits<std::int64_t>::min()),
                        integer(std::numeric_limits<std::int64_t>::max())})}},
       "x:\n- -9223372036854775808\n- 9223372036854775807\n"},
      {"mappings as items: the first entry on the dash line, the others under it",
       {{"x",
         sequence({mapping({{"b", text("2")}, {"a", integer(1)}}),
                   mapping({{"d", mapping({{"e", boolean(false)}})}, {"c", list({"p", "q"})}})})}},
       "x:\n- a: 1\n  b: \"2\"\n- c:\n  - p\n  - q\n  d:\n    e: false\n"},
      {"an explicit key first in an item",
       {{"x", sequence({mapping({{"m", integer(3)}, {"k\nl", text("v")}})})}},
       "x:\n- ? |-\n    k\n    l\n  : v\n  m: 3\n"},
      {"nested and empty items",
       {{"x", sequence({sequence({text("a"), sequence({})}), mapping({}), sequence({}),
                        list({"b", "c"}), list({})})}},
       "x:\n- - a\n  - []\n- {}\n- []\n- - b\n  - c\n- []\n"},
      {"an empty sequence as a value", {{"x", sequence({})}}, "x: []\n"},
      {"a sequence of mappings after an explicit key",
       {{longKey, sequence({mapping({{"b", integer(2)}, {"a", integer(1)}}), integer(7)})}},
       "? " + longKey + "\n: - a: 1\n    b: 2\n  - 7\n"},
      {"mappings in items in mappings in items",
       {{"a", mapping({{"b", sequence({mapping({{"c", sequence({mapping({{"d", integer(-5)}})})},
                                                {"t", text("l1\nl2")}})})}})}},
       "a:\n  b:\n  - c:\n    - d: -5\n    t: |-\n      l1\n      l2\n"},
      {"numbers plain only as plain decimals, other texts as the scalar rules write them",
       {{"numbers",
         sequence({number("0"), number("+5"), number("1.5e+3"), number("1e3"), number("1.5e3"),
                   number("017"), number("0x1F"), number("1_000"), number("1:20"), number(".5"),
                   number("1."), number(""), number("abc"), number("- 1"), number("\xFF")})}},
       "numbers:\n- 0\n- +5\n- 1.5e+3\n- \"1e3\"\n- \"1.5e3\"\n- \"017\"\n- \"0x1F\"\n- \"1_000\"\n"
       "- \"1:20\"\n- \".5\"\n- \"1.\"\n- \"\"\n- abc\n- '- 1'\n- !!binary /w==\n"},
      {"a long text in an item's mapping folds under its key",
       {{"x", sequence({mapping({{"k", text(longText)}})})}},
       "x:\n- k: " + std::string(40, 'a') + " " + std::string(40, 'b') + "\n    c\n"},
  };
  for (const LayoutCase& c : cases)
    EXPECT_EQ(yaml(c.root), c.expected) << c.what;
}

// Keys that read as the same code points compare equal, and then keep the order they came in,
// spread over the sort's runs between a key that comes before them all and one after.
TEST(YamlWriter, KeepsKeysThatCompareEqualInTheirInputOrder) {
  const std::vector<std::pair<std::string, std::string>> ties{{"a\xFF", "!!binary Yf8="},
                                                              {"a\xFE", "!!binary Yf4="},
                                                              {"a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
                                                              {"a\x80", "!!binary YYA="},
                                                              {"a\xC0", "!!binary YcA="}};
  for (std::size_t first = 0; first < ties.size(); ++first) {
    YamlMapping root{{"b", text("v")}};
    std::string expected = "a: v\n";
    for (std::size_t i = 0; i < ties.size(); ++i) {
      const auto& [key, written] = ties[(first + i) % ties.size()];
      root.push_back({key, text("v")});
      expected += written + ": v\n";
    }
    root.push_back({"a", text("v")});
    EXPECT_EQ(yaml(root), expected + "b: v\n") << "rotation " << first;
  }
}

}  // namespace
}  // namespace recompose
