// SPDX-License-Identifier: Apache-2.0
#include "inventory/details_decoding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace recompose {
namespace {

using test_support::named;

using test_support::NameBy;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Optional;
using ::testing::Pair;

// The inspections captured from a private engine (tests/data/capture-engine.sh) and from podman
// (capture-podman.sh), as the clients printed them.
std::string captured(const char* name) {
  // The directory comes from the RECOMPOSE_TEST_DATA macro, so the tests do not depend on the
  // directory they run in. The check is a non-fatal EXPECT because gtest's fatal assertions need a
  // function that returns void. With empty text the caller goes on, and its decoder then reports
  // that the output is not JSON; the failure recorded here names the file that caused it.
  std::string text = test_support::readFile(std::filesystem::path(RECOMPOSE_TEST_DATA) / name);
  EXPECT_FALSE(text.empty()) << name << " is missing";
  return text;
}

// Decodes the engine's container capture once for the whole suite and lets the tests share the
// result. The tests only read the records, so they can run in whatever order gtest picks; one that
// changed a record would affect those after it.
class EngineContainers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The text from captured() is a temporary that is gone once this statement ends, while the
    // records live until the suite is torn down. The records therefore have to own their text and
    // cannot keep views into the input.
    Result<std::vector<ContainerDetails>> decoded =
        decodeContainerDetails(captured("engine-containers.json"));
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    // Moves the records out of the local result, which is about to be destroyed. The suite owns
    // this vector until TearDownTestSuite deletes it.
    containers_ = new std::vector<ContainerDetails>(std::move(decoded.value()));
  }
  static void TearDownTestSuite() {
    delete containers_;
    // Back to null, so that a repeated run in the same process starts from the same state as the
    // first and no stale pointer is left behind.
    containers_ = nullptr;
  }
  // Looks a record up by name, so only the test of the array's order depends on positions. The
  // reference points into the shared vector and stays valid until the suite is torn down.
  static const ContainerDetails& container(const char* name) { return named(*containers_, name); }

  static std::vector<ContainerDetails>* containers_;
};

// Null until SetUpTestSuite has decoded the capture; test bodies run after that.
std::vector<ContainerDetails>* EngineContainers::containers_ = nullptr;

// The decoder keeps the order of the inspected array and does not sort. The names are expected
// without the leading slash that the engine prints, so the same lookup works for podman's records,
// which never had one.
TEST_F(EngineContainers, ComeInTheOrderOfTheArray) {
  std::vector<std::string> names;
  for (const ContainerDetails& c : *containers_)
    names.push_back(c.Name);
  EXPECT_THAT(names,
              ElementsAre("capture_full_1", "capture_app_1", "capture_store_1", "capture_side_1",
                          "capture_host_1", "capture_priv_1", "capture_none_1", "capture_link_1"));
}

// capture_full_1 sets most of the options, which lets one container cover the Config section.
// Image is the ID of the image, while ConfigImage further down is the reference the container was
// created from; the two must not be swapped.
TEST_F(EngineContainers, ReadsEveryConfigField) {
  const ContainerDetails& c = container("capture_full_1");
  EXPECT_EQ(c.Id, "8664f7c2deab8cc0e37f399b46e311005f96459d49e051f69ec860fc421397ac");
  EXPECT_EQ(c.Image, "sha256:5b200c50521104db97c548acf1f82ef1a51ec4e82b0246abe4d5baebf1ad9fee");
  EXPECT_EQ(c.Hostname, "fullhost");
  EXPECT_EQ(c.Domainname, "example.org");
  EXPECT_EQ(c.User, "0:0");
  EXPECT_TRUE(c.Tty);
  EXPECT_TRUE(c.OpenStdin);
  // Ports are the keys of a JSON object and are ordered as text, not by number, which is why
  // 7000/tcp stands before 80/tcp.
  EXPECT_THAT(c.ExposedPorts, ElementsAre("53/tcp", "7000/tcp", "80/tcp", "9000/udp", "9001/udp"));
  // Values are taken literally: the dollar signs are neither expanded nor doubled, and the escaped
  // line feed in the JSON becomes a real one inside MULTI.
  EXPECT_THAT(c.Env,
              ElementsAre("A=1", "DOLLAR=$HOME and $$", "MULTI=line1\nline2", "APP_HOME=/srv/app"));
  // Cmd and Entrypoint are optional lists, because a missing command and an empty one are
  // different things. Optional() fails on no value as well as on a wrong list.
  EXPECT_THAT(c.Cmd, Optional(ElementsAre("-c", "trap \"exit 0\" TERM; sleep 86400 & wait")));
  EXPECT_THAT(c.Entrypoint, Optional(ElementsAre("sh")));
  // The durations are nanoseconds, as the engine prints them: 15000000000 is 15 s, 3000000000 is 3
  // s and 5000000000 is 5 s. The last number, 2, is the count of retries.
  EXPECT_EQ(c.Healthcheck,
            (HealthConfig{
                {"CMD-SHELL", "test -e /tmp || exit 1"}, 15000000000, 3000000000, 5000000000, 2}));
  EXPECT_EQ(c.ConfigImage, "capture/busybox:1.36");
  EXPECT_THAT(c.Volumes, ElementsAre("/anon"));
  EXPECT_EQ(c.WorkingDir, "/work");
  // This is the address in the container's configuration. It stays empty here although the
  // endpoint on capture_back has 02:42:ac:1c:05:0a, so the decoder must not fill one from the
  // other.
  EXPECT_EQ(c.MacAddress, "");
  EXPECT_THAT(c.Labels, ElementsAre(Pair("com.docker.compose.project", "capture"),
                                    Pair("com.docker.compose.service", "full"),
                                    Pair("org.example.note", "quote \" and \\ backslash")));
  EXPECT_EQ(c.StopSignal, "SIGTERM");
  EXPECT_THAT(c.StopTimeout, Optional(20));
}

// The same container's HostConfig section. Fields that it leaves unset are checked too, so that a
// value read from the wrong key shows up as a difference.
TEST_F(EngineContainers, ReadsEveryHostConfigField) {
  const ContainerDetails& c = container("capture_full_1");
  // A bind stays the one text that the engine prints, with source, target and mode still joined by
  // colons. Whoever uses the record has to split it.
  EXPECT_THAT(c.Binds,
              ElementsAre("capture_data:/data", "/tmp/recompose-capture.Qc6D3o/bind:/bind:ro"));
  EXPECT_EQ(c.LogType, "json-file");
  EXPECT_THAT(c.LogConfig, ElementsAre(Pair("max-file", "3"), Pair("max-size", "10m")));
  EXPECT_EQ(c.NetworkMode, "capture_back");
  // The client splits a range into one key per port, and the keys come in the array's order.
  EXPECT_THAT(c.PortBindings,
              ElementsAre(Pair("53/tcp", ElementsAre(PortBinding{"", ""})),
                          Pair("80/tcp", ElementsAre(PortBinding{"", "8080"})),
                          Pair("9000/udp", ElementsAre(PortBinding{"127.0.0.1", "9000"})),
                          Pair("9001/udp", ElementsAre(PortBinding{"127.0.0.1", "9001"}))));
  EXPECT_EQ(c.RestartPolicy, "on-failure");
  EXPECT_EQ(c.RestartRetries, 3);
  EXPECT_THAT(c.VolumesFrom, IsEmpty());
  EXPECT_THAT(c.CapAdd, ElementsAre("NET_ADMIN", "SYS_TIME"));
  EXPECT_THAT(c.CapDrop, ElementsAre("MKNOD"));
  EXPECT_EQ(c.CgroupnsMode, "host");
  EXPECT_THAT(c.Dns, ElementsAre("1.1.1.1"));
  EXPECT_THAT(c.DnsOptions, ElementsAre("ndots:2"));
  EXPECT_THAT(c.DnsSearch, ElementsAre("example.org"));
  EXPECT_THAT(c.ExtraHosts, ElementsAre("db.example:10.0.0.5"));
  EXPECT_THAT(c.GroupAdd, ElementsAre("10", "2000"));
  EXPECT_EQ(c.IpcMode, "private");
  EXPECT_THAT(c.Links, IsEmpty());
  EXPECT_EQ(c.OomScoreAdj, 100);
  // An empty text here means that no mode was set, unlike IpcMode above, for which the engine
  // prints the value private.
  EXPECT_EQ(c.PidMode, "");
  EXPECT_FALSE(c.Privileged);
  EXPECT_FALSE(c.PublishAllPorts);
  EXPECT_FALSE(c.AutoRemove);
  EXPECT_EQ(c.KernelMemory, 0);
  EXPECT_TRUE(c.ReadonlyRootfs);
  EXPECT_THAT(c.SecurityOpt, ElementsAre("no-new-privileges", "label=disable"));
  EXPECT_THAT(c.Tmpfs, ElementsAre(Pair("/run/app", "rw,size=65536k,mode=1777")));
  // Sizes are in bytes: 32 << 20 is 33554432, or 32 MiB. The same scale holds for Memory,
  // MemoryReservation and MemorySwap below.
  EXPECT_EQ(c.ShmSize, 32 << 20);
  EXPECT_EQ(c.Runtime, "runc");
  EXPECT_EQ(c.CpuShares, 512);
  EXPECT_EQ(c.Memory, 64 << 20);
  // Billionths of a CPU, so 500000000 is half a CPU.
  EXPECT_EQ(c.NanoCpus, 500000000);
  EXPECT_EQ(c.CpusetCpus, "0");
  EXPECT_THAT(c.BlkioWeightDevice, IsEmpty());
  EXPECT_THAT(c.Devices, ElementsAre(DeviceMapping{"/dev/null", "/dev/mynull", "rwm"}));
  EXPECT_THAT(c.DeviceCgroupRules, ElementsAre("c 1:3 mr"));
  EXPECT_EQ(c.MemoryReservation, 32 << 20);
  // The engine counts memory and swap together in this figure. With Memory at 64 MiB, 128 MiB here
  // leaves 64 MiB of swap.
  EXPECT_EQ(c.MemorySwap, 128 << 20);
  // No value and a value equal to the type's default are kept apart: swappiness was not set,
  // whereas OomKillDisable on the next line was printed as false and has to read as false, not as
  // missing.
  EXPECT_EQ(c.MemorySwappiness, std::nullopt);
  EXPECT_THAT(c.OomKillDisable, Optional(false));
  EXPECT_THAT(c.PidsLimit, Optional(100));
  // Each limit is its name, then the soft and the hard value: nofile has 1024 and 2048, nproc has
  // 512 for both.
  EXPECT_THAT(c.Ulimits, ElementsAre(Ulimit{"nofile", 1024, 2048}, Ulimit{"nproc", 512, 512}));
  EXPECT_THAT(c.Init, Optional(true));
  EXPECT_THAT(c.Sysctls, ElementsAre(Pair("net.core.somaxconn", "1024"),
                                     Pair("net.ipv4.ip_unprivileged_port_start", "0")));
  // The expected mounts are filled in field by field. ElementsAre compares whole records, so a
  // field not assigned here must come out of the decoder with its default; TmpfsSize on the volume
  // is one such field.
  MountRequest volume;
  volume.Type = "volume";
  volume.Source = "capture_tmp";
  volume.Target = "/vtmp";
  volume.VolumeNoCopy = true;
  MountRequest bind;
  bind.Type = "bind";
  bind.Source = "/tmp/recompose-capture.Qc6D3o/conf";
  bind.Target = "/conf";
  bind.ReadOnly = true;
  bind.BindPropagation = "rprivate";
  MountRequest tmpfs;
  tmpfs.Type = "tmpfs";
  tmpfs.Target = "/scratch";
  tmpfs.TmpfsSize = 1 << 20;
  // The leading 0 makes this octal. JSON has no octal numbers, so the capture holds the mode in
  // decimal: 01770 is 512 + 448 + 56 = 1016.
  tmpfs.TmpfsMode = 01770;
  // Mounts holds the requests made in the long form, in the order of the array. The entries of
  // Binds and Tmpfs are not repeated in it: /data, /bind and /run/app are missing here.
  EXPECT_THAT(c.Mounts, ElementsAre(volume, bind, tmpfs));
  EXPECT_THAT(c.StorageOpt, IsEmpty());
}

// MountPoints and Networks come from the parts of the inspection outside Config and HostConfig:
// what the container was given, as opposed to what was asked for. The six mount points bring
// together /anon from Volumes, /data and /bind from Binds, and the three targets from Mounts,
// while the tmpfs at /run/app is not among them.
TEST_F(EngineContainers, ReadsMountsAndNetworks) {
  const ContainerDetails& c = container("capture_full_1");
  const std::string volumes = "/work/wt/inventory-full/build/eng/data/volumes/";
  const std::string anonymous = "d2417a3127322abd3f0df9e2e8c2ba605c41d49a5d294bb61d98dde6dcfdb7fd";
  // The boolean, not the mode text, tells whether a mount is read-only. /bind has the mode "ro"
  // and false, but /conf has an empty mode and false as well, so going by the mode alone would
  // make /conf writable.
  EXPECT_THAT(c.MountPoints,
              ElementsAre(MountPoint{"volume", anonymous, volumes + anonymous + "/_data", "/anon",
                                     "local", "", true, ""},
                          MountPoint{"volume", "capture_data", volumes + "capture_data/_data",
                                     "/data", "local", "z", true, ""},
                          MountPoint{"bind", "", "/tmp/recompose-capture.Qc6D3o/bind", "/bind", "",
                                     "ro", false, "rprivate"},
                          MountPoint{"volume", "capture_tmp", volumes + "capture_tmp/_data",
                                     "/vtmp", "local", "z", true, ""},
                          MountPoint{"bind", "", "/tmp/recompose-capture.Qc6D3o/conf", "/conf", "",
                                     "", false, "rprivate"},
                          MountPoint{"tmpfs", "", "", "/scratch", "", "", true, ""}));
  // A fatal check, because the lines below index up to element 2 and would read past the end of a
  // shorter vector.
  ASSERT_EQ(c.Networks.size(), 3u);
  // The aliases include two names nobody has to ask for: 8664f7c2deab, the first twelve digits of
  // the container's Id, and fullhost, its hostname. The hardware address mirrors the IPv4 address:
  // ac, 1c, 05 and 0a are 172, 28, 5 and 10.
  EXPECT_EQ(c.Networks[0],
            (Endpoint{"capture_back",
                      "3090528b58422ff61d54ee6d66469420a9bd6dace183ba877ba41fffc068fd73",
                      {"api", "api.local", "8664f7c2deab", "fullhost"},
                      {},
                      "172.28.5.10",
                      "",
                      {},
                      "02:42:ac:1c:05:0a",
                      {}}));
  EXPECT_EQ(c.Networks[1].Name, "capture_internal");
  EXPECT_EQ(c.Networks[1].IPv4Address, "10.77.0.20");
  EXPECT_THAT(c.Networks[1].Aliases, ElementsAre("second", "8664f7c2deab", "fullhost"));
  EXPECT_EQ(c.Networks[2].Name, "capture_plain");
  // This network was joined without a static address, which reads as an empty text.
  EXPECT_EQ(c.Networks[2].IPv4Address, "");
}

// The settings that the other containers hold, and the nulls where they hold none.
TEST_F(EngineContainers, ReadsTheOtherModesAndNulls) {
  // capture_app_1 is the counterpart of capture_full_1: it sets a MAC address in its
  // configuration, while its entrypoint, stop timeout and init flag must come out as no value
  // instead of an empty list, 0 or false.
  const ContainerDetails& app = container("capture_app_1");
  EXPECT_EQ(app.NetworkMode, "default");
  EXPECT_EQ(app.RestartPolicy, "unless-stopped");
  EXPECT_EQ(app.MacAddress, "02:42:ac:11:00:99");
  EXPECT_EQ(app.Entrypoint, std::nullopt);
  EXPECT_EQ(app.StopTimeout, std::nullopt);
  EXPECT_EQ(app.Init, std::nullopt);
  EXPECT_THAT(app.Binds, IsEmpty());
  EXPECT_THAT(app.LogConfig, IsEmpty());
  ASSERT_EQ(app.Networks.size(), 1u);
  EXPECT_EQ(app.Networks[0].Name, "bridge");
  EXPECT_THAT(app.Networks[0].Aliases, IsEmpty());
  EXPECT_EQ(app.Networks[0].IPv4Address, "");

  const ContainerDetails& side = container("capture_side_1");
  // The engine refers to the other container by its full ID, the one checked as the Id of
  // capture_full_1. The decoder keeps the text as it is, so turning the ID into a name is left to
  // code that has all the records at hand.
  EXPECT_EQ(side.NetworkMode,
            "container:8664f7c2deab8cc0e37f399b46e311005f96459d49e051f69ec860fc421397ac");
  EXPECT_EQ(side.PidMode,
            "container:8664f7c2deab8cc0e37f399b46e311005f96459d49e051f69ec860fc421397ac");
  EXPECT_EQ(side.IpcMode, "shareable");
  EXPECT_THAT(side.VolumesFrom, ElementsAre("capture_store_1:ro"));
  // A container that shares another's network namespace has no endpoints of its own. An empty list
  // is therefore a valid result and no sign of a failed read.
  EXPECT_THAT(side.Networks, IsEmpty());
  EXPECT_EQ(side.RestartPolicy, "always");

  EXPECT_EQ(container("capture_host_1").UTSMode, "host");
  const ContainerDetails& privileged = container("capture_priv_1");
  EXPECT_TRUE(privileged.Privileged);
  EXPECT_EQ(privileged.CgroupnsMode, "private");
  ASSERT_EQ(privileged.Networks.size(), 1u);
  EXPECT_EQ(privileged.Networks[0].NetworkID, "");  // created, never started

  // NONE switches the health check off, yet the engine still prints timings and retries. The
  // decoder passes them through, so code that wants to know whether a check is active has to look
  // at the test and not at the numbers.
  EXPECT_EQ(container("capture_none_1").Healthcheck,
            (HealthConfig{{"NONE"}, 30000000000, 5000000000, 10000000000, 4}));
  const ContainerDetails& link = container("capture_link_1");
  // Both sides keep their leading slashes, unlike Name: first the target container, then this
  // container's name followed by the alias. The alias is thus the part after the last slash.
  EXPECT_THAT(link.Links, ElementsAre("/capture_app_1:/capture_link_1/appalias"));
  // These three lines mirror capture_full_1, where swappiness had no value, OomKillDisable was
  // false and the pids limit was set. Between them the two containers show both states of each
  // optional field.
  EXPECT_THAT(link.MemorySwappiness, Optional(10));
  EXPECT_THAT(link.OomKillDisable, Optional(true));
  EXPECT_EQ(link.PidsLimit, std::nullopt);
}

// Whole records are compared, so a field left unassigned, such as Entrypoint in both images, must
// be read as its default. The Id has the same form as a container's Image, with the sha256:
// prefix, and that is what lets the two be matched: the first one here is the image of
// capture_full_1.
TEST(EngineImages, ReadTheDefaultsOfTheImage) {
  Result<std::vector<ImageDetails>> images = decodeImageDetails(captured("engine-images.json"));
  ASSERT_TRUE(images.ok()) << images.error().message;
  ASSERT_EQ(images.value().size(), 2u);
  ImageDetails busybox;
  busybox.Id = "sha256:5b200c50521104db97c548acf1f82ef1a51ec4e82b0246abe4d5baebf1ad9fee";
  busybox.Cmd = {"sh", "-c", "trap \"exit 0\" TERM; sleep 86400 & wait"};
  EXPECT_EQ(images.value()[0], busybox);
  ImageDetails app;
  app.Id = "sha256:3a29341bedea7a4125a8d6377de2fe89aa60b0885f19c53e7d119ca28fe7d9c0";
  app.Env = {"PATH=/usr/local/bin:/usr/bin:/bin", "APP_HOME=/srv/app"};
  app.Cmd = {"sh", "-c", "trap \"exit 0\" TERM INT; sleep 86400 & wait"};
  app.WorkingDir = "/srv/app";
  app.User = "1000:1000";
  app.Labels = {{"org.example.role", "web"}, {"org.example.tier", "front"}};
  // The JSON has ports and volumes as objects whose keys carry the information; only the keys are
  // kept.
  app.ExposedPorts = {"8080/tcp", "9090/udp"};
  app.Volumes = {"/srv/cache", "/srv/data"};
  app.Healthcheck =
      HealthConfig{{"CMD", "sh", "-c", "test -d /srv"}, 30000000000, 5000000000, 10000000000, 4};
  app.StopSignal = "SIGINT";
  EXPECT_EQ(images.value()[1], app);
}

// The first network is compared as a whole record. The others are checked only for what it lacks:
// an internal network, IPv6 with a second subnet, and the engine's own bridge.
TEST(EngineNetworks, ReadDriverAddressingAndFlags) {
  Result<std::vector<NetworkDetails>> networks =
      decodeNetworkDetails(captured("engine-networks.json"));
  ASSERT_TRUE(networks.ok()) << networks.error().message;
  ASSERT_EQ(networks.value().size(), 4u);
  NetworkDetails back;
  back.Id = "3090528b58422ff61d54ee6d66469420a9bd6dace183ba877ba41fffc068fd73";
  back.Name = "capture_back";
  back.Driver = "bridge";
  back.Scope = "local";
  back.IpamDriver = "default";
  back.IpamConfig = {{"172.28.0.0/16", "172.28.5.0/24", "172.28.5.254", {{"host1", "172.28.1.5"}}}};
  back.Attachable = true;
  back.Options = {{"com.docker.network.bridge.name", "capback"}};
  back.Labels = {{"org.example.net", "back"}};
  EXPECT_EQ(networks.value()[0], back);
  const NetworkDetails& internal = networks.value()[1];
  EXPECT_TRUE(internal.Internal);
  EXPECT_TRUE(internal.EnableIPv6);
  EXPECT_FALSE(internal.Attachable);
  ASSERT_EQ(internal.IpamConfig.size(), 2u);
  EXPECT_EQ(internal.IpamConfig[0].Subnet, "10.77.0.0/24");
  EXPECT_EQ(internal.IpamConfig[1].Subnet, "fd00:dead:beef::/48");
  // A subnet without a gateway gives an empty text, so the second entry still has the same shape
  // as the first.
  EXPECT_EQ(internal.IpamConfig[1].Gateway, "");
  const NetworkDetails& bridge = networks.value()[3];
  EXPECT_EQ(bridge.Name, "bridge");
  EXPECT_THAT(bridge.IpamOptions, IsEmpty());  // null
  // at() throws if the key is missing, which gtest reports as a failure of this test; operator[]
  // could not be used on a const map.
  EXPECT_EQ(bridge.Options.at("com.docker.network.bridge.default_bridge"), "true");
}

TEST(EngineVolumes, ReadDriverOptionsAndLabels) {
  // Labels come before options in VolumeDetails: capture_data has only labels, and capture_tmp has
  // only options. Both are maps of text, so swapping them would compile, and only such one-sided
  // volumes bring it to light.
  Result<std::vector<VolumeDetails>> volumes = decodeVolumeDetails(captured("engine-volumes.json"));
  ASSERT_TRUE(volumes.ok()) << volumes.error().message;
  EXPECT_THAT(
      volumes.value(),
      ElementsAre(
          VolumeDetails{"capture_data", "local", "local", {{"org.example.vol", "data"}}, {}},
          VolumeDetails{"capture_tmp",
                        "local",
                        "local",
                        {},
                        {{"device", "tmpfs"}, {"o", "size=1m"}, {"type", "tmpfs"}}}));
}

// Where podman's inspections differ from the engine's: the name without its slash, image IDs
// without "sha256:", the stop signal as a number, the entrypoint as one text, empty lists where
// the engine has null, no Networks for a container on none, and a network layout of its own.
TEST(PodmanInspections, ReadIntoTheSameRecords) {
  Result<std::vector<ContainerDetails>> containers =
      decodeContainerDetails(captured("podman-containers.json"));
  ASSERT_TRUE(containers.ok()) << containers.error().message;
  ASSERT_EQ(containers.value().size(), 5u);
  // The podman capture holds a container of the same name as the engine's, which makes the two
  // sets of expectations directly comparable.
  const ContainerDetails& full = named(containers.value(), "capture_full_1");
  EXPECT_EQ(full.Image, "3640770fa7f1fcba42eb411a534ade48b2203668925847f6b60a69111c1bfb1c");
  // Signal 15 is SIGTERM. The decoder turns the number into text but does not translate it, so
  // users of StopSignal must be ready for both "15" and "SIGTERM".
  EXPECT_EQ(full.StopSignal, "15");
  EXPECT_THAT(full.Entrypoint, Optional(ElementsAre("sh")));
  EXPECT_THAT(full.Cmd, Optional(ElementsAre("-c", "trap \"exit 0\" TERM; sleep 86400 & wait")));
  EXPECT_THAT(full.StopTimeout, Optional(20));
  // The engine names the network capture_back in this field, but podman says bridge even though
  // the container is on two networks. The list in Networks is what tells which ones it joined.
  EXPECT_EQ(full.NetworkMode, "bridge");
  // The list for 7000/tcp is empty: the port is exposed but not published. That differs from the
  // engine's 53/tcp, which has one binding with an empty address and port, meaning a published
  // port whose number the engine chooses.
  EXPECT_THAT(
      full.PortBindings,
      ElementsAre(Pair("7000/tcp", IsEmpty()), Pair("80/tcp", ElementsAre(PortBinding{"", "8080"})),
                  Pair("9000/udp", ElementsAre(PortBinding{"127.0.0.1", "9000"})),
                  Pair("9001/udp", ElementsAre(PortBinding{"127.0.0.1", "9001"}))));
  // The CAP_ prefix stays in the record. The engine's capture has plain NET_ADMIN for the same
  // capability, so a comparison across the two has to allow for both spellings.
  EXPECT_THAT(full.CapAdd, ElementsAre("CAP_NET_ADMIN"));
  EXPECT_EQ(full.LogType, "k8s-file");
  EXPECT_THAT(full.LogConfig, IsEmpty());
  ASSERT_EQ(full.Networks.size(), 2u);
  EXPECT_EQ(full.Networks[0].Name, "capture_back");
  EXPECT_EQ(full.Networks[0].NetworkID, "capture_back");  // podman's ID of a network is its name
  EXPECT_THAT(full.Networks[0].Aliases, ElementsAre("api", "163fe1c31116"));
  ASSERT_EQ(full.MountPoints.size(), 4u);
  // Podman lists its mounts in another order than the engine, with capture_tmp first, and gives a
  // propagation even for a volume. Mounts should be matched by target, not by position.
  EXPECT_EQ(full.MountPoints[0], (MountPoint{"volume", "capture_tmp",
                                             "/work/wt/inventory-full/build/pod/storage/volumes/"
                                             "capture_tmp/_data",
                                             "/vtmp", "local", "", true, "rprivate"}));

  const ContainerDetails& none = named(containers.value(), "capture_none_1");
  EXPECT_EQ(none.Entrypoint, std::nullopt);  // ""
  EXPECT_THAT(none.Networks, IsEmpty());
  // Podman prints 0 here, and a printed 0 is a value. The decoder does not treat it as unset,
  // although the engine shows an unset swappiness as no value.
  EXPECT_THAT(none.MemorySwappiness, Optional(0));
  EXPECT_THAT(none.PidsLimit, Optional(2048));

  Result<std::vector<ImageDetails>> images = decodeImageDetails(captured("podman-images.json"));
  ASSERT_TRUE(images.ok()) << images.error().message;
  ASSERT_EQ(images.value().size(), 1u);
  // Equal to the Image of capture_full_1 above. Neither side has the sha256: prefix, so containers
  // and images of one client still match by plain comparison.
  EXPECT_EQ(images.value()[0].Id,
            "3640770fa7f1fcba42eb411a534ade48b2203668925847f6b60a69111c1bfb1c");

  Result<std::vector<VolumeDetails>> volumes = decodeVolumeDetails(captured("podman-volumes.json"));
  ASSERT_TRUE(volumes.ok()) << volumes.error().message;
  EXPECT_THAT(volumes.value()[1].Options,
              ElementsAre(Pair("device", "tmpfs"), Pair("type", "tmpfs")));
}

TEST(PodmanInspections, ReadPodmansNetworkLayout) {
  // Podman spells its keys in lower case, such as name and internal, and arranges them
  // differently. The one decoder takes either layout, so callers need not say which client wrote
  // the output.
  Result<std::vector<NetworkDetails>> networks =
      decodeNetworkDetails(captured("podman-networks.json"));
  ASSERT_TRUE(networks.ok()) << networks.error().message;
  ASSERT_EQ(networks.value().size(), 3u);
  // Scope and Attachable are not assigned, so they must come out empty and false; the address
  // range inside IpamConfig is likewise empty.
  NetworkDetails back;
  back.Id = "e5444b0c44e478ed12b32181b8a9102e023c24718513253550b512632c8990ba";
  back.Name = "capture_back";
  back.Driver = "bridge";
  back.IpamDriver = "host-local";
  back.IpamConfig = {{"172.29.0.0/16", "", "172.29.5.254", {}}};
  back.Options = {{"mtu", "1400"}};
  back.Labels = {{"org.example.net", "back"}};
  EXPECT_EQ(networks.value()[0], back);
  EXPECT_TRUE(networks.value()[1].Internal);
  EXPECT_EQ(networks.value()[2].Name, "podman");
}

// Every decoder reads the same forms of null, absence and order the same way.
TEST(DecodeDetails, NullOrAbsentReadsAsEmptyOrNoValue) {
  // Three forms of the same nothing: an element without members, one whose sections are null, and
  // one whose sections are there but hold null members. Each takes a different path through the
  // decoder, and all must end in a default record.
  for (const char* output : {R"([{}])", R"([{"Config":null,"HostConfig":null,"Mounts":null,
                             "NetworkSettings":null}])",
                             R"([{"Config":{"Env":null,"Cmd":null,"Healthcheck":null,
                             "Labels":null,"StopTimeout":null},"HostConfig":{"Init":null,
                             "PortBindings":null,"Ulimits":null,"RestartPolicy":null},
                             "NetworkSettings":{"Networks":null}}])"}) {
    SCOPED_TRACE(output);
    Result<std::vector<ContainerDetails>> decoded = decodeContainerDetails(output);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    ASSERT_EQ(decoded.value().size(), 1u);
    EXPECT_EQ(decoded.value()[0], ContainerDetails{});
  }
  // Blanks around and inside the array are accepted, and an empty array is a success with no
  // records. Output with no array at all is an error instead, as the "empty" and "blanks" cases in
  // the table show.
  Result<std::vector<ContainerDetails>> empty = decodeContainerDetails(" [ ]\n");
  ASSERT_TRUE(empty.ok());
  EXPECT_THAT(empty.value(), IsEmpty());

  // A null member of a map is an empty text; an empty list stays a list, apart from no list.
  Result<std::vector<ContainerDetails>> some = decodeContainerDetails(
      R"([{"Name":"x","Config":{"Cmd":[],"Labels":{"a":null}},
           "NetworkSettings":{"Networks":{"n":null}}}])");
  ASSERT_TRUE(some.ok()) << some.error().message;
  EXPECT_EQ(some.value()[0].Name, "x");
  EXPECT_THAT(some.value()[0].Cmd, Optional(IsEmpty()));
  EXPECT_THAT(some.value()[0].Labels, ElementsAre(Pair("a", "")));
  // The key alone proves that the container is on the network, so a null endpoint still gives an
  // entry with its name and defaults for the rest. Dropping it would lose the membership.
  ASSERT_EQ(some.value()[0].Networks.size(), 1u);
  EXPECT_EQ(some.value()[0].Networks[0].Name, "n");
  EXPECT_EQ(some.value()[0].Networks[0].NetworkID, "");
}

// The settings that only a note can carry: --rm, the kernel memory limits, Windows' IO limits, and
// newer engines' annotations and gateway priorities.
TEST(DecodeDetails, ReadsTheSettingsThatNoKeyTakes) {
  // The values all differ from each other and from the defaults, so a field read from a
  // neighbouring key would be noticed: KernelMemory is 4194304, or 4 MiB, and KernelMemoryTCP is
  // 1024.
  Result<std::vector<ContainerDetails>> decoded = decodeContainerDetails(
      R"([{"HostConfig":{"AutoRemove":true,"KernelMemory":4194304,"KernelMemoryTCP":1024,)"
      R"("IOMaximumBandwidth":1000,"IOMaximumIOps":100,"Annotations":{"a":"1"}},)"
      R"("NetworkSettings":{"Networks":{"n":{"GwPriority":10}}}}])");
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  const ContainerDetails& c = decoded.value()[0];
  EXPECT_TRUE(c.AutoRemove);
  EXPECT_EQ(c.KernelMemory, 4194304);
  EXPECT_EQ(c.KernelMemoryTCP, 1024);
  EXPECT_EQ(c.IOMaximumBandwidth, 1000);
  EXPECT_EQ(c.IOMaximumIOps, 100);
  EXPECT_THAT(c.Annotations, ElementsAre(Pair("a", "1")));
  ASSERT_EQ(c.Networks.size(), 1u);
  EXPECT_EQ(c.Networks[0].GwPriority, 10);
}

// As the engine prints a container made with --gpus all and --volume-driver.
TEST(DecodeDetails, ReadsDeviceRequestsAndTheVolumeDriver) {
  Result<std::vector<ContainerDetails>> decoded = decodeContainerDetails(
      R"([{"HostConfig":{"VolumeDriver":"local","DeviceRequests":[{"Driver":"","Count":-1,)"
      R"("DeviceIDs":null,"Capabilities":[["gpu"],null,["a","b"]],"Options":{}},)"
      R"({"Driver":"nvidia","Count":0,"DeviceIDs":["0","1"],"Capabilities":null,)"
      R"("Options":{"x":"y"}}]}}])");
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(decoded.value()[0].VolumeDriver, "local");
  // A Count of -1 asks for all devices, which is why it must survive as a signed number. The null
  // between two capability lists becomes an empty list and keeps its place, giving three entries,
  // whereas a null in place of the whole field gives none.
  EXPECT_THAT(decoded.value()[0].DeviceRequests,
              ElementsAre(DeviceRequest{"", -1, {}, {{"gpu"}, {}, {"a", "b"}}, {}},
                          DeviceRequest{"nvidia", 0, {"0", "1"}, {}, {{"x", "y"}}}));
}

TEST(DecodeDetails, PodmansEntrypointTextSplitsAtBlanks) {
  Result<std::vector<ContainerDetails>> decoded = decodeContainerDetails(
      R"([{"Config":{"Entrypoint":"/bin/sh -c","StopSignal":9}},{"Config":{"Entrypoint":""}}])");
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  // An entrypoint given as text is cut at blanks into separate words, here two.
  EXPECT_THAT(decoded.value()[0].Entrypoint, Optional(ElementsAre("/bin/sh", "-c")));
  EXPECT_EQ(decoded.value()[0].StopSignal, "9");
  // An empty text means no entrypoint and gives no value, not a list that is empty or holds one
  // empty word.
  EXPECT_EQ(decoded.value()[1].Entrypoint, std::nullopt);
}

// The same values written in another layout, by nlohmann-json: on one line, every member in byte
// order, every character beyond ASCII escaped; the records must be the same.
std::string writtenByTheLibrary(const std::string& output) {
  // The library's json type keeps object members in a sorted map, which gives the byte order, and
  // an indent of -1 puts everything on one line. Since parse throws on bad input, a broken capture
  // fails the test here.
  return nlohmann::json::parse(output).dump(-1, ' ', /*ensure_ascii=*/true);
}

// Decodes one capture twice, as printed and as rewritten, and compares the results. Record is
// deduced from the function pointer, so one template serves the four decoders.
template <typename Record>
void expectTheSameRecords(Result<std::vector<Record>> (*decode)(std::string_view, std::size_t),
                          const char* name) {
  SCOPED_TRACE(name);
  const std::string output = captured(name);
  // The number of the first element is passed explicitly because default arguments are not part of
  // a function pointer's type.
  Result<std::vector<Record>> asPrinted = decode(output, 1);
  Result<std::vector<Record>> rewritten = decode(writtenByTheLibrary(output), 1);
  ASSERT_TRUE(asPrinted.ok()) << asPrinted.error().message;
  ASSERT_TRUE(rewritten.ok()) << rewritten.error().message;
  // Without this check, two empty lists would count as equal and the test would prove nothing.
  EXPECT_FALSE(asPrinted.value().empty());
  EXPECT_TRUE(asPrinted.value() == rewritten.value());
}

TEST(DecodeDetails, TheSameValuesInAnotherLayoutGiveTheSameRecords) {
  for (const char* name : {"engine-containers.json", "podman-containers.json"})
    expectTheSameRecords(&decodeContainerDetails, name);
  for (const char* name : {"engine-images.json", "podman-images.json"})
    expectTheSameRecords(&decodeImageDetails, name);
  for (const char* name : {"engine-networks.json", "podman-networks.json"})
    expectTheSameRecords(&decodeNetworkDetails, name);
  for (const char* name : {"engine-volumes.json", "podman-volumes.json"})
    expectTheSameRecords(&decodeVolumeDetails, name);
}

// A later batch numbers its elements on from the ones before it.
TEST(DecodeDetails, ErrorsNumberElementsFromFirst) {
  // Numbering starts at 41, so the good element is volume 41 and the faulty one after it is 41 + 1
  // = 42. Without the second argument counting starts at 1, as the other error tests show.
  Result<std::vector<VolumeDetails>> decoded =
      decodeVolumeDetails(R"([{"Name":"a"},{"Name":1}])", 41);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().message, "docker volume inspect: volume 42: Name is not a string");
}

// One row of the table: a label for the test, the text given to the decoder and the exact message
// expected. The labels contain blanks, which gtest does not allow in test names, so they go
// through NameBy; they must also stay distinct.
struct MalformedCase {
  std::string name;
  std::string output;
  std::string error;
};

// gtest finds this function by argument-dependent lookup and uses it to show a failing row.
// PrintToString quotes the text and escapes control characters, so a NUL or a line feed in the
// input stays visible.
void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.output);
}

class MalformedContainers : public ::testing::TestWithParam<MalformedCase> {};

// The whole message is compared, so a change of wording has to be made here too. Elements are
// counted from 1, while positions in a path count from 0: "container 1: Config.Env[1]" is the
// second entry of the first container.
TEST_P(MalformedContainers, GiveOneLineNamingCommandAndFault) {
  Result<std::vector<ContainerDetails>> decoded = decodeContainerDetails(GetParam().output);
  ASSERT_FALSE(decoded.ok());
  // The message names the type that the engine uses, even where podman's form is also accepted:
  // StopSignal may be a number but a list "is not a string", and Entrypoint may be a text but a
  // number "is not an array".
  EXPECT_EQ(decoded.error().message, GetParam().error);
}

// Syntax errors share this one message, which gives neither a position nor an element number.
const std::string kNotJson = "docker inspect: output is not JSON";

// Syntax comes before types: {"Id":1} followed by broken text gives the syntax message, so nothing
// is reported about an element until the whole text has parsed. Among type errors the first wins.
// Even a field that no record keeps must be valid, as 1e400 shows. 9223372036854775808 is one more
// than the largest signed 64-bit number. The nested case opens 600 lists inside an array and an
// object, 602 levels against a limit of 512. The strings with a NUL need an explicit length, since
// a plain literal would end at it.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedContainers,
    ::testing::Values(
        MalformedCase{"empty", "", kNotJson}, MalformedCase{"blanks", " \n", kNotJson},
        MalformedCase{"client error text", "Error: No such object: c1\n", kNotJson},
        MalformedCase{"object", R"({"Id":"c1"})", "docker inspect: output is not a JSON array"},
        MalformedCase{"null", "null", "docker inspect: output is not a JSON array"},
        MalformedCase{"truncated in a string", R"([{"Id":"c1)", kNotJson},
        MalformedCase{"truncated after an element", R"([{"Id":"c1"},)", kNotJson},
        MalformedCase{"truncated inside", R"([{"Id":"c1","Config":{)", kNotJson},
        MalformedCase{"unclosed array", R"([{"Id":"c1"})", kNotJson},
        MalformedCase{"trailing text", R"([{"Id":"c1"}] x)", kNotJson},
        MalformedCase{"two arrays", "[][]", kNotJson},
        MalformedCase{"trailing comma", R"([{"Id":"c1"},])", kNotJson},
        MalformedCase{"empty element", R"([,{}])", kNotJson},
        MalformedCase{"mismatched brackets", R"([{"Id":["c1"}])", kNotJson},
        MalformedCase{"missing comma", R"([{} {}])", kNotJson},
        MalformedCase{"NUL byte", std::string("[{\"Id\":\"c\0\"}]", 12), kNotJson},
        MalformedCase{"NUL after the array", std::string("[{}]\0", 5), kNotJson},
        MalformedCase{"raw line feed in a string", "[{\"Id\":\"c\n1\"}]", kNotJson},
        MalformedCase{"bad escape", R"([{"Id":"\q"}])", kNotJson},
        MalformedCase{"invalid UTF-8", "[{\"Id\":\"\xff\"}]", kNotJson},
        MalformedCase{"syntax error after a type error", R"([{"Id":1},{"Id":])", kNotJson},
        MalformedCase{"number beyond a double", R"([{"Id":"c1","State":{"Pid":1e400}}])", kNotJson},
        MalformedCase{"nested too deep",
                      "[{\"HostConfig\":" + std::string(600, '[') + std::string(600, ']') + "}]",
                      "docker inspect: output nests deeper than 512 levels"},
        MalformedCase{"element not an object", R"([{},"c2"])",
                      "docker inspect: container 2 is not an object"},
        MalformedCase{"Id a number", R"([{"Id":7}])",
                      "docker inspect: container 1: Id is not a string"},
        MalformedCase{"Config an array", R"([{"Config":[]}])",
                      "docker inspect: container 1: Config is not an object"},
        MalformedCase{"Memory a text", R"([{},{},{"HostConfig":{"Memory":"64m"}}])",
                      "docker inspect: container 3: HostConfig.Memory is not a number"},
        MalformedCase{"Memory a fraction", R"([{"HostConfig":{"Memory":1.5}}])",
                      "docker inspect: container 1: HostConfig.Memory is not a 64-bit integer"},
        MalformedCase{"Memory too large", R"([{"HostConfig":{"Memory":9223372036854775808}}])",
                      "docker inspect: container 1: HostConfig.Memory is not a 64-bit integer"},
        MalformedCase{"Tty a text", R"([{"Config":{"Tty":"true"}}])",
                      "docker inspect: container 1: Config.Tty is not a boolean"},
        MalformedCase{"Env an object", R"([{"Config":{"Env":{}}}])",
                      "docker inspect: container 1: Config.Env is not an array"},
        MalformedCase{"Env entry a number", R"([{"Config":{"Env":["A=1",2]}}])",
                      "docker inspect: container 1: Config.Env[1] is not a string"},
        MalformedCase{"label a number", R"([{"Config":{"Labels":{"a":"1","b":2}}}])",
                      "docker inspect: container 1: Config.Labels.b is not a string"},
        MalformedCase{"healthcheck retries a text",
                      R"([{"Config":{"Healthcheck":{"Test":["NONE"],"Retries":"3"}}}])",
                      "docker inspect: container 1: Config.Healthcheck.Retries is not a number"},
        MalformedCase{"ulimit soft a text",
                      R"([{"HostConfig":{"Ulimits":[{"Name":"a"},{"Soft":"1"}]}}])",
                      "docker inspect: container 1: HostConfig.Ulimits[1].Soft is not a number"},
        MalformedCase{"device not an object", R"([{"HostConfig":{"Devices":["/dev/null"]}}])",
                      "docker inspect: container 1: HostConfig.Devices[0] is not an object"},
        MalformedCase{"port bindings a list", R"([{"HostConfig":{"PortBindings":{"80/tcp":{}}}}])",
                      "docker inspect: container 1: HostConfig.PortBindings.80/tcp is not an "
                      "array"},
        MalformedCase{"host port a number",
                      R"([{"HostConfig":{"PortBindings":{"80/tcp":[{"HostPort":80}]}}}])",
                      "docker inspect: container 1: HostConfig.PortBindings.80/tcp[0].HostPort "
                      "is not a string"},
        MalformedCase{"tmpfs mode a text",
                      R"([{"HostConfig":{"Mounts":[{"TmpfsOptions":{"Mode":"1777"}}]}}])",
                      "docker inspect: container 1: HostConfig.Mounts[0].TmpfsOptions.Mode is "
                      "not a number"},
        MalformedCase{"mount RW a text", R"([{"Mounts":[{"RW":"yes"}]}])",
                      "docker inspect: container 1: Mounts[0].RW is not a boolean"},
        MalformedCase{"endpoint a list", R"([{"NetworkSettings":{"Networks":{"n":[]}}}])",
                      "docker inspect: container 1: NetworkSettings.Networks.n is not an object"},
        MalformedCase{"aliases a text",
                      R"([{"NetworkSettings":{"Networks":{"n":{"Aliases":"a"}}}}])",
                      "docker inspect: container 1: NetworkSettings.Networks.n.Aliases is not an "
                      "array"},
        MalformedCase{
            "static address a number",
            R"([{"NetworkSettings":{"Networks":{"n":{"IPAMConfig":{"IPv4Address":1}}}}}])",
            "docker inspect: container 1: "
            "NetworkSettings.Networks.n.IPAMConfig.IPv4Address is not a string"},
        MalformedCase{"stop signal a list", R"([{"Config":{"StopSignal":["TERM"]}}])",
                      "docker inspect: container 1: Config.StopSignal is not a string"},
        MalformedCase{"entrypoint a number", R"([{"Config":{"Entrypoint":1}}])",
                      "docker inspect: container 1: Config.Entrypoint is not an array"},
        MalformedCase{"capabilities not lists",
                      R"([{"HostConfig":{"DeviceRequests":[{"Capabilities":["gpu"]}]}}])",
                      "docker inspect: container 1: HostConfig.DeviceRequests[0].Capabilities[0] "
                      "is not an array"},
        MalformedCase{
            "capability a number",
            R"([{"HostConfig":{"DeviceRequests":[{"Capabilities":[["gpu",1]]}]}}])",
            "docker inspect: container 1: HostConfig.DeviceRequests[0].Capabilities[0][1] "
            "is not a string"},
        MalformedCase{"first fault wins", R"([{"Id":1,"Name":2},{"Id":3}])",
                      "docker inspect: container 1: Id is not a string"}),
    NameBy<&MalformedCase::name>());

// The other decoders word their errors in the same way, each with its own command and noun.
TEST(MalformedDetails, OtherInspectionsNameTheirCommand) {
  // The decoders return different record types, so each row wraps its decoder in a lambda that
  // keeps only success or the error. The lambdas capture nothing and therefore convert to the
  // plain function pointer.
  const struct {
    Result<std::string> (*decode)(std::string_view);
    std::string output;
    std::string error;
  } cases[] = {
      {[](std::string_view o) -> Result<std::string> {
         auto r = decodeImageDetails(o);
         // On success the records are dropped for an empty text, which ok() still reports as a
         // success; an error is passed on with its message unchanged.
         return r.ok() ? Result<std::string>("") : r.error();
       },
       R"([{"Config":{"ExposedPorts":[]}}])",
       "docker image inspect: image 1: Config.ExposedPorts is not an object"},
      {[](std::string_view o) -> Result<std::string> {
         auto r = decodeImageDetails(o);
         return r.ok() ? Result<std::string>("") : r.error();
       },
       "[{", "docker image inspect: output is not JSON"},
      {[](std::string_view o) -> Result<std::string> {
         auto r = decodeNetworkDetails(o);
         return r.ok() ? Result<std::string>("") : r.error();
       },
       R"([{"Name":"n","IPAM":{"Config":[{"Subnet":10}]}}])",
       "docker network inspect: network 1: IPAM.Config[0].Subnet is not a string"},
      {[](std::string_view o) -> Result<std::string> {
         // The path repeats the key as podman spells it, in lower case, but the command in front
         // is still docker network inspect.
         auto r = decodeNetworkDetails(o);
         return r.ok() ? Result<std::string>("") : r.error();
       },
       R"([{"name":"n","internal":"no"}])",
       "docker network inspect: network 1: internal is not a boolean"},
      {[](std::string_view o) -> Result<std::string> {
         auto r = decodeVolumeDetails(o);
         return r.ok() ? Result<std::string>("") : r.error();
       },
       R"([{"Name":"v","Options":{"o":1}}])",
       "docker volume inspect: volume 1: Options.o is not a string"},
  };
  for (const auto& c : cases) {
    // The rows have no names of their own, so the input text identifies the failing one. A fatal
    // failure below ends the test and leaves the later rows unchecked.
    SCOPED_TRACE(c.output);
    Result<std::string> decoded = c.decode(c.output);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().message, c.error);
  }
}

}  // namespace
}  // namespace recompose
