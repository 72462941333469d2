// SPDX-License-Identifier: Apache-2.0
#include "compose/full_export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "compose/compose_labels.h"
#include "test_support.h"

namespace recompose {
namespace {

// Describes a small Docker stack in memory, applies one change and compares the whole compose file
// that recreateComposeText returns. Stack holds one image and one network, and add() copies the
// image's settings into a container, so an untouched service has nothing of its own to write.
// ServiceKeys runs each row of the table: add the container, apply the row's change, render,
// compare. Since the full text is compared, a key written without cause fails just like a missing
// one. Durations are held in nanoseconds, hence this constant.
constexpr std::int64_t kSecond = 1'000'000'000;

// A compose project "shop" as docker-compose 1.29.2 leaves it: containers that take everything
// from their image, on the project's default network.
class Stack {
 public:
  // Gives the image a value for every setting that add() copies from it, so leaving a key out
  // depends on a real comparison and not on two empty fields. The entrypoint stays unset on both
  // sides.
  Stack() {
    ImageDetails& image = details.Images.emplace_back();
    image.Id = "sha256:" + std::string(64, 'e');
    image.Env = {"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                 "APP_HOME=/srv"};
    image.Cmd = std::vector<std::string>{"sleep", "3600"};
    image.WorkingDir = "/srv";
    image.Labels = {{"org.example.base", "busybox"}};
    image.ExposedPorts = {"8080/tcp"};
    image.Volumes = {"/data"};
    // After the test come interval, timeout, start period and retries. The zeros are fields the
    // image leaves to the engine.
    image.Healthcheck = HealthConfig{{"CMD-SHELL", "true"}, 30 * kSecond, 0, 0, 0};
    details.Networks.push_back(projectNetwork("default"));
    // A container using this driver without options gets no logging key.
    details.DefaultLogDriver = "json-file";
  }

  // The name and Id built here must match the endpoint that add() writes by hand: the key
  // "default" gives shop_default and net-default. With these settings the default network needs no
  // networks section in the output.
  static NetworkDetails projectNetwork(const std::string& key) {
    NetworkDetails network;
    network.Name = "shop_" + key;
    network.Id = "net-" + key;
    network.Driver = "bridge";
    network.Scope = "local";
    network.IpamDriver = "default";
    network.IpamConfig = {{"172.18.0.0/16", "", "172.18.0.1", {}}};
    network.Attachable = true;
    network.Labels = {{std::string(compose_label::kProject), "shop"},
                      {std::string(compose_label::kNetwork), key},
                      {"com.docker.compose.version", "1.29.2"}};
    return network;
  }

  static VolumeDetails projectVolume(const std::string& key) {
    return {"shop_" + key,
            "local",
            "local",
            {{std::string(compose_label::kProject), "shop"},
             {std::string(compose_label::kVolume), key},
             {"com.docker.compose.version", "1.29.2"}},
            {}};
  }

  // Replica `number` of `service`, as `docker-compose up` creates it.
  ContainerDetails& add(const std::string& service, int number = 1) {
    // Needs the image from the constructor. The returned reference points into details.Containers,
    // so a caller's edits are what yaml() later renders.
    const ImageDetails& image = details.Images.front();
    ContainerDetails& c = details.Containers.emplace_back();
    char prefix[13];
    // The size is read after emplace_back, so the first container gets c0ffee000001. Twelve hex
    // digits and the terminator fill the 13-byte buffer exactly, and the 52 sevens bring the Id to
    // Docker's 64 characters.
    std::snprintf(prefix, sizeof prefix, "%012zx", 0xc0ffee000000 + details.Containers.size());
    c.Id = prefix + std::string(52, '7');
    c.Name = "shop_" + service + "_" + std::to_string(number);
    c.Image = image.Id;
    c.ConfigImage = "shop/app:1";
    // Docker's default hostname is the first 12 characters of the Id. A hostname equal to that is
    // taken as generated and is not written.
    c.Hostname = c.Id.substr(0, 12);
    c.Env = image.Env;
    c.Cmd = image.Cmd;
    c.Healthcheck = image.Healthcheck;
    c.WorkingDir = image.WorkingDir;
    c.ExposedPorts = image.ExposedPorts;
    c.Volumes = image.Volumes;
    c.Labels = image.Labels;
    // Added on top of the image's labels. Neither group may appear in the output: the first equals
    // the image's, the second is compose's own bookkeeping.
    c.Labels.insert({{std::string(compose_label::kProject), "shop"},
                     {std::string(compose_label::kService), service},
                     {std::string(compose_label::kContainerNumber), std::to_string(number)},
                     {std::string(compose_label::kOneoff), "False"},
                     {"com.docker.compose.version", "1.29.2"},
                     {"com.docker.compose.config-hash", std::string(64, 'a')}});
    // From here to CgroupnsMode the values are defaults, as an engine reports them for a container
    // that asked for nothing. The unchanged case proves that none of them is written.
    c.LogType = "json-file";
    c.NetworkMode = "shop_default";
    c.RestartPolicy = "no";
    c.IpcMode = "private";
    c.ShmSize = 64 * 1024 * 1024;
    c.Runtime = "runc";
    c.CgroupnsMode = "private";
    // An anonymous volume: its name is 64 hex characters and its target /data is declared by the
    // image, so no volumes key is expected.
    c.MountPoints = {{"volume", std::string(64, '9'), "/var/lib/docker/volumes/x/_data", "/data",
                      "local", "", true, ""}};
    Endpoint endpoint;
    endpoint.Name = "shop_default";
    endpoint.NetworkID = "net-default";
    // Compose adds the service name and the short Id as aliases itself, so these two do not count
    // as the user's.
    endpoint.Aliases = {service, c.Id.substr(0, 12)};
    c.Networks = {endpoint};
    return c;
  }

  // Uses EXPECT because ASSERT needs a function returning void. On an error it returns an empty
  // string, which matches no expected text, so the calling test fails as well.
  std::string yaml() const {
    Result<std::string> text = recreateComposeText("shop", details);
    EXPECT_TRUE(text.ok()) << text.error().message;
    return text.ok() ? text.value() : std::string();
  }

  StackDetails details;
};

// The baseline for changes that must leave no trace. It has to stay above kServiceCases, which
// copies it while globals are initialised in order of definition.
const std::string kWebOnly = "services:\n  web:\n    image: shop/app:1\n";

// One change to a plain service, and the whole file it gives.
struct ServiceCase {
  const char* what;
  // Receives the stack as well as the container, so that a case can alter the image alone.
  std::function<void(Stack&, ContainerDetails&)> change;
  std::string expected;
};

void PrintTo(const ServiceCase& c, std::ostream* out) {
  *out << c.what;
}

class ServiceKeys : public testing::TestWithParam<ServiceCase> {};

TEST_P(ServiceKeys, WritesWhatDiffersFromTheImageAndTheEngine) {
  Stack stack;
  ContainerDetails& web = stack.add("web");
  // Must run after add(): a change to the image then leaves the container with the values copied
  // earlier, and that difference is what the PATH cases test.
  GetParam().change(stack, web);
  EXPECT_EQ(stack.yaml(), GetParam().expected);
}

// The body brings its own indentation, four spaces for a key of the service.
std::string web(const std::string& body) {
  return "services:\n  web:\n" + body;
}

// Expected keys stand in alphabetical order, as the output sorts them; list entries such as
// environment keep the container's order.
const ServiceCase kServiceCases[] = {
    {"nothing of its own", [](Stack&, ContainerDetails&) {}, kWebOnly},
    {"engine and compose defaults written out",
     [](Stack&, ContainerDetails& c) {
       c.RestartPolicy = "no";
       c.IpcMode = "private";
       c.Runtime = "runc";
       c.Isolation = "default";
       // A swappiness of -1, a pids limit of 0 and a false OOM flag mean the same as not being
       // set.
       c.MemorySwappiness = -1;
       c.PidsLimit = 0;
       c.OomKillDisable = false;
       // Dropped from the output even though the image has no such entry.
       c.Env.push_back("affinity:container==" + std::string(64, '1'));
     },
     kWebOnly},
    {"PATH the engine adds to an image without one",
     [](Stack& s, ContainerDetails&) {
       // Removes PATH from the image only. The container still holds the standard PATH, which the
       // engine supplies by itself, so it is not written. In the next case the image has a PATH of
       // its own, so the same container value is a real override and must appear.
       s.details.Images[0].Env.erase(s.details.Images[0].Env.begin());
     },
     kWebOnly},
    {"the engine's PATH over an image's own",
     [](Stack& s, ContainerDetails&) { s.details.Images[0].Env[0] = "PATH=/opt/bin"; },
     web("    environment:\n"
         "    - PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin\n"
         "    image: shop/app:1\n")},
    {"environment less the image's entries, in order, $ doubled",
     [](Stack&, ContainerDetails& c) {
       // PATH equals the image's entry and goes; APP_HOME has the same name but another value and
       // stays. Compose reads $ as the start of a variable, so $5 is written as $$5 to come back
       // as $5.
       c.Env = {"Z=1", "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                "APP_HOME=/opt", "PRICE=$5", "A=${HOME}"};
     },
     web("    environment:\n    - Z=1\n    - APP_HOME=/opt\n    - PRICE=$$5\n    - A=$${HOME}\n"
         "    image: shop/app:1\n")},
    {"labels less the image's and compose's, values doubled, keys not",
     [](Stack&, ContainerDetails& c) {
       c.Labels["org.example.base"] = "alpine";
       // Falls under compose's own label prefix and is left out, while the image's label stays
       // because its value changed from busybox to alpine. Compose substitutes variables in values
       // but not in keys, so price$ keeps its single dollar.
       c.Labels["com.docker.compose.project.working_dir"] = "/srv";
       c.Labels["price$"] = "$9";
     },
     web("    image: shop/app:1\n    labels:\n      org.example.base: alpine\n"
         "      price$: $$9\n")},
    {"command alone when the entrypoint is the image's",
     [](Stack&, ContainerDetails& c) {
       c.Cmd = std::vector<std::string>{"sh", "-c", "echo $HOME"};
     },
     web("    command:\n    - sh\n    - -c\n    - echo $$HOME\n    image: shop/app:1\n")},
    {"entrypoint with the command, since it drops the image's",
     [](Stack&, ContainerDetails& c) { c.Entrypoint = std::vector<std::string>{"/init"}; },
     web("    command:\n    - sleep\n    - \"3600\"\n    entrypoint:\n    - /init\n"
         "    image: shop/app:1\n")},
    {"entrypoint alone when the command is gone",
     [](Stack&, ContainerDetails& c) {
       // Overriding the entrypoint makes Docker ignore the image's command, so the previous case
       // has to repeat sleep 3600 although it equals the image's. Here the container has no
       // command, so there is nothing to repeat.
       c.Entrypoint = std::vector<std::string>{"/init"};
       c.Cmd.reset();
     },
     web("    entrypoint:\n    - /init\n    image: shop/app:1\n")},
    {"user, working_dir, tty, stdin_open, init, stop signal and grace period",
     [](Stack&, ContainerDetails& c) {
       c.User = "1000:1000";
       c.WorkingDir = "/work";
       c.Tty = true;
       c.OpenStdin = true;
       c.Init = true;
       c.StopSignal = "SIGINT";
       // Seconds, written as a duration: 90 becomes 1m30s.
       c.StopTimeout = 90;
     },
     web("    image: shop/app:1\n    init: true\n    stdin_open: true\n    stop_grace_period: "
         "1m30s\n"
         "    stop_signal: SIGINT\n    tty: true\n    user: 1000:1000\n    working_dir: /work\n")},
    {"healthcheck fields that differ from the image's",
     [](Stack&, ContainerDetails& c) {
       // The interval of 30 s equals the image's and is left out. The timeout of 1500 million ns
       // is 1.5 s, written 1s500ms, and the 90 s start period becomes 1m30s.
       c.Healthcheck = HealthConfig{
           {"CMD", "wget", "-q", "localhost"}, 30 * kSecond, 1500 * 1'000'000, 90 * kSecond, 5};
     },
     web("    healthcheck:\n      retries: 5\n      start_period: 1m30s\n      test:\n"
         "      - CMD\n      - wget\n      - -q\n      - localhost\n      timeout: 1s500ms\n"
         "    image: shop/app:1\n")},
    {"healthcheck NONE is disable, the image's timings kept",
     [](Stack&, ContainerDetails& c) { c.Healthcheck->Test = {"NONE"}; },
     web("    healthcheck:\n      disable: true\n    image: shop/app:1\n")},
    {"ports in short form, ranges as held, IPv6 in brackets, TCP without its protocol",
     [](Stack&, ContainerDetails& c) {
       c.PortBindings = {{"8080/tcp", {{"", "80"}, {"127.0.0.1", "8081"}}},
                         {"53/udp", {{"::1", "5353"}}},
                         {"9000/tcp", {{"", ""}}},
                         {"9001/tcp", {{"10.0.0.1", ""}}},
                         {"7000/tcp", {{"", "7000-7005"}}}};
       // Ports with a binding are already covered by the ports key, so only 6000 and 6001/udp are
       // left for expose.
       c.ExposedPorts = {"8080/tcp", "53/udp",   "9000/tcp", "9001/tcp",
                         "7000/tcp", "6000/tcp", "6001/udp"};
     },
     web("    expose:\n    - \"6000\"\n    - 6001/udp\n    image: shop/app:1\n    ports:\n"
         "    - 80:8080\n    - 127.0.0.1:8081:8080\n    - '[::1]:5353:53/udp'\n    - \"9000\"\n"
         "    - 10.0.0.1::9001\n    - 7000-7005:7000\n")},
    {"restart policies",
     [](Stack&, ContainerDetails& c) {
       c.RestartPolicy = "on-failure";
       c.RestartRetries = 3;
     },
     web("    image: shop/app:1\n    restart: on-failure:3\n")},
    {"hostname of its own, domainname, mac address, resolver settings",
     [](Stack&, ContainerDetails& c) {
       c.Hostname = "shop-web";
       c.Domainname = "example.org";
       c.MacAddress = "02:42:ac:11:00:02";
       // The repeated server is written once.
       c.Dns = {"10.0.0.2", "10.0.0.2"};
       c.DnsSearch = {"example.org"};
       c.DnsOptions = {"ndots:2"};
       c.ExtraHosts = {"db.local:10.0.0.5"};
       // An alias equal to the hostname adds nothing, so no networks key is expected.
       c.Networks[0].Aliases.push_back("shop-web");
     },
     web("    dns:\n    - 10.0.0.2\n    dns_opt:\n    - ndots:2\n    dns_search:\n    - "
         "example.org\n"
         "    domainname: example.org\n    extra_hosts:\n    - db.local:10.0.0.5\n"
         "    hostname: shop-web\n    image: shop/app:1\n    mac_address: 02:42:ac:11:00:02\n")},
    {"shm_size of 64 MiB left out, others in units",
     [](Stack&, ContainerDetails& c) {
       // Sizes divide down to the largest whole unit: 256 MiB becomes 256m, while 1000 bytes is no
       // multiple of 1024 and stays a plain number.
       c.ShmSize = 256 * 1024 * 1024;
       c.Memory = 512 * 1024 * 1024;
       // Twice the memory limit, so no swap key appears in the expected text.
       c.MemorySwap = 1024 * 1024 * 1024;
       c.MemoryReservation = 1000;
       // Billionths of a CPU: 1,500,000,000 is written as 1.5.
       c.NanoCpus = 1'500'000'000;
       c.CpuShares = 512;
       c.CpusetCpus = "0-1";
       c.PidsLimit = 100;
       c.OomScoreAdj = -500;
       c.OomKillDisable = true;
       c.MemorySwappiness = 10;
       // Different soft and hard limits need the mapping form; equal ones, as for nproc, collapse
       // to a single number.
       c.Ulimits = {{"nofile", 1024, 2048}, {"nproc", 512, 512}};
     },
     web("    cpu_shares: 512\n    cpus: 1.5\n    cpuset: 0-1\n    image: shop/app:1\n"
         "    mem_limit: 512m\n    mem_reservation: 1000\n    mem_swappiness: 10\n"
         "    oom_kill_disable: true\n    oom_score_adj: -500\n    pids_limit: 100\n"
         "    shm_size: 256m\n    ulimits:\n      nofile:\n        hard: 2048\n        soft: 1024\n"
         "      nproc: 512\n")},
    {"a swap limit twice the memory is the engine's",
     [](Stack&, ContainerDetails& c) {
       c.Memory = 512 * 1024 * 1024;
       // When only a memory limit is given, Docker sets memory plus swap to double that amount. 1
       // GiB beside 512 MiB is therefore no choice of the user's.
       c.MemorySwap = 2 * c.Memory;
     },
     web("    image: shop/app:1\n    mem_limit: 512m\n")},
    {"privileges, devices, sysctls, namespaces, logging",
     [](Stack&, ContainerDetails& c) {
       c.Privileged = true;
       c.ReadonlyRootfs = true;
       c.CapAdd = {"NET_ADMIN"};
       c.CapDrop = {"MKNOD"};
       c.SecurityOpt = {"no-new-privileges:true"};
       // rwm is the default access and is dropped, while r restricts the device and must be kept.
       c.Devices = {{"/dev/fuse", "/dev/fuse", "rwm"}, {"/dev/sda", "/dev/xvda", "r"}};
       c.GroupAdd = {"audio"};
       c.Sysctls = {{"net.core.somaxconn", "1024"}};
       c.PidMode = "host";
       c.IpcMode = "shareable";
       c.UsernsMode = "host";
       // Options force the logging key even with the default driver, and the driver is then named
       // too.
       c.LogConfig = {{"max-size", "10m"}};
     },
     web("    cap_add:\n    - NET_ADMIN\n    cap_drop:\n    - MKNOD\n    devices:\n"
         "    - /dev/fuse:/dev/fuse\n    - /dev/sda:/dev/xvda:r\n    group_add:\n    - audio\n"
         "    image: shop/app:1\n    ipc: shareable\n    logging:\n      driver: json-file\n"
         "      options:\n        max-size: 10m\n    pid: host\n    privileged: true\n"
         "    read_only: true\n    security_opt:\n    - no-new-privileges:true\n    sysctls:\n"
         "      net.core.somaxconn: \"1024\"\n    userns_mode: host\n")},
    {"another log driver without options", [](Stack&, ContainerDetails& c) { c.LogType = "local"; },
     web("    image: shop/app:1\n    logging:\n      driver: local\n")},
    {"host network: no hostname, no networks",
     [](Stack&, ContainerDetails& c) {
       c.NetworkMode = "host";
       // On the host network a container reports the machine's hostname. It differs from the short
       // Id, yet must not be taken for a setting.
       c.Hostname = "buildhost";
       c.Networks = {{"host", "net-host", {}, {}, "", "", {}, "", {}}};
     },
     web("    image: shop/app:1\n    network_mode: host\n")},
    {"the default bridge",
     [](Stack&, ContainerDetails& c) {
       c.NetworkMode = "bridge";
       // The endpoint only repeats the network mode, so it gives no networks key.
       c.Networks = {{"bridge", "net-bridge", {}, {}, "", "", {}, "", {}}};
     },
     web("    image: shop/app:1\n    network_mode: bridge\n")},
    {"a container's network that is not the stack's",
     [](Stack&, ContainerDetails& c) {
       c.NetworkMode = "container:vpn";
       // Not the short Id of this container, but with another container's network the name is not
       // its own to set, so it is left out.
       c.Hostname = "c0ffee";
       c.Networks.clear();
     },
     web("    image: shop/app:1\n    network_mode: container:vpn\n")},
    {"blkio limits",
     [](Stack&, ContainerDetails& c) {
       c.BlkioWeight = 300;
       c.BlkioWeightDevice = {{"/dev/sda", 200}};
       // Rates stay in plain bytes: 1048576 is not shortened to 1m, unlike the memory limits.
       c.BlkioDeviceReadBps = {{"/dev/sda", 1048576}};
       c.BlkioDeviceWriteIOps = {{"/dev/sda", 100}};
     },
     web("    blkio_config:\n      device_read_bps:\n      - path: /dev/sda\n        rate: "
         "1048576\n"
         "      device_write_iops:\n      - path: /dev/sda\n        rate: 100\n"
         "      weight: 300\n      weight_device:\n      - path: /dev/sda\n        weight: 200\n"
         "    image: shop/app:1\n")},
};

INSTANTIATE_TEST_SUITE_P(Cases, ServiceKeys, testing::ValuesIn(kServiceCases),
                         test_support::NameBy<&ServiceCase::what>());

}  // namespace
}  // namespace recompose
