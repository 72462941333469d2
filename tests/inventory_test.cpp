// SPDX-License-Identifier: Apache-2.0
#include "inventory/inventory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "inventory/listing.h"
#include "scripted_runner.h"

namespace recompose {
namespace {

using test_support::Call;
using test_support::fails;
using test_support::ScriptedRunner;
using test_support::succeeds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

Call listingCall() {
  return {"docker", "ps", "--format", std::string(kListingTemplate)};
}

Call inspectionCall(const std::string& id) {
  return {"docker", "inspect", "--format", std::string(kInspectionTemplate), id};
}

TEST(ListContainers, InspectsEachAcceptedLineInListingOrder) {
  ScriptedRunner docker({
      succeeds("c1 web img1 shop\n"
               "\n"
               "only two\n"
               "c2 db img2  swarm\r\n"
               "c3 cache img3"),
      succeeds(R"([["A=1"],"shop_default"])"),
      succeeds("[null]"),
      succeeds(R"([[],"n1","n2"])"),
  });
  Result<std::vector<Container>> containers = listContainers(docker.runner());
  ASSERT_TRUE(containers.ok()) << containers.error().message;
  EXPECT_THAT(docker.calls(), ElementsAre(listingCall(), inspectionCall("c1"), inspectionCall("c2"),
                                          inspectionCall("c3")));

  const std::vector<Container>& list = containers.value();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].ID, "c1");
  EXPECT_EQ(list[0].Name, "web");
  EXPECT_EQ(list[0].Image, "img1");
  EXPECT_EQ(list[0].Labels.at(std::string(kProjectLabel)), "shop");
  EXPECT_EQ(list[0].Labels.at(std::string(kStackNamespaceLabel)), "");
  EXPECT_THAT(list[0].Env, ElementsAre("A=1"));
  EXPECT_THAT(list[0].Networks, ElementsAre("shop_default"));
  EXPECT_EQ(list[1].Labels.at(std::string(kProjectLabel)), "swarm");
  EXPECT_THAT(list[1].Env, IsEmpty());
  EXPECT_THAT(list[1].Networks, IsEmpty());
  EXPECT_EQ(list[2].Name, "cache");
  EXPECT_THAT(list[2].Networks, ElementsAre("n1", "n2"));
}

TEST(ListContainers, WithoutInspectionsTheListingIsTheOnlyCall) {
  ScriptedRunner docker({succeeds("c1 web img1 shop\nc2 db img2  swarm\nshort line\n")});
  Result<std::vector<Container>> containers = listContainers(docker.runner(), Inspections::None);
  ASSERT_TRUE(containers.ok()) << containers.error().message;
  EXPECT_THAT(docker.calls(), ElementsAre(listingCall()));
  const std::vector<Container>& list = containers.value();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].ID, "c2");
  EXPECT_EQ(list[1].Labels.at(std::string(kProjectLabel)), "swarm");
  EXPECT_THAT(list[1].Env, IsEmpty());
}

TEST(ListContainers, NoContainerMeansOneCall) {
  ScriptedRunner docker({succeeds("")});
  Result<std::vector<Container>> containers = listContainers(docker.runner());
  ASSERT_TRUE(containers.ok()) << containers.error().message;
  EXPECT_THAT(containers.value(), IsEmpty());
  EXPECT_THAT(docker.calls(), ElementsAre(listingCall()));
}

// Each error comes back as the runner, the decoder or the line reader gave it, and nothing runs
// after it.
TEST(ListContainers, StopsAtTheFirstErrorAndReturnsItUnchanged) {
  const struct {
    const char* name;
    std::vector<ScriptedRunner::Step> script;
    std::string error;
    std::vector<Call> calls;
  } cases[] = {
      {"listing fails, its output unread",
       {fails("exit status 1", "c1 a img\n")},
       "exit status 1",
       {listingCall()}},
      {"docker is not found",
       {fails("exec: \"docker\": executable file not found in $PATH")},
       "exec: \"docker\": executable file not found in $PATH",
       {listingCall()}},
      {"second inspection fails",
       {succeeds("c1 a img\nc2 b img\nc3 c img\n"), succeeds("[null]"), fails("exit status 7")},
       "exit status 7",
       {listingCall(), inspectionCall("c1"), inspectionCall("c2")}},
      {"first inspection is no JSON",
       {succeeds("c1 a img\nc2 b img\n"), succeeds("[null")},
       "inspect c1: output is not valid JSON",
       {listingCall(), inspectionCall("c1")}},
      {"a line too long, after the lines before it were inspected",
       {succeeds("c1 a img\n" + std::string(LineReader::kMaxLineLength + 1, 'x') + "\nc3 c img\n"),
        succeeds("[null]")},
       "line reader: token too long",
       {listingCall(), inspectionCall("c1")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRunner docker(c.script);
    Result<std::vector<Container>> containers = listContainers(docker.runner());
    ASSERT_FALSE(containers.ok());
    EXPECT_EQ(containers.error().message, c.error);
    EXPECT_EQ(docker.calls(), c.calls);
  }
}

TEST(InspectContainer, RunsOneInspectionAndDecodesIt) {
  ScriptedRunner docker({succeeds(R"([["A=1","B=2"],"net"])")});
  Result<Inspection> inspection = inspectContainer(docker.runner(), "abc");
  ASSERT_TRUE(inspection.ok()) << inspection.error().message;
  EXPECT_THAT(inspection.value().Env, ElementsAre("A=1", "B=2"));
  EXPECT_THAT(inspection.value().Networks, ElementsAre("net"));
  EXPECT_THAT(docker.calls(), ElementsAre(inspectionCall("abc")));
}

}  // namespace
}  // namespace recompose
