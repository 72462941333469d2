// SPDX-License-Identifier: Apache-2.0
// The pieces of the recreated file that stand alone: quantities, "$" doubling, depends_on labels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compose/text_store.h"
#include "compose/units.h"
#include "recreate/service_depends_on.h"

namespace recompose {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kS = 1'000'000'000;

// The values below were checked against docker-compose 1.29.2's own parser: it adds the parts up
// in floating point, and these forms are the ones that come back to the same nanosecond.
TEST(ComposeDuration, WritesUnitsDownToMillisecondsAndFinerValuesInDecimalSeconds) {
  const std::vector<std::pair<std::int64_t, std::string>> cases{
      {0, "0s"},
      {1, "0.000000001s"},
      {999, "0.000000999s"},
      {kMs, "1ms"},
      {1500 * kMs, "1s500ms"},
      {30 * kS, "30s"},
      {90 * kS, "1m30s"},
      {3600 * kS, "1h"},
      {3600 * kS + 1, "1h0.000000001s"},
      {2 * 3600 * kS + 37 * 60 * kS + 49 * kS + 317347371, "2h37m49.317347371s"},
      {kS + 500, "1.0000005s"},
  };
  for (const auto& [nanoseconds, text] : cases)
    EXPECT_EQ(composeDuration(nanoseconds), text) << nanoseconds;
}

TEST(ComposeByteSize, TakesTheLargestWholeUnitOrNone) {
  const std::vector<std::pair<std::int64_t, std::string>> cases{
      {64 * 1024 * 1024, "64m"},
      {1024LL * 1024 * 1024, "1g"},
      {1536LL * 1024 * 1024, "1536m"},
      {4096, "4k"},
      {1000, ""},
      {1, ""},
      {3LL << 40, "3072g"},
  };
  for (const auto& [bytes, text] : cases)
    EXPECT_EQ(composeByteSize(bytes), text) << bytes;
}

// docker-compose computes int(float(cpus) * 1e9), and refuses `cpus:` when the product is not a
// whole number: "1.001" gives 1000999999.9999999. No double gives 1001000000 exactly (set with
// `docker run --cpus 1.001`), which deploy.resources.limits can still hold.
TEST(ComposeCpus, WritesTheShortestDecimalThatDockerComposeTakesAndTurnsBackIntoTheCount) {
  const std::vector<std::pair<std::int64_t, std::string>> cases{
      {500'000'000, "0.5"},
      {2 * kS, "2"},
      {300'000'000, "0.3"},
      {1'000'999'999, "1.000999999"},
      {1'001'000'000, ""},
      {1, "0.000000001"},
      {123'456'789'012, "123.456789012"},
  };
  for (const auto& [nanoCpus, text] : cases)
    EXPECT_EQ(composeCpus(nanoCpus), text) << nanoCpus;
}

TEST(ComposeCpus, DeployLimitsHoldEveryCount) {
  const std::vector<std::pair<std::int64_t, std::string>> cases{
      {500'000'000, "0.5"},
      {1'001'000'000, "1.0010000005"},
      {1'000'999'999, "1.001"},
      {2 * kS, "2"},
  };
  for (const auto& [nanoCpus, text] : cases)
    EXPECT_EQ(composeDeployCpus(nanoCpus), text) << nanoCpus;
}

TEST(TextStore, DoublesEveryDollarOfValuesAndListItemsAndKeepsKeys) {
  EXPECT_EQ(doubleDollars("$$a$ ${B} $"), "$$$$a$$ $${B} $$");
  TextStore store;
  const std::string plain = "no dollars";
  EXPECT_EQ(store.value(plain).data(), plain.data()) << "viewed in place";
  EXPECT_EQ(store.value("a$b"), "a$$b");
  EXPECT_EQ(store.made("$x"), "$$x");
  EXPECT_EQ(store.key("$x"), "$x");
  const std::vector<std::string> items{"A=$1", "B=2"};
  const YamlList list = store.values(items);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], "A=$$1");
  EXPECT_EQ(list[1], "B=2");
  const std::vector<std::string> plainItems{"A=1"};
  EXPECT_EQ(store.values(plainItems)[0].data(), plainItems[0].data()) << "viewed in place";
}

struct DependsCase {
  std::string label;
  std::vector<std::pair<std::string, std::string>> expected;
};

TEST(DependsOnLabel, ReadsServicesAndConditions) {
  const std::vector<DependsCase> cases{
      {"db:service_started:false,cache:service_healthy:true",
       {{"db", "service_started"}, {"cache", "service_healthy"}}},
      {"db", {{"db", "service_started"}}},
      {"job:service_completed_successfully", {{"job", "service_completed_successfully"}}},
      {"a:bogus:true", {{"a", "service_started"}}},
      {" a : service_healthy : false , ,b", {{"a", "service_healthy"}, {"b", "service_started"}}},
      {"a,a:service_healthy", {{"a", "service_started"}}},
      {"", {}},
      {",:service_healthy", {}},
  };
  for (const DependsCase& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const Dependency& d : parseDependsOn(c.label))
      got.emplace_back(d.service, d.condition);
    EXPECT_EQ(got, c.expected) << c.label;
  }
}

}  // namespace
}  // namespace recompose
