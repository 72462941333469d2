// SPDX-License-Identifier: Apache-2.0
// The decoding of a swarm manager's answers, on JSON captured from a real engine
// (tests/data/swarm/capture.sh) and on outputs that are broken in the ways a client or a pipe
// can break them.

#include "inventory/swarm_decoding.h"

#include "inventory/details_decoding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "swarm_data.h"

namespace recompose {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Decodes answers of docker's inspect commands and checks either the fields that come out or the
// error message. The first tests take a real stack's services and networks and compare them field
// by field, once an assertion has shown that the decoding succeeded. The table at the end feeds
// broken outputs to the same service decoder and expects one exact message for each. This lookup
// returns a reference into the caller's vector, which must outlive it. For an absent name it
// records a failure and returns the first service, so the vector must not be empty; the caller
// asserts its size first.
const ServiceDetails& named(const std::vector<ServiceDetails>& services, std::string_view name) {
  for (const ServiceDetails& service : services) {
    if (service.Name == name) return service;
  }
  ADD_FAILURE() << "no service " << name;
  return services.front();
}

TEST(ServiceDecodingTest, ReadsEveryKeyOfACapturedStack) {
  // A capture that cannot be opened reads as an empty string, so it shows up as the "not JSON"
  // error in the assertion below.
  auto decoded = decodeServiceDetails(test_support::swarmCapture("full-services.json"));
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  ASSERT_EQ(decoded.value().size(), 3u);
  const ServiceDetails& web = named(decoded.value(), "full_web");

  // The inspection gives the full ID of 25 characters, not the 12 that a service listing prints.
  EXPECT_EQ(web.Id.size(), 25u);
  // ElementsAre checks order and completeness together: the labels must come sorted by key, and an
  // extra one fails the test.
  EXPECT_THAT(web.Labels,
              ElementsAre(Pair("com.docker.stack.image", "swarm/busybox:1.36"),
                          Pair("com.docker.stack.namespace", "full"), Pair("svc.tier", "web")));
  EXPECT_EQ(web.Image, "swarm/busybox:1.36");
  EXPECT_THAT(web.ContainerLabels, ElementsAre(Pair("app.cost", "$3"), Pair("app.role", "frontend"),
                                               Pair("com.docker.stack.namespace", "full")));
  // Command and Args are kept as two lists, and the script stays one argument although it holds
  // blanks and a semicolon.
  EXPECT_THAT(web.Command, ElementsAre("/bin/sh", "-c"));
  EXPECT_THAT(web.Args, ElementsAre("echo $HOME; exec sleep 1000"));
  // Entries are taken verbatim: the two blanks in the greeting survive, the $ is not doubled at
  // this stage, and "on", which has no equals sign, is still an entry.
  EXPECT_THAT(web.Env, ElementsAre("GREETING=hello  world", "PRICE=$5 each", "on"));
  EXPECT_EQ(web.Hostname, "web-host");
  EXPECT_EQ(web.User, "1000:1000");
  EXPECT_EQ(web.Dir, "/tmp");
  EXPECT_EQ(web.Init, true);
  EXPECT_EQ(web.StopSignal, "SIGUSR1");
  EXPECT_TRUE(web.TTY);
  EXPECT_TRUE(web.OpenStdin);
  EXPECT_TRUE(web.ReadOnly);
  // Durations are whole nanoseconds, so 65'000'000'000 is 65 seconds, or 1m5s.
  EXPECT_EQ(web.StopGracePeriod, 65'000'000'000);
  // This has to stop the test when there is no healthcheck, because the next lines dereference it.
  ASSERT_TRUE(web.Healthcheck);
  EXPECT_THAT(web.Healthcheck->Test, ElementsAre("CMD-SHELL", "true"));
  EXPECT_EQ(web.Healthcheck->Interval, 30'000'000'000);
  EXPECT_EQ(web.Healthcheck->Timeout, 3'000'000'000);
  EXPECT_EQ(web.Healthcheck->StartPeriod, 90'000'000'000);
  EXPECT_EQ(web.Healthcheck->Retries, 2);
  // A hosts entry has the address first and the name after it, the reverse of the name:address
  // form that the stack file uses.
  EXPECT_THAT(web.Hosts, ElementsAre("10.0.0.5 db.local"));
  EXPECT_THAT(web.Nameservers, ElementsAre("192.0.2.53"));
  EXPECT_THAT(web.Search, ElementsAre("example.internal"));
  EXPECT_THAT(web.Sysctls, ElementsAre(Pair("net.core.somaxconn", "1024")));
  EXPECT_THAT(web.CapabilityAdd, ElementsAre("CAP_NET_ADMIN"));
  EXPECT_THAT(web.CapabilityDrop, ElementsAre("CAP_MKNOD"));

  // The lists are indexed below, so each size is asserted first; a plain expectation would let the
  // test go on and read past the end.
  ASSERT_EQ(web.Mounts.size(), 3u);
  EXPECT_EQ(web.Mounts[0].Type, "volume");
  EXPECT_EQ(web.Mounts[0].Source, "full_data");
  EXPECT_THAT(web.Mounts[0].VolumeLabels,
              ElementsAre(Pair("com.docker.stack.namespace", "full"), Pair("vol.kind", "data")));
  EXPECT_EQ(web.Mounts[1].Type, "bind");
  EXPECT_TRUE(web.Mounts[1].ReadOnly);
  EXPECT_EQ(web.Mounts[2].Type, "tmpfs");
  // The size is in bytes: 1048576 is 1024 * 1024, or 1 MiB.
  EXPECT_EQ(web.Mounts[2].TmpfsSize, 1048576);

  ASSERT_EQ(web.Secrets.size(), 1u);
  EXPECT_EQ(web.Secrets[0].FileName, "/run/secrets/api-token");
  EXPECT_EQ(web.Secrets[0].UID, "1000");
  // The mode is an octal literal here, but JSON has only decimal numbers: 0400 is 256 in the
  // answer, and the 0444 below is 292.
  EXPECT_EQ(web.Secrets[0].Mode, 0400);
  EXPECT_EQ(web.Secrets[0].Name, "api-token");
  EXPECT_EQ(web.Secrets[0].Id.size(), 25u);
  ASSERT_EQ(web.Configs.size(), 1u);
  EXPECT_EQ(web.Configs[0].FileName, "/etc/settings.conf");
  EXPECT_EQ(web.Configs[0].Mode, 0444);
  EXPECT_EQ(web.Configs[0].Name, "app-settings");

  // One CPU is 1'000'000'000, so this limit is half a CPU and the reservation below a quarter.
  EXPECT_EQ(web.Limits.NanoCPUs, 500'000'000);
  // Memory is in bytes: 64 << 20 is 67108864, or 64 MiB.
  EXPECT_EQ(web.Limits.MemoryBytes, 64 << 20);
  EXPECT_EQ(web.Reservations.NanoCPUs, 250'000'000);
  EXPECT_EQ(web.Reservations.MemoryBytes, 16 << 20);
  EXPECT_EQ(web.RestartPolicy.Condition, "on-failure");
  EXPECT_EQ(web.RestartPolicy.Delay, 3'000'000'000);
  EXPECT_EQ(web.RestartPolicy.MaxAttempts, 4);
  EXPECT_EQ(web.RestartPolicy.Window, 60'000'000'000);
  EXPECT_THAT(web.Constraints, ElementsAre("node.role == manager"));
  EXPECT_THAT(web.Preferences, ElementsAre("node.labels.zone"));
  EXPECT_EQ(web.MaxReplicas, 2);
  ASSERT_EQ(web.Networks.size(), 2u);
  // Aliases keep the order of the definition; sorted, "web" would come before "www".
  EXPECT_THAT(web.Networks[1].Aliases, ElementsAre("www", "web"));

  EXPECT_FALSE(web.Global);
  EXPECT_EQ(web.Replicas, 2);
  EXPECT_EQ(web.UpdateConfig.Parallelism, 2);
  EXPECT_EQ(web.UpdateConfig.Delay, 10'000'000'000);
  EXPECT_EQ(web.UpdateConfig.FailureAction, "rollback");
  EXPECT_EQ(web.UpdateConfig.Monitor, 20'000'000'000);
  // Exact comparison of floating-point values works here because 0.25 and the 0.5 below have exact
  // binary forms.
  EXPECT_EQ(web.UpdateConfig.MaxFailureRatio, 0.25);
  EXPECT_EQ(web.UpdateConfig.Order, "start-first");
  // Docker reads a parallelism of 0 as no limit, so the decoder must hand on the zero and not put
  // a default of 1 in its place.
  EXPECT_EQ(web.RollbackConfig.Parallelism, 0);
  EXPECT_EQ(web.RollbackConfig.FailureAction, "continue");
  EXPECT_EQ(web.RollbackConfig.MaxFailureRatio, 0.5);
  EXPECT_EQ(web.EndpointMode, "vip");
  ASSERT_EQ(web.Ports.size(), 1u);
  EXPECT_EQ(web.Ports[0].Protocol, "tcp");
  EXPECT_EQ(web.Ports[0].TargetPort, 80);
  EXPECT_EQ(web.Ports[0].PublishedPort, 8080);
  EXPECT_EQ(web.Ports[0].PublishMode, "ingress");

  const ServiceDetails& agent = named(decoded.value(), "full_agent");
  EXPECT_TRUE(agent.Global);
  // A global service has no replica count in its mode, and the field then reads 0. Global must be
  // looked at first, since a replicated service can also be scaled to 0.
  EXPECT_EQ(agent.Replicas, 0);
  ASSERT_EQ(agent.Ports.size(), 1u);
  EXPECT_EQ(agent.Ports[0].PublishMode, "host");
  EXPECT_EQ(agent.Ports[0].Protocol, "udp");
  const ServiceDetails& cache = named(decoded.value(), "full_cache");
  EXPECT_EQ(cache.EndpointMode, "dnsrr");
  EXPECT_EQ(cache.RestartPolicy.Condition, "none");
  ASSERT_EQ(cache.Mounts.size(), 1u);
  EXPECT_EQ(cache.Mounts[0].VolumeDriver, "local");
  EXPECT_THAT(cache.Mounts[0].VolumeDriverOptions,
              ElementsAre(Pair("device", "tmpfs"), Pair("type", "tmpfs")));
}

TEST(ServiceDecodingTest, ReadsTheNetworksTheServicesUse) {
  auto decoded = decodeNetworkDetails(test_support::swarmCapture("full-networks.json"));
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  ASSERT_EQ(decoded.value().size(), 3u);
  // The network's name is added to each message, as the loop would otherwise not tell which one
  // failed.
  for (const NetworkDetails& network : decoded.value()) {
    EXPECT_EQ(network.Scope, "swarm") << network.Name;
    EXPECT_EQ(network.Driver, "overlay") << network.Name;
  }
}

// The outputs a client or a pipe could hand over, each with the one line it must give.
struct BadOutput {
  std::string output;
  // The whole message, compared for equality, so the command's prefix and the position in the
  // answer are part of what is tested.
  std::string error;
};

class BadServiceOutputTest : public ::testing::TestWithParam<BadOutput> {};

TEST_P(BadServiceOutputTest, GivesOneClearLine) {
  auto decoded = decodeServiceDetails(GetParam().output);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().message, GetParam().error);
}

const std::string kNotJson = "docker service inspect: output is not JSON";

// Messages count services from 1 but array members in a path from 0: in "[{}, 7]" the empty object
// passes and the 7 is service 2, while the first secret is Secrets[0]. The row with a NUL byte
// gives its length, 14, because a string built from the literal alone would end at that byte. Test
// names come from the row's number and its output, so the second row is 1_no_such_service__x_.
INSTANTIATE_TEST_SUITE_P(
    Table, BadServiceOutputTest,
    ::testing::Values(
        BadOutput{"", kNotJson},
        BadOutput{"no such service: x\n", "docker service inspect: output is not a JSON array"},
        BadOutput{test_support::swarmCapture("full-services.json").substr(0, 4000), kNotJson},
        BadOutput{std::string("[{\"ID\":\"a\0b\"}]", 14), kNotJson},
        BadOutput{"{\"ID\":\"a\"}", "docker service inspect: output is not a JSON array"},
        BadOutput{"[{}, 7]", "docker service inspect: service 2 is not an object"},
        BadOutput{R"([{"Spec":{"Mode":{"Replicated":{"Replicas":"2"}}}}])",
                  "docker service inspect: service 1: Spec.Mode.Replicated.Replicas is not a "
                  "number"},
        BadOutput{R"([{"Spec":{"UpdateConfig":{"MaxFailureRatio":"x"}}}])",
                  "docker service inspect: service 1: Spec.UpdateConfig.MaxFailureRatio is not a "
                  "number"},
        BadOutput{R"([{"Spec":{"TaskTemplate":{"ContainerSpec":{"Mounts":{}}}}}])",
                  "docker service inspect: service 1: Spec.TaskTemplate.ContainerSpec.Mounts is "
                  "not an array"},
        BadOutput{
            R"([{"Spec":{"TaskTemplate":{"ContainerSpec":{"Secrets":[{"File":{"Mode":"256"}}]}}}}])",
            "docker service inspect: service 1: "
            "Spec.TaskTemplate.ContainerSpec.Secrets[0].File.Mode is not a number"},
        BadOutput{R"([{"Spec":{"TaskTemplate":{"Networks":[{"Aliases":[1]}]}}}])",
                  "docker service inspect: service 1: Spec.TaskTemplate.Networks[0].Aliases[0] is "
                  "not a string"}),
    [](const auto& info) { return test_support::caseName(info.index, info.param.output); });

}  // namespace
}  // namespace recompose
