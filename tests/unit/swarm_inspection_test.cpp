// SPDX-License-Identifier: Apache-2.0
// The children that a swarm export runs, and what their failures mean.

#include "inventory/swarm_inspection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_runner.h"
#include "swarm_data.h"

namespace recompose {
namespace {

using test_support::Call;
using test_support::exits;
using test_support::fails;
using test_support::ScriptedRunner;
using test_support::succeeds;
using ::testing::ElementsAre;

// Runs the listing and inspection of swarm stacks against a scripted docker client, so no engine
// is needed. Each test queues the answers in the order the children run, calls the function, then
// checks both the result and the recorded command lines. For a stack the order is service ls,
// service inspect, network inspect, and each step takes its IDs from the answer before it.
TEST(SwarmStacks, AreTheLinesOfStackLs) {
  // The carriage return must be stripped from "full", and the empty last line must not become a
  // stack.
  ScriptedRunner docker({succeeds("full\r\nminimal\n\n")});
  auto stacks = listSwarmStacks(docker.runner());
  ASSERT_TRUE(stacks.ok()) << stacks.error().message;
  EXPECT_THAT(stacks.value(), ElementsAre("full", "minimal"));
  EXPECT_THAT(docker.calls(), ElementsAre(Call{"docker", "stack", "ls", "--format", "{{.Name}}"}));
}

// The manager's answers for the captured stack, with the short IDs that `service ls -q` prints.
TEST(InspectSwarmStack, RunsThreeChildrenForAWholeStack) {
  const std::string services = test_support::swarmCapture("full-services.json");
  const std::string networks = test_support::swarmCapture("full-networks.json");
  std::vector<std::string> shortIds;
  // Skips the 7 characters of the key, colon, blank and opening quote, then takes 12 of the ID's
  // 25. The key's own opening quote in the pattern keeps longer keys that end in ID from matching.
  for (std::size_t at = services.find("\"ID\": \""); at != std::string::npos;
       at = services.find("\"ID\": \"", at + 1))
    shortIds.push_back(services.substr(at + 7, 12));
  ASSERT_EQ(shortIds.size(), 3u);
  ScriptedRunner docker({succeeds(shortIds[0] + "\n" + shortIds[1] + "\n" + shortIds[2] + "\n"),
                         succeeds(services), succeeds(networks)});
  auto stack = inspectSwarmStack(docker.runner(), "full", {});
  ASSERT_TRUE(stack.ok()) << stack.error().message;
  EXPECT_EQ(stack.value().Services.size(), 3u);
  EXPECT_EQ(stack.value().Networks.size(), 3u);
  ASSERT_EQ(docker.calls().size(), 3u);
  // The parentheses around Call are needed: the preprocessor does not treat braces as grouping and
  // would split the macro's arguments at the commas.
  EXPECT_EQ(docker.calls()[0], (Call{"docker", "service", "ls", "--filter",
                                     "label=com.docker.stack.namespace=full", "-q"}));
  EXPECT_EQ(docker.calls()[1],
            (Call{"docker", "service", "inspect", shortIds[0], shortIds[1], shortIds[2]}));
  // Each network once, by the ID that the services name it by.
  ASSERT_EQ(docker.calls()[2].size(), 6u);
  EXPECT_EQ(docker.calls()[2][1], "network");
  for (std::size_t i = 3; i < 6; ++i)
    EXPECT_EQ(docker.calls()[2][i].size(), 25u);
}

TEST(InspectSwarmStack, FailsInOneLineAndStops) {
  struct Case {
    std::vector<ScriptedRunner::Step> script;
    std::string error;
  };
  // An answer matches when its ID starts with the one asked for: "abcdef" is accepted for "abc" in
  // the last case, which therefore gets as far as the networks, while "xyz" is refused.
  const std::vector<Case> cases = {
      {{exits(1)}, "docker service ls: exit status 1"},
      {{succeeds("\n")}, "docker service ls: stack full has no services"},
      {{succeeds("abc\n"), exits(1)},
       "docker service inspect: exit status 1 (was a service of the stack removed since it was "
       "listed?)"},
      {{succeeds("abc\n"), succeeds("[]")},
       "docker service inspect: 1 services asked for, 0 answered"},
      {{succeeds("abc\n"), succeeds(R"([{"ID":"xyz"}])")},
       "docker service inspect: service 1 of the answer is not abc, as asked"},
      {{succeeds("abc\n"),
        succeeds(R"([{"ID":"abcdef","Spec":{"TaskTemplate":{"Networks":[{"Target":"n1"}]}}}])"),
        succeeds(R"([{"Id":"n2"}])")},
       "docker network inspect: network 1 of the answer is not n1, as asked"},
  };
  for (const Case& c : cases) {
    ScriptedRunner docker(c.script);
    auto stack = inspectSwarmStack(docker.runner(), "full", {});
    ASSERT_FALSE(stack.ok()) << c.error;
    EXPECT_EQ(stack.error().message, c.error);
    // Equal counts show that nothing runs after the failing step and that no scripted step was
    // skipped.
    EXPECT_EQ(docker.calls().size(), c.script.size());
  }
}

}  // namespace
}  // namespace recompose
