// SPDX-License-Identifier: Apache-2.0
// podman's inspections read as dockerd's: a compose project that docker-compose brought up
// through podman's API service (tests/data/podman-shop/capture.sh), as the docker client on that
// socket shows it ("api") and as a `docker` that runs podman shows it ("podman"), and rows made
// from them where the capture holds no such case.

#include "inventory/podman_details.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "inventory/details_decoding.h"
#include "inventory/engine_info.h"
#include "test_support.h"

namespace recompose {
namespace {

using test_support::named;

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Optional;
using ::testing::UnorderedElementsAre;

constexpr const char* kViews[] = {"api", "podman"};
constexpr const char* kPath = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

std::string captured(const std::string& view, const char* name) {
  std::string text = test_support::readFile(std::filesystem::path(RECOMPOSE_TEST_DATA) /
                                            "podman-shop" / view / name);
  EXPECT_FALSE(text.empty()) << view << "/" << name << " is missing";
  return text;
}

// The project as recreate mode reads it through one client, before podman's values are read.
ProjectDetails decoded(const std::string& view) {
  ProjectDetails stack;
  Result<std::vector<ContainerDetails>> containers =
      decodeContainerDetails(captured(view, "containers.json"));
  Result<std::vector<ImageDetails>> images = decodeImageDetails(captured(view, "images.json"));
  Result<std::vector<NetworkDetails>> networks =
      decodeNetworkDetails(captured(view, "networks.json"));
  Result<std::vector<VolumeDetails>> volumes = decodeVolumeDetails(captured(view, "volumes.json"));
  Result<EngineInfo> engine = view == "api" ? decodeEngineInfo(captured(view, "info.txt"))
                                            : decodePodmanInfo(captured(view, "info.txt"));
  EXPECT_TRUE(containers.ok() && images.ok() && networks.ok() && volumes.ok() && engine.ok());
  if (!containers.ok() || !images.ok() || !networks.ok() || !volumes.ok() || !engine.ok())
    return stack;
  stack.Containers = std::move(containers.value());
  stack.Images = std::move(images.value());
  stack.Networks = std::move(networks.value());
  stack.Volumes = std::move(volumes.value());
  stack.Engine = std::move(engine.value());
  return stack;
}

ProjectDetails adapted(const std::string& view) {
  ProjectDetails stack = decoded(view);
  Status status = podman::adaptDetails(stack);
  EXPECT_TRUE(status.ok()) << status.error().message;
  return stack;
}

// The ports exposed and not published.
std::set<std::string> exposedOnly(const ContainerDetails& container) {
  std::set<std::string> ports(container.ExposedPorts.begin(), container.ExposedPorts.end());
  for (const auto& [key, bindings] : container.PortBindings)
    ports.erase(key);
  return ports;
}

TEST(PodmanEngine, IsToldApartThroughEitherClient) {
  for (const char* view : kViews) {
    SCOPED_TRACE(view);
    const EngineInfo engine = decoded(view).Engine;
    EXPECT_TRUE(engine.Podman);
    EXPECT_EQ(engine.PodmanClient, std::string(view) == "podman");
    EXPECT_FALSE(engine.SwarmManager);
  }
  Result<EngineInfo> dockerd = decodeEngineInfo(test_support::readFile(
      std::filesystem::path(RECOMPOSE_TEST_DATA) / "recreate-shop" / "info.txt"));
  ASSERT_TRUE(dockerd.ok());
  EXPECT_FALSE(dockerd.value().Podman);
}

// What each container asked for, as both views give it once podman's values are read.
TEST(PodmanDetails, BothViewsGiveWhatWasAskedFor) {
  for (const char* view : kViews) {
    SCOPED_TRACE(view);
    const ProjectDetails stack = adapted(view);
    const ContainerDetails& web = named(stack.Containers, "shop_web_1");
    EXPECT_THAT(web.Binds,
                UnorderedElementsAre("shop_data:/srv/data", "/srv/shop/site:/srv/site:ro",
                                     "/srv/shop/site:/srv/upload"));
    EXPECT_EQ(web.NetworkMode, "shop_back");  // the first by name, as docker-compose takes it
    EXPECT_THAT(exposedOnly(web), ElementsAre("7000/tcp", "7001/udp"));
    EXPECT_EQ(web.PortBindings.size(), 2u);
    EXPECT_EQ(web.NanoCpus, 500'000'000);
    EXPECT_EQ(web.CpuPeriod, 0);
    EXPECT_EQ(web.CpuQuota, 0);
    // The image sets no PATH: the file leaves out the engine's.
    EXPECT_THAT(web.Env,
                ElementsAre("ALPHA=first", kPath, "PRICE=$5", "SPACED=two  blanks", "ZED=last"));
    EXPECT_THAT(web.PidsLimit, Optional(100));
    EXPECT_EQ(web.ShmSize, 32 * 1024 * 1024);
    EXPECT_EQ(web.StopSignal, "SIGINT");
    EXPECT_THAT(web.StopTimeout, Optional(3));
    ASSERT_TRUE(web.Healthcheck.has_value());
    EXPECT_EQ(*web.Healthcheck,
              (HealthConfig{
                  {"CMD-SHELL", "test -d /srv"}, 15'000'000'000, 3'000'000'000, 5'000'000'000, 2}));
    EXPECT_THAT(web.Tmpfs, ElementsAre(std::pair{"/run/app", "size=65536k,mode=1777"}));
    EXPECT_THAT(web.CapAdd, ElementsAre("NET_ADMIN"));
    EXPECT_THAT(web.CapDrop, ElementsAre("MKNOD"));
    EXPECT_EQ(web.WorkingDir, "");

    const ContainerDetails& db = named(stack.Containers, "shop_db_1");
    EXPECT_THAT(db.Binds,
                UnorderedElementsAre(
                    "shop_data:/var/lib/db",
                    "99db2051ad09d8f087ef2d4b392ca17f2a73704f0f8b6202eabdf93ca324bf40:/cache"));
    EXPECT_THAT(db.Tmpfs, IsEmpty());  // podman's own three of a read-only container
    EXPECT_EQ(db.WorkingDir, "/var/lib/db");
    EXPECT_THAT(db.Env, ElementsAre("DB_NAME=shop", kPath));
    EXPECT_EQ(db.RestartPolicy, "on-failure");

    // Nothing asked: every value is podman's own.
    const ContainerDetails& worker = named(stack.Containers, "shop_worker_1");
    EXPECT_EQ(worker.Runtime, "");
    EXPECT_EQ(worker.IpcMode, "");
    EXPECT_EQ(worker.PidMode, "");
    EXPECT_EQ(worker.UTSMode, "");
    EXPECT_EQ(worker.PidsLimit, std::nullopt);
    EXPECT_EQ(worker.ShmSize, 0);
    EXPECT_EQ(worker.StopSignal, "");
    EXPECT_EQ(worker.StopTimeout, std::nullopt);
    EXPECT_EQ(worker.MemorySwappiness, std::nullopt);
    EXPECT_EQ(worker.LogType, "");
    EXPECT_THAT(worker.Env, ElementsAre(kPath));
    EXPECT_THAT(worker.Binds, IsEmpty());
    EXPECT_EQ(worker.OomScoreAdj, 100);

    const NetworkDetails& front = named(stack.Networks, "shop_front");
    EXPECT_EQ(front.IpamDriver, "default");
    EXPECT_THAT(front.IpamOptions, IsEmpty());
    EXPECT_THAT(front.Options, IsEmpty());
    EXPECT_TRUE(front.Attachable);  // as docker-compose 1.x asks
    ASSERT_EQ(front.IpamConfig.size(), 1u);
    EXPECT_EQ(front.IpamConfig[0].Subnet, "172.28.5.0/24");
    EXPECT_TRUE(named(stack.Networks, "shop_back").Internal);
    EXPECT_FALSE(stack.Engine.DefaultAddressPools.empty());
  }
}

// The two views differ in layout only: every record that the file is written from is the same.
TEST(PodmanDetails, BothViewsReadAlike) {
  const ProjectDetails api = adapted("api");
  const ProjectDetails podman = adapted("podman");
  ASSERT_EQ(api.Containers.size(), podman.Containers.size());
  for (const ContainerDetails& fromApi : api.Containers) {
    SCOPED_TRACE(fromApi.Name);
    const ContainerDetails& own = named(podman.Containers, fromApi.Name);
    EXPECT_EQ(std::set(fromApi.Binds.begin(), fromApi.Binds.end()),
              std::set(own.Binds.begin(), own.Binds.end()));
    EXPECT_EQ(fromApi.NetworkMode, own.NetworkMode);
    EXPECT_EQ(exposedOnly(fromApi), exposedOnly(own));
    EXPECT_EQ(fromApi.PortBindings, own.PortBindings);
    EXPECT_EQ(fromApi.Env, own.Env);
    EXPECT_EQ(fromApi.Labels, own.Labels);
    EXPECT_EQ(fromApi.Healthcheck, own.Healthcheck);
    EXPECT_EQ(fromApi.Tmpfs, own.Tmpfs);
    EXPECT_EQ(fromApi.CapAdd, own.CapAdd);
    EXPECT_EQ(fromApi.LogType, own.LogType);
    EXPECT_EQ(fromApi.StopSignal, own.StopSignal);
    EXPECT_EQ(fromApi.StopTimeout, own.StopTimeout);
    EXPECT_EQ(fromApi.WorkingDir, own.WorkingDir);
    EXPECT_EQ(fromApi.Runtime, own.Runtime);
    EXPECT_EQ(fromApi.IpcMode, own.IpcMode);
    EXPECT_EQ(fromApi.PidMode, own.PidMode);
    EXPECT_EQ(fromApi.PidsLimit, own.PidsLimit);
    EXPECT_EQ(fromApi.MemorySwappiness, own.MemorySwappiness);
    EXPECT_EQ(fromApi.CpuPeriod, own.CpuPeriod);
    EXPECT_EQ(fromApi.CpuQuota, own.CpuQuota);
  }
  for (const NetworkDetails& fromApi : api.Networks) {
    SCOPED_TRACE(fromApi.Name);
    const NetworkDetails& own = named(podman.Networks, fromApi.Name);
    EXPECT_EQ(fromApi.IpamDriver, own.IpamDriver);
    EXPECT_EQ(fromApi.IpamOptions, own.IpamOptions);
    EXPECT_EQ(fromApi.Options, own.Options);
    EXPECT_EQ(fromApi.Attachable, own.Attachable);
    EXPECT_EQ(fromApi.Internal, own.Internal);
    EXPECT_EQ(fromApi.IpamConfig, own.IpamConfig);
  }
}

// Mounts that the capture does not hold, each in place of the web's first: the short form
// written from it, or the error.
TEST(PodmanDetails, MountsAreWrittenFromTheMountPointsOnly) {
  const struct {
    MountPoint mount;
    std::string bind;   // the first of the rebuilt binds
    std::string error;  // else the error
  } cases[] = {
      {{"volume", "v", "/x/_data", "/data", "local", "", false, "rprivate"}, "v:/data:ro", ""},
      {{"bind", "", "/host", "/in", "", "", true, "rshared"}, "/host:/in:rshared", ""},
      {{"bind", "", "/host", "/in", "", "z", false, "rprivate"}, "/host:/in:ro,z", ""},
      {{"bind", "", "/host", "/in", "", "rw", true, ""}, "/host:/in", ""},
      {{"bind", "", "/host", "/in", "", "nosuid,rbind", true, "rprivate"},
       "",
       "container shop_web_1: its mount at /in has the mode 'nosuid,rbind', which the program "
       "cannot read"},
      {{"bind", "", "/host", "/in", "", "", true, "unbindable"},
       "",
       "container shop_web_1: its mount at /in has the propagation 'unbindable', which the "
       "program cannot read"},
      {{"image", "", "localhost/data:1", "/img", "", "", true, ""},
       "",
       "container shop_web_1: its mount at /img is of the type 'image', which the file cannot "
       "hold"},
      {{"bind", "", "/a:b", "/in", "", "", true, "rprivate"},
       "",
       "container shop_web_1: its mount at /in has a source or mount point that a volume's text "
       "cannot hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mount.Destination + " " + c.mount.Mode + " " + c.mount.Propagation);
    ProjectDetails stack = decoded("podman");
    for (ContainerDetails& container : stack.Containers) {
      if (container.Name == "shop_web_1") container.MountPoints[0] = c.mount;
    }
    Status status = podman::adaptDetails(stack);
    if (!c.error.empty()) {
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(status.ok()) << status.error().message;
    const ContainerDetails& web = named(stack.Containers, "shop_web_1");
    ASSERT_FALSE(web.Binds.empty());
    EXPECT_EQ(web.Binds[0], c.bind);
  }
}

// A CPU period or quota that NanoCpus does not account for was asked for, and stays; values that
// are not podman's defaults stay too.
TEST(PodmanDetails, OnlyPodmansOwnValuesGo) {
  ProjectDetails stack = decoded("api");
  for (ContainerDetails& container : stack.Containers) {
    if (container.Name != "shop_worker_1") continue;
    container.NanoCpus = 500'000'000;
    container.CpuPeriod = 50000;
    container.CpuQuota = 25000;
    container.Runtime = "crun";
    container.IpcMode = "private";
    container.MemorySwappiness = 60;
    container.LogType = "journald";
    container.StopSignal = "10";
    container.Tmpfs = {{"/tmp", "rw,noexec,nosuid"}};
    container.Labels["io.podman.annotations.label"] = "x";
    container.Env = {"TERM=vt100", "HOSTNAME=other"};
  }
  ASSERT_TRUE(podman::adaptDetails(stack).ok());
  const ContainerDetails& worker = named(stack.Containers, "shop_worker_1");
  EXPECT_EQ(worker.CpuPeriod, 50000);
  EXPECT_EQ(worker.CpuQuota, 25000);
  EXPECT_EQ(worker.Runtime, "crun");
  EXPECT_EQ(worker.IpcMode, "private");
  EXPECT_THAT(worker.MemorySwappiness, Optional(60));
  EXPECT_EQ(worker.LogType, "journald");
  EXPECT_EQ(worker.StopSignal, "SIGUSR1");
  EXPECT_THAT(worker.Tmpfs, ElementsAre(std::pair{"/tmp", "noexec"}));
  EXPECT_FALSE(worker.Labels.contains("io.podman.annotations.label"));
  EXPECT_THAT(worker.Env, ElementsAre("HOSTNAME=other", "TERM=vt100"));
}

// Containers that podman's own client ran by hand (tests/data/capture-podman.sh): a volume asked
// with --mount, an anonymous one, a read-only bind, a tmpfs among a read-only container's own,
// and the network modes that are no compose network's.
TEST(PodmanDetails, ReadsWhatPodmansOwnClientRan) {
  ProjectDetails stack;
  Result<std::vector<ContainerDetails>> containers = decodeContainerDetails(test_support::readFile(
      std::filesystem::path(RECOMPOSE_TEST_DATA) / "podman-containers.json"));
  ASSERT_TRUE(containers.ok()) << containers.error().message;
  stack.Containers = std::move(containers.value());
  stack.Engine = EngineInfo{.DefaultLogDriver = "k8s-file", .Podman = true, .PodmanClient = true};
  ASSERT_TRUE(podman::adaptDetails(stack).ok());
  const ContainerDetails& full = named(stack.Containers, "capture_full_1");
  EXPECT_THAT(full.Binds,
              ElementsAre("capture_tmp:/vtmp", "capture_data:/data",
                          "ebfc65cda12ceb9c46d62f588af14829426df48587438f3a582abf1ce6823226:/anon",
                          "/work/wt/inventory-full/build/pod/bind:/bind:ro"));
  EXPECT_THAT(full.Tmpfs, ElementsAre(std::pair{"/run/app", "size=65536k,mode=1777"}));
  EXPECT_EQ(full.NetworkMode, "capture_back");
  EXPECT_THAT(exposedOnly(full), ElementsAre("7000/tcp"));
  EXPECT_THAT(full.Env, ElementsAre("A=1", "DOLLAR=$HOME and $$", kPath));
  EXPECT_EQ(full.CpuPeriod, 0);
  EXPECT_THAT(full.Sysctls, IsEmpty());  // asked, and not shown
  const struct {
    const char* name;
    const char* mode;
  } modes[] = {{"capture_plain_1", "bridge"},  // podman's default network alone
               {"capture_host_1", "host"},
               {"capture_none_1", "none"},
               {"capture_side_1",
                "container:163fe1c31116e9642f38606965ef877ff6a533799880d10a80d0d2c698da4b8f"}};
  for (const auto& c : modes) {
    const ContainerDetails& container = named(stack.Containers, c.name);
    EXPECT_EQ(container.NetworkMode, c.mode) << c.name;
    EXPECT_THAT(container.Env, ElementsAre(kPath)) << c.name;
    EXPECT_EQ(container.LogType, "") << c.name;
  }
}

// podman's bind texts are not read for what to write, but a word there that the mount points do
// not account for asked for something that the file cannot hold.
TEST(PodmanDetails, ABindWordThatTheMountPointsDoNotShowIsAnError) {
  const struct {
    std::string bind;
    std::string error;
  } cases[] = {
      {"/host:/in:ro,rprivate,rbind", ""},
      {"vol:/in:rw,rprivate,nosuid,nodev,rbind", ""},
      {"/host:/in:z,rshared,rbind", ""},
      {"/host:/in", ""},
      {"/host:/in:noexec,rprivate,rbind",
       "container shop_web_1: its volume /host:/in:noexec,rprivate,rbind has the mode word "
       "'noexec', which the file cannot hold"},
      {"/host:/in:rw,U",
       "container shop_web_1: its volume /host:/in:rw,U has the mode word 'U', which the file "
       "cannot hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bind);
    ProjectDetails stack = decoded("podman");
    for (ContainerDetails& container : stack.Containers) {
      if (container.Name == "shop_web_1") container.Binds.push_back(c.bind);
    }
    Status status = podman::adaptDetails(stack);
    EXPECT_EQ(status.ok() ? "" : status.error().message, c.error);
  }
}

// What podman adds or renames beside what was asked, as the round trip's lab sample shows it:
// limits named as the kernel names them, with a process limit of podman's own; the capabilities
// that the host withholds from a privileged container; and the volumes of a --volumes-from
// container copied into the container's own mounts.
TEST(PodmanDetails, AdditionsBesideWhatWasAskedGo) {
  ProjectDetails stack = decoded("api");
  std::string dbId;
  std::vector<MountPoint> dbMounts;
  for (const ContainerDetails& container : stack.Containers) {
    if (container.Name == "shop_db_1") {
      dbId = container.Id;
      dbMounts = container.MountPoints;
    }
  }
  for (ContainerDetails& container : stack.Containers) {
    if (container.Name == "shop_worker_1") {
      container.Ulimits = {{"RLIMIT_NOFILE", 1024, 2048}, {"RLIMIT_NPROC", 1048576, 1048576}};
      container.Privileged = true;
      container.CapDrop = {"SYS_RESOURCE"};
    } else if (container.Name == "shop_worker_2") {
      container.VolumesFrom = {dbId + ":ro"};
      container.MountPoints = dbMounts;
      container.MountPoints.push_back({"bind", "", "/srv/own", "/own", "", "", true, "rprivate"});
    }
  }
  ASSERT_TRUE(podman::adaptDetails(stack).ok());
  const ContainerDetails& first = named(stack.Containers, "shop_worker_1");
  EXPECT_THAT(first.Ulimits, ElementsAre(Ulimit{"nofile", 1024, 2048}));
  EXPECT_THAT(first.CapDrop, IsEmpty());
  EXPECT_THAT(named(stack.Containers, "shop_web_1").CapDrop, ElementsAre("MKNOD"));
  EXPECT_THAT(named(stack.Containers, "shop_worker_2").Binds, ElementsAre("/srv/own:/own"));
}

TEST(PodmanDetails, SignalNames) {
  const struct {
    const char* reported;
    const char* name;
  } cases[] = {{"15", "SIGTERM"}, {"2", "SIGINT"}, {"31", "SIGSYS"},     {"0", "0"},
               {"64", "64"},      {"", ""},        {"SIGHUP", "SIGHUP"}, {"1x", "1x"}};
  for (const auto& c : cases)
    EXPECT_EQ(podman::signalName(c.reported), c.name) << c.reported;
}

}  // namespace
}  // namespace recompose
