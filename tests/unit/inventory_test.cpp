// SPDX-License-Identifier: Apache-2.0
#include "inventory/inventory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "inventory/listing.h"
#include "inventory/project_inspection.h"
#include "scripted_runner.h"

namespace recompose {
namespace {

using test_support::Call;
using test_support::exits;
using test_support::fails;
using test_support::ScriptedRunner;
using test_support::succeeds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs listContainers, inspectContainer and inspectProject against a ScriptedRunner, which answers
// with prepared docker results and records the commands, and checks the values, the errors and the
// exact calls. listContainers runs one listing and then one inspection for each line it accepts.
// inspectProject instead inspects containers in batches and takes from their answers the images,
// networks and volumes to inspect next. A script must therefore list its steps in the order in
// which the commands run. Small helpers build the JSON answers and the expected command lines.
Call listingCall() {
  return {"docker", "ps", "--format", std::string(kListingTemplate)};
}

// The ID comes last and alone, since the listing inspects one container per command. The template
// is a single argument, whatever blanks it may hold.
Call inspectionCall(const std::string& id) {
  return {"docker", "inspect", "--format", std::string(kInspectionTemplate), id};
}

TEST(ListContainers, InspectsEachAcceptedLineInListingOrder) {
  // Five lines, three containers: the empty line and the one with two fields are skipped, while
  // three fields are enough, as for c3. The carriage return after c2 must not end up in its label,
  // and the last line counts without a newline.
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
  // Lines that were skipped cost no inspection, and the answers are matched to containers by this
  // order alone.
  EXPECT_THAT(docker.calls(), ElementsAre(listingCall(), inspectionCall("c1"), inspectionCall("c2"),
                                          inspectionCall("c3")));

  const std::vector<Container>& list = containers.value();
  // An ASSERT, because the indexing below would be out of bounds on a shorter list.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].ID, "c1");
  EXPECT_EQ(list[0].Name, "web");
  EXPECT_EQ(list[0].Image, "img1");
  EXPECT_EQ(list[0].Labels.at(std::string(compose_label::kProject)), "shop");
  // A field missing from the line still gets its label, with an empty value; at() would throw if
  // the key were absent.
  EXPECT_EQ(list[0].Labels.at(std::string(stack_label::kNamespace)), "");
  EXPECT_THAT(list[0].Env, ElementsAre("A=1"));
  EXPECT_THAT(list[0].Networks, ElementsAre("shop_default"));
  // The two blanks in c2's line do not make an empty project: "swarm" is read as the fourth field.
  EXPECT_EQ(list[1].Labels.at(std::string(compose_label::kProject)), "swarm");
  EXPECT_THAT(list[1].Env, IsEmpty());
  EXPECT_THAT(list[1].Networks, IsEmpty());
  EXPECT_EQ(list[2].Name, "cache");
  EXPECT_THAT(list[2].Networks, ElementsAre("n1", "n2"));
}

TEST(ListContainers, WithoutInspectionsTheListingIsTheOnlyCall) {
  // The script holds the listing alone, with no answer prepared for an inspection. "short line"
  // has two fields and is skipped here too.
  ScriptedRunner docker({succeeds("c1 web img1 shop\nc2 db img2  swarm\nshort line\n")});
  Result<std::vector<Container>> containers = listContainers(docker.runner(), Inspections::None);
  ASSERT_TRUE(containers.ok()) << containers.error().message;
  EXPECT_THAT(docker.calls(), ElementsAre(listingCall()));
  const std::vector<Container>& list = containers.value();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].ID, "c2");
  EXPECT_EQ(list[1].Labels.at(std::string(compose_label::kProject)), "swarm");
  // Env is filled from an inspection, so without one it stays empty even for a container that has
  // an environment.
  EXPECT_THAT(list[1].Env, IsEmpty());
}

TEST(ListContainers, EveryStateAddsOnlyTheFlagOfPsAll) {
  ScriptedRunner docker({succeeds("c1 web img1 shop\n")});
  Result<std::vector<Container>> containers =
      listContainers(docker.runner(), Inspections::None, States::Every);
  ASSERT_TRUE(containers.ok()) << containers.error().message;
  // Arguments are compared one by one, so the place of -a, straight after "ps", is part of what is
  // expected.
  EXPECT_THAT(docker.calls(),
              ElementsAre(Call{"docker", "ps", "-a", "--format", std::string(kListingTemplate)}));
  ASSERT_EQ(containers.value().size(), 1u);
}

TEST(ListContainers, NoContainerMeansOneCall) {
  // A listing that succeeds with no output is an empty inventory, not an error.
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
    // The full list of commands expected, the failing one included, so a command run after the
    // error shows up as a difference.
    std::vector<Call> calls;
  } cases[] = {
      {"listing fails, its output unread",
       {exits(1, "c1 a img\n")},
       "exit status 1",
       {listingCall()}},
      {"docker is not found",
       {fails("exec: \"docker\": executable file not found in $PATH")},
       "exec: \"docker\": executable file not found in $PATH",
       {listingCall()}},
      {"second inspection fails",
       {succeeds("c1 a img\nc2 b img\nc3 c img\n"), succeeds("[null]"), exits(7)},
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
  // The listing that exits with 1 also prints a line that would be accepted, which must not lead
  // to an inspection. In the last case c1 is inspected before the line of kMaxLineLength + 1
  // characters is reached: lines are read and inspected in turn, not all read first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh runner, so its script starts at the first step and its record of
    // calls is empty.
    ScriptedRunner docker(c.script);
    Result<std::vector<Container>> containers = listContainers(docker.runner());
    ASSERT_FALSE(containers.ok());
    EXPECT_EQ(containers.error().message, c.error);
    EXPECT_EQ(docker.calls(), c.calls);
  }
}

TEST(InspectContainer, RunsOneInspectionAndDecodesIt) {
  ScriptedRunner docker({succeeds(R"([["A=1","B=2"],"net"])")});
  // Uses the same command as the listing does for each container, but needs no listing before it.
  Result<Inspection> inspection = inspectContainer(docker.runner(), "abc");
  ASSERT_TRUE(inspection.ok()) << inspection.error().message;
  EXPECT_THAT(inspection.value().Env, ElementsAre("A=1", "B=2"));
  EXPECT_THAT(inspection.value().Networks, ElementsAre("net"));
  EXPECT_THAT(docker.calls(), ElementsAre(inspectionCall("abc")));
}

// A container of `docker inspect`, as much of one as the inspection of a stack looks at: its
// networks as "NAME=ID" ("NAME=" when it has no ID yet) and its mounts as "TYPE:NAME".
std::string containerJson(const std::string& id, const std::string& image,
                          const std::string& networkMode, const std::vector<std::string>& networks,
                          const std::vector<std::string>& mounts) {
  // The arguments are pasted in without JSON escaping, so they must hold no quotes, backslashes or
  // control characters.
  std::string json = R"({"Id":")" + id + R"(","Image":")" + image +
                     R"(","HostConfig":{"NetworkMode":")" + networkMode +
                     R"("},"NetworkSettings":{"Networks":{)";
  for (std::size_t i = 0; i < networks.size(); ++i) {
    // Each entry needs its "=". "back=n1" gives the key "back" with the ID "n1", and "late=" gives
    // an empty ID. Without one, `equals` is npos, npos + 1 wraps to 0, and the whole text would
    // serve as both name and ID.
    const std::size_t equals = networks[i].find('=');
    // The comma goes before every element but the first, so an empty list leaves a valid empty
    // object.
    if (i) json += ',';
    json += '"';
    json += networks[i].substr(0, equals);
    json += R"(":{"NetworkID":")";
    json += networks[i].substr(equals + 1);
    json += "\"}";
  }
  json += R"(}},"Mounts":[)";
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    // Split at the first colon: "volume:data" gives the type "volume" and the name "data", while
    // "bind:" gives a mount with an empty name.
    const std::size_t colon = mounts[i].find(':');
    if (i) json += ',';
    json += R"({"Type":")";
    json += mounts[i].substr(0, colon);
    json += R"(","Name":")";
    json += mounts[i].substr(colon + 1);
    json += "\"}";
  }
  return json + "]}";
}

// Joins elements that are already JSON text into the answer of one docker command. With no
// elements it is still a valid, empty array.
std::string array(const std::vector<std::string>& elements) {
  std::string json = "[\n";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i) json += ",\n";
    json += elements[i];
  }
  return json + "\n]\n";
}

// An image's answer, cut down to the ID by which it is checked against the one asked for.
std::string idJson(const std::string& id) {
  return R"({"Id":")" + id + "\"}";
}

// Serves both networks and volumes; the volumes in these tests leave the ID empty and are matched
// by name.
std::string nameJson(const std::string& name, const std::string& id = "") {
  return R"({"Name":")" + name + R"(","Id":")" + id + "\"}";
}

// `words` is taken by value, so putting "docker" in front changes no list of the caller's.
Call call(std::vector<std::string> words) {
  words.insert(words.begin(), "docker");
  return words;
}

// The stack's containers as the listing gives them: only their IDs matter here.
struct Listed {
  // The pointers are taken in a second loop, once `containers` has its final size: growing the
  // vector can move its elements and would leave earlier pointers dangling.
  explicit Listed(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
      Container& container = containers.emplace_back();
      container.ID = id;
    }
    for (const Container& container : containers)
      pointers.push_back(&container);
  }
  // A view into this object, so the Listed must outlive every use of the span.
  std::span<const Container* const> span() const { return pointers; }

  std::vector<Container> containers;
  // These point into `containers` of the same object. A copied Listed would still point at the
  // containers of the one it was copied from.
  std::vector<const Container*> pointers;
};

// Sixty-four hexadecimal digits, the form of the name Docker gives an anonymous volume; the tests
// expect such volumes to be left out of the volume inspection.
const std::string kAnonymous(64, 'a');

TEST(InspectStack, RunsEachInspectionOnceWithWhatTheContainersUse) {
  // The images i1, i2, i1, i3, i2 are asked for once each, in order of first use. Of the networks,
  // c1 adds n1 and n2 but not its bridge, c2 adds none, host and none are left out, and c5 adds
  // the name "late" for want of an ID. The volumes become data, cache and logs: c2's mounts count
  // although its networks do not, and the anonymous, bind and tmpfs mounts drop out.
  ScriptedRunner docker({
      succeeds(array({
          containerJson("c1full", "sha256:i1", "back", {"back=n1", "bridge=b0", "front=n2"},
                        {"volume:data", "volume:" + kAnonymous, "bind:", "tmpfs:"}),
          // Shares c1's network stack and shows c1's networks, which are not its own.
          containerJson("c2full", "sha256:i2", "container:c1full", {"back=n1", "other=n9"},
                        {"volume:data", "volume:cache"}),
          containerJson("c3full", "sha256:i1", "host", {"host=h0"}, {}),
          containerJson("c4full", "sha256:i3", "none", {"none=x0"}, {}),
          // Never started: its network has a name and no ID yet.
          containerJson("c5full", "sha256:i2", "late", {"late="}, {"volume:logs"}),
      })),
      succeeds(array({idJson("sha256:i1"), idJson("sha256:i2"), idJson("sha256:i3")})),
      succeeds(array({nameJson("back", "n1"), nameJson("front", "n2"), nameJson("late", "n3")})),
      succeeds(array({nameJson("data"), nameJson("cache"), nameJson("logs")})),
  });
  // The listing's IDs are shorter than those in the answers: "c1" is asked for and "c1full" is
  // accepted as its answer.
  Listed listed({"c1", "c2", "c3", "c4", "c5"});
  Result<ProjectDetails> stack = inspectProject(docker.runner(), listed.span(), {});
  ASSERT_TRUE(stack.ok()) << stack.error().message;
  EXPECT_THAT(docker.calls(),
              ElementsAre(call({"inspect", "c1", "c2", "c3", "c4", "c5"}),
                          call({"image", "inspect", "sha256:i1", "sha256:i2", "sha256:i3"}),
                          call({"network", "inspect", "n1", "n2", "late"}),
                          call({"volume", "inspect", "data", "cache", "logs"})));
  ASSERT_EQ(stack.value().Containers.size(), 5u);
  // The ID kept is the full one from the answer, not the one from the listing.
  EXPECT_EQ(stack.value().Containers[4].Id, "c5full");
  EXPECT_EQ(stack.value().Images.size(), 3u);
  ASSERT_EQ(stack.value().Networks.size(), 3u);
  // Asked for by name, this network is matched by name, although its answer also carries the ID
  // n3.
  EXPECT_EQ(stack.value().Networks[2].Name, "late");
  ASSERT_EQ(stack.value().Volumes.size(), 3u);
  EXPECT_EQ(stack.value().Volumes[1].Name, "cache");
}

TEST(InspectStack, SkipsTheInspectionsThatWouldHaveNoArgument) {
  // The default bridge, an anonymous volume and a bind mount leave nothing to ask about networks
  // or volumes. docker rejects an inspect command without arguments, so those two commands must
  // not be run at all.
  ScriptedRunner docker({
      succeeds(array({containerJson("c1", "sha256:i1", "default", {"bridge=b0"},
                                    {"volume:" + kAnonymous, "bind:"})})),
      succeeds(array({idJson("sha256:i1")})),
  });
  Listed listed({"c1"});
  Result<ProjectDetails> stack = inspectProject(docker.runner(), listed.span(), {});
  ASSERT_TRUE(stack.ok()) << stack.error().message;
  EXPECT_THAT(docker.calls(),
              ElementsAre(call({"inspect", "c1"}), call({"image", "inspect", "sha256:i1"})));
  EXPECT_THAT(stack.value().Networks, IsEmpty());
  EXPECT_THAT(stack.value().Volumes, IsEmpty());
}

// A network that one container names and another gives by its ID is asked for both ways and kept
// once.
TEST(InspectStack, KeepsANetworkAskedForTwiceOnce) {
  // c1 gives the ID n1, while c2 has only the name "back". Nothing links the two before the answer
  // arrives, so both are asked for, and docker answers with the same network twice.
  ScriptedRunner docker({
      succeeds(array({containerJson("c1", "sha256:i1", "back", {"back=n1"}, {}),
                      containerJson("c2", "sha256:i1", "back", {"back="}, {})})),
      succeeds(array({idJson("sha256:i1")})),
      succeeds(array({nameJson("back", "n1"), nameJson("back", "n1")})),
  });
  Listed listed({"c1", "c2"});
  Result<ProjectDetails> stack = inspectProject(docker.runner(), listed.span(), {});
  ASSERT_TRUE(stack.ok()) << stack.error().message;
  // The third command, after those for the containers and the image.
  EXPECT_EQ(docker.calls()[2], call({"network", "inspect", "n1", "back"}));
  ASSERT_EQ(stack.value().Networks.size(), 1u);
  EXPECT_EQ(stack.value().Networks[0].Id, "n1");
}

// Each argument costs its length and one; a command holds as many as fit the limit, the fixed
// words included, and always one.
TEST(InspectStack, SplitsABatchOnlyWhereTheBudgetForcesIt) {
  // The limit is inclusive: 8 + 4 * 3 is exactly 20, and a fifth ID would make 23. The word
  // "docker" is not counted; its 7 would leave room for only one ID.
  const CommandLineBudget budget{20, [](std::string_view argument) { return argument.size() + 1; }};
  std::vector<std::string> containers;
  // id[1] is the digit, so c1 uses image i1, c2 uses i2 and so on. Five different images are
  // needed for the image inspection to be split as well.
  for (const char* id : {"c1", "c2", "c3", "c4", "c5"})
    containers.push_back(containerJson(id, std::string("i") + id[1], "default", {}, {}));
  // "inspect" costs 8 and each ID 3: four IDs fill a command. "image inspect" costs 14: two.
  ScriptedRunner docker({
      succeeds(array({containers[0], containers[1], containers[2], containers[3]})),
      succeeds(array({containers[4]})),
      succeeds(array({idJson("i1"), idJson("i2")})),
      succeeds(array({idJson("i3"), idJson("i4")})),
      succeeds(array({idJson("i5")})),
  });
  Listed listed({"c1", "c2", "c3", "c4", "c5"});
  Result<ProjectDetails> stack = inspectProject(docker.runner(), listed.span(), budget);
  ASSERT_TRUE(stack.ok()) << stack.error().message;
  EXPECT_THAT(
      docker.calls(),
      ElementsAre(call({"inspect", "c1", "c2", "c3", "c4"}), call({"inspect", "c5"}),
                  call({"image", "inspect", "i1", "i2"}), call({"image", "inspect", "i3", "i4"}),
                  call({"image", "inspect", "i5"})));
  // The batches are joined in the order asked, so c5, alone in the second answer, comes last.
  ASSERT_EQ(stack.value().Containers.size(), 5u);
  EXPECT_EQ(stack.value().Containers[4].Id, "c5");
  ASSERT_EQ(stack.value().Images.size(), 5u);
  EXPECT_EQ(stack.value().Images[4].Id, "i5");
}

TEST(InspectStack, NeverSplitsWithoutALimitAndGivesAnOversizedArgumentItsOwnCommand) {
  std::vector<std::string> ids, containers;
  // Gives the IDs c0 to c299. All the containers share the image "img", so the image inspection
  // has one argument.
  for (int i = 0; i < 300; ++i) {
    ids.push_back(std::to_string(i));
    ids.back().insert(0, 1, 'c');
    containers.push_back(containerJson(ids.back(), "img", "default", {}, {}));
  }
  ScriptedRunner unlimited({succeeds(array(containers)), succeeds(array({idJson("img")}))});
  Listed listed(ids);
  // No limit known: the cost is never asked.
  Result<ProjectDetails> stack =
      inspectProject(unlimited.runner(), listed.span(), {0, [](std::string_view) -> std::size_t {
                                                           // Fails the test if the cost is asked for; a limit
                                                           // of 0 stands for no limit.
                                                           ADD_FAILURE() << "cost asked";
                                                           return 0;
                                                         }});
  ASSERT_TRUE(stack.ok()) << stack.error().message;
  ASSERT_EQ(unlimited.calls().size(), 2u);
  // "docker", "inspect" and the 300 IDs.
  EXPECT_EQ(unlimited.calls()[0].size(), 302u);

  // Costs 41, more than the limit of 20 before any fixed word is added. It still has to be asked
  // for, so it goes out alone.
  const std::string longId(40, 'f');
  ScriptedRunner tight({
      succeeds(array({containerJson("c1", "i", "default", {}, {})})),
      succeeds(array({containerJson(longId, "i", "default", {}, {})})),
      succeeds(array({containerJson("c3", "i", "default", {}, {})})),
      succeeds(array({idJson("i")})),
  });
  // c1 and c3 would fit one command together, at 8 + 3 + 3 = 14, but the long ID stands between
  // them and the order asked is kept, which makes three commands.
  Listed three({"c1", longId, "c3"});
  stack = inspectProject(tight.runner(), three.span(),
                         {20, [](std::string_view argument) { return argument.size() + 1; }});
  ASSERT_TRUE(stack.ok()) << stack.error().message;
  EXPECT_THAT(tight.calls(), ElementsAre(call({"inspect", "c1"}), call({"inspect", longId}),
                                         call({"inspect", "c3"}), call({"image", "inspect", "i"})));
}

// Each error comes back in one line that names the command, and nothing runs after it.
TEST(InspectStack, StopsAtTheFirstError) {
  // Both containers share one image and one network, and only c1 has a volume, so each inspection
  // after the containers' has a single argument.
  const std::string c1 = containerJson("c1", "i1", "back", {"back=n1"}, {"volume:data"});
  const std::string c2 = containerJson("c2", "i1", "back", {"back=n1"}, {});
  // Room for one ID a command.
  const CommandLineBudget tight{12, [](std::string_view argument) { return argument.size() + 1; }};
  // Under `tight`, "inspect" and one ID cost 8 + 3 = 11, while a second ID would make 14 and pass
  // the limit of 12. c1 and c2 therefore go out in separate commands.
  constexpr bool split = true;
  const struct {
    const char* name;
    std::vector<ScriptedRunner::Step> script;
    bool split;
    std::string error;
    // Counts the commands started, the failing one included.
    std::size_t calls;
  } cases[] = {
      {"a container gone",
       {exits(1, array({c1}))},
       false,
       "docker inspect: exit status 1 (has a container of the stack been removed since it was "
       "listed?)",
       1},
      {"the client gone",
       {fails("exec: \"docker\": executable file not found in $PATH")},
       false,
       "docker inspect: exec: \"docker\": executable file not found in $PATH",
       1},
      {"the second batch fails",
       {succeeds(array({c1})), fails("signal: SIGKILL")},
       split,
       "docker inspect: signal: SIGKILL",
       2},
      {"the second batch is no JSON",
       {succeeds(array({c1})), succeeds("[{")},
       split,
       "docker inspect: output is not JSON",
       2},
      {"numbering goes on across batches",
       {succeeds(array({c1})), succeeds(R"([{"Id":"c2","Config":{"Env":"A=1"}}])")},
       split,
       "docker inspect: container 2: Config.Env is not an array",
       2},
      {"an element too few",
       {succeeds(array({c1}))},
       false,
       "docker inspect: 2 containers asked for, 1 answered",
       1},
      {"an element too many",
       {succeeds(array({c1, c2, c2}))},
       false,
       "docker inspect: 2 containers asked for, 3 answered",
       1},
      {"another container",
       {succeeds(array({c1, c1}))},
       false,
       "docker inspect: container 2 of the answer is not c2, as asked",
       1},
      {"image inspection fails",
       {succeeds(array({c1, c2})), exits(1)},
       false,
       "docker image inspect: exit status 1",
       2},
      {"another image",
       {succeeds(array({c1, c2})), succeeds(array({idJson("i2")}))},
       false,
       "docker image inspect: image 1 of the answer is not i1, as asked",
       2},
      {"network inspection is no JSON",
       {succeeds(array({c1, c2})), succeeds(array({idJson("i1")})), succeeds("null")},
       false,
       "docker network inspect: output is not a JSON array",
       3},
      {"another network",
       {succeeds(array({c1, c2})), succeeds(array({idJson("i1")})),
        succeeds(array({nameJson("front", "n2")}))},
       false,
       "docker network inspect: network 1 of the answer is not n1, as asked",
       3},
      {"volume inspection fails",
       {succeeds(array({c1, c2})), succeeds(array({idJson("i1")})),
        succeeds(array({nameJson("back", "n1")})), exits(1)},
       false,
       "docker volume inspect: exit status 1",
       4},
      {"another volume",
       {succeeds(array({c1, c2})), succeeds(array({idJson("i1")})),
        succeeds(array({nameJson("back", "n1")})), succeeds(array({nameJson("data2")}))},
       false,
       "docker volume inspect: volume 1 of the answer is not data, as asked",
       4},
  };
  // A non-zero exit is an error even when the output holds a usable answer, as for the container
  // gone. Both the number of elements and their identity count: [c1, c1] has the right length but
  // fails at its second place. Positions run over the whole request, so c2, first in the second
  // batch's answer, is reported as container 2. The text "null" parses and so gets a different
  // message from broken JSON.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRunner docker(c.script);
    Listed listed({"c1", "c2"});
    // The default budget sets no limit, so both IDs go into one command.
    Result<ProjectDetails> stack =
        inspectProject(docker.runner(), listed.span(), c.split ? tight : CommandLineBudget{});
    ASSERT_FALSE(stack.ok());
    EXPECT_EQ(stack.error().message, c.error);
    EXPECT_EQ(docker.calls().size(), c.calls);
  }
}

// The engine's defaults, asked before the listing, go with the details; the inspections ask no
// more of the engine.
TEST(InspectStack, TakesTheEnginesDefaultsAsGiven) {
  // The network is asked for as "podman", because that is what the container gives as its ID. The
  // answer spells its keys "name" and "id" in lower case and has another ID, so it has to be
  // matched by its name.
  ScriptedRunner docker({
      succeeds(array({containerJson("c1", "i1", "bridge", {"podman=podman"}, {})})),
      succeeds(array({idJson("i1")})),
      succeeds(array({R"({"name":"podman","id":"2f25"})"})),
  });
  Listed listed({"c1"});
  // Passed in ready-made and expected back equal in every compared field.
  const EngineInfo engine{true, "local", {{"172.30.0.0/16", 24}}, ""};
  Result<ProjectDetails> stack = inspectProject(docker.runner(), listed.span(), {}, engine);
  ASSERT_TRUE(stack.ok()) << stack.error().message;
  // Containers, images and networks: c1 has no mounts, so no volume command follows, and no
  // command asks about the engine.
  EXPECT_EQ(docker.calls().size(), 3u);
  EXPECT_EQ(stack.value().Engine, engine);
  ASSERT_EQ(stack.value().Networks.size(), 1u);
  // The ID comes from the answer's lower-case "id" and replaces the "podman" that the container
  // gave.
  EXPECT_EQ(stack.value().Networks[0].Id, "2f25");
}

}  // namespace
}  // namespace recompose
