// SPDX-License-Identifier: Apache-2.0
// The stack file written from a captured stack's definitions (tests/data/swarm/capture.sh), and the
// rules that decide each key.

#include "swarm/swarm_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "inventory/details_decoding.h"
#include "inventory/swarm_decoding.h"
#include "swarm/swarm_defaults.h"
#include "swarm_data.h"

namespace recompose {
namespace {

// Writes stack files from captured service and network definitions and compares the text. The
// first test matches a whole file, the second ties the table of defaults to a minimal stack, and
// the third alters one service of that stack at a time and looks for the resulting line. This
// helper decodes the two captures that share a stack's prefix and moves them into one record. It
// uses EXPECT because GoogleTest's ASSERT macros need a function returning void; after a failed
// decoding that list is simply left empty, and the test goes on.
SwarmStackDetails capturedStack(const std::string& stack) {
  SwarmStackDetails details;
  auto services = decodeServiceDetails(test_support::swarmCapture(stack + "-services.json"));
  auto networks = decodeNetworkDetails(test_support::swarmCapture(stack + "-networks.json"));
  EXPECT_TRUE(services.ok() && networks.ok());
  if (services.ok()) details.Services = std::move(services.value());
  if (networks.ok()) details.Networks = std::move(networks.value());
  return details;
}

TEST(SwarmFileTest, WritesTheCapturedStack) {
  auto text = swarmFileText("full", capturedStack("full"));
  ASSERT_TRUE(text.ok()) << text.error().message;
  // The comparison is of the whole text, so the order of keys, the indentation and the quoting all
  // count.
  EXPECT_EQ(text.value(), test_support::swarmCapture("full-stack.yml"));
}

// The defaults table is what a minimal stack's definition holds, and such a stack's file holds
// nothing else than its image and its network.
TEST(SwarmFileTest, AMinimalStackIsTheDefaultsTable) {
  const SwarmStackDetails minimal = capturedStack("minimal");
  // The reference below points at the first service, so the test must stop here if there is none.
  ASSERT_EQ(minimal.Services.size(), 1u);
  const ServiceDetails& app = minimal.Services[0];
  namespace defaults = swarm_default;
  EXPECT_FALSE(app.Global);
  EXPECT_FALSE(app.OpenStdin);
  EXPECT_EQ(app.Replicas, defaults::kReplicas);
  EXPECT_EQ(app.EndpointMode, defaults::kEndpointMode);
  EXPECT_EQ(app.StopGracePeriod, defaults::kStopGracePeriod);
  EXPECT_EQ(app.RestartPolicy.Condition, defaults::kRestartCondition);
  EXPECT_EQ(app.RestartPolicy.Delay, defaults::kRestartDelay);
  EXPECT_EQ(app.RestartPolicy.MaxAttempts, defaults::kRestartMaxAttempts);
  // Window can be unset, and an unset window counts as 0 for this comparison.
  EXPECT_EQ(app.RestartPolicy.Window.value_or(0), defaults::kRestartWindow);
  // Updates and rollbacks share one set of defaults, so a change to a kUpdate constant affects
  // both blocks of a stack file.
  for (const ServiceUpdateConfig* config : {&app.UpdateConfig, &app.RollbackConfig}) {
    EXPECT_EQ(config->Parallelism, defaults::kUpdateParallelism);
    EXPECT_EQ(config->Delay, defaults::kUpdateDelay);
    EXPECT_EQ(config->FailureAction, defaults::kUpdateFailureAction);
    EXPECT_EQ(config->Monitor, defaults::kUpdateMonitor);
    EXPECT_EQ(config->MaxFailureRatio, defaults::kUpdateMaxFailureRatio);
    EXPECT_EQ(config->Order, defaults::kUpdateOrder);
  }
  ASSERT_EQ(minimal.Networks.size(), 1u);
  EXPECT_EQ(minimal.Networks[0].Driver, defaults::kNetworkDriver);
  ASSERT_EQ(minimal.Networks[0].IpamConfig.size(), 1u);
  // The address pool is judged by a predicate, not compared with a constant as the driver is.
  EXPECT_TRUE(defaults::isAssignedPool(minimal.Networks[0].IpamConfig[0]));

  auto text = swarmFileText("minimal", minimal);
  ASSERT_TRUE(text.ok()) << text.error().message;
  // The network stays listed with an empty body, and the top-level keys come in alphabetical
  // order, which puts version last.
  EXPECT_EQ(text.value(),
            "networks:\n  default: {}\nservices:\n  app:\n    image: swarm/busybox:1.36\n"
            "    networks:\n    - default\nversion: \"3.8\"\n");
}

// What a definition can hold that the captured stack does not: each case changes one service and
// names a line that its file must hold.
TEST(SwarmFileTest, WritesWhatTheCaptureDoesNotShow) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table can capture nothing.
    void (*change)(ServiceDetails&);
    // Held with its indentation and its newline: the blanks tie it to a nesting level, and the
    // newline keeps "memory: 1000" from matching "memory: 10000".
    const char* line;
  };
  // The numbers are picked to expose rounding. 1'000'000'001 billionths of a CPU is 1.000000001,
  // ten digits where a float holds about seven. In double arithmetic 0.1 + 0.2 is
  // 0.30000000000000004, which needs all 17 digits to read back the same. 1000 bytes is no
  // multiple of 1024, so no unit fits it.
  const Case cases[] = {
      {"a pinned image keeps the stack file's reference",
       [](ServiceDetails& s) {
         s.Image = "busybox:1.36@sha256:0123";
         s.Labels["com.docker.stack.image"] = "busybox:1.36";
       },
       "    image: busybox:1.36\n"},
      {"an image with no stack label is the definition's",
       [](ServiceDetails& s) {
         s.Image = "busybox:1.36@sha256:0123";
         s.Labels.erase("com.docker.stack.image");
       },
       "    image: busybox:1.36@sha256:0123\n"},
      {"each name of a hosts entry is one extra host",
       [](ServiceDetails& s) {
         s.Hosts = {"10.1.1.1 a b", "fe80::1 c"};
       },
       "    extra_hosts:\n    - a:10.1.1.1\n    - b:10.1.1.1\n    - c:fe80::1\n"},
      {"a CPU count finer than float precision stays exact",
       [](ServiceDetails& s) { s.Limits.NanoCPUs = 1'000'000'001; },
       "          cpus: \"1.000000001\"\n"},
      {"a memory size of no unit is bytes",
       [](ServiceDetails& s) { s.Reservations.MemoryBytes = 1000; }, "          memory: 1000\n"},
      {"a disabled healthcheck", [](ServiceDetails& s) { s.Healthcheck = HealthConfig{{"NONE"}}; },
       "    healthcheck:\n      disable: true\n"},
      {"a restart delay of zero differs from the default",
       [](ServiceDetails& s) { s.RestartPolicy.Delay = 0; }, "        delay: 0s\n"},
      {"an awkward ratio reads back exact",
       [](ServiceDetails& s) { s.UpdateConfig.MaxFailureRatio = 0.1 + 0.2; },
       "        max_failure_ratio: 0.30000000000000004\n"},
      {"a service scaled to zero", [](ServiceDetails& s) { s.Replicas = 0; },
       "      replicas: 0\n"},
      {"a value's $ is doubled", [](ServiceDetails& s) { s.Dir = "/srv/$HOME"; },
       "    working_dir: /srv/$$HOME\n"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so that no change carries over into the next one.
    SwarmStackDetails stack = capturedStack("minimal");
    c.change(stack.Services[0]);
    auto text = swarmFileText("minimal", stack);
    ASSERT_TRUE(text.ok()) << text.error().message;
    EXPECT_THAT(text.value(), ::testing::HasSubstr(c.line)) << c.what << "\n" << text.value();
  }
}

}  // namespace
}  // namespace recompose
