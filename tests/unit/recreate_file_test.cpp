// SPDX-License-Identifier: Apache-2.0
#include "recreate/recreate_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "inventory/labels.h"
#include "recreate/setting_fates.h"
#include "test_support.h"

namespace recompose {
namespace {

// Checks the compose text and the notes that come out of a project's container details held in
// memory, with no engine running. Project builds a plain project whose file would say little more
// than the image, so whatever else appears in an expected text comes from the change that a case
// makes. Each table pairs a change with the exact file or notes, and a test builds a fresh
// Project, applies the change and only then renders it. The table of fates is reached from the
// other side, through the rows that settingFates() returns. The last suites write real files and
// hand a rich project's text to docker-compose and dclint, skipping where those are missing.
constexpr std::int64_t kSecond = 1'000'000'000;

// A compose project "shop" as docker-compose 1.29.2 leaves it: containers that take everything
// from their image, on the project's default network.
class Project {
 public:
  // Sets up one image and the default network but no container. Later, add() copies the image's
  // values into each container, so the two agree field by field until a case changes one side, and
  // the agreement is what keeps those keys out of the file.
  Project() {
    ImageDetails& image = details.Images.emplace_back();
    image.Id = "sha256:" + std::string(64, 'e');
    // PATH has to stay the first entry: the cases on PATH erase begin() or overwrite Env[0] of the
    // image to reach it.
    image.Env = {"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                 "APP_HOME=/srv"};
    image.Cmd = std::vector<std::string>{"sleep", "3600"};
    image.WorkingDir = "/srv";
    image.Labels = {{"org.example.base", "busybox"}};
    image.ExposedPorts = {"8080/tcp"};
    image.Volumes = {"/data"};
    // The values after the test are the interval, timeout, start period and retries, with times in
    // nanoseconds: 30 * kSecond is 30'000'000'000. The zeros stand for values the image does not
    // set, so a container that sets a timeout or retries differs from the image and gets the key.
    image.Healthcheck = HealthConfig{{"CMD-SHELL", "true"}, 30 * kSecond, 0, 0, 0};
    details.Networks.push_back(projectNetwork("default"));
    // Equal to the LogType that add() gives, which is why a plain service has no logging key. A
    // case that changes either of the two makes the driver differ from the engine's default.
    details.Engine.DefaultLogDriver = "json-file";
    // Cases keep references to the containers they add.
    details.Containers.reserve(16);
  }

  // A network as compose makes it for `key`: "back" gives the name shop_back and the ID net-back.
  // Endpoints written elsewhere rely on both forms to point at it. Cases that need a network from
  // outside the project start from this too, then replace the name and ID and clear or change the
  // labels, since it is the project label that makes it the project's own.
  static NetworkDetails projectNetwork(const std::string& key) {
    NetworkDetails network;
    network.Name = "shop_" + key;
    network.Id = "net-" + key;
    network.Driver = "bridge";
    network.Scope = "local";
    network.IpamDriver = "default";
    // The values are the subnet, the address range, the gateway and the named extra addresses, in
    // that order. This subnet with its first address as gateway counts as the engine's own choice,
    // so the default network gives no networks section.
    network.IpamConfig = {{"172.18.0.0/16", "", "172.18.0.1", {}}};
    // Counts as the default here: the macvlan case sets it to false, and its expected text then
    // holds attachable: false.
    network.Attachable = true;
    network.Labels = {{std::string(compose_label::kProject), "shop"},
                      {std::string(compose_label::kNetwork), key},
                      {"com.docker.compose.version", "1.29.2"}};
    return network;
  }

  // A volume as compose makes it for `key`. The name is "shop_" and the key, so "logs" needs no
  // more than `logs: {}` in the file, whereas the case that renames a volume to "precious" gets a
  // name key as well.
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
    // The image is read at the moment of the call. A case that edits the image afterwards leaves
    // the container with the old values, and that is how the cases on PATH and on the entrypoint
    // get the two to differ.
    const ImageDetails& image = details.Images.front();
    // The container goes into the list before its ID is worked out, so size() below already counts
    // it and the first one gets number 1.
    ContainerDetails& c = details.Containers.emplace_back();
    // Holds 12 hex digits and the terminating zero. The first container gets c0ffee000001 and the
    // second c0ffee000002, so IDs are unique within a project and yet share their first 11 digits
    // while there are fewer than 16 containers. The case on an ambiguous ID prefix depends on
    // that.
    char prefix[13];
    std::snprintf(prefix, sizeof prefix, "%012zx", 0xc0ffee000000 + details.Containers.size());
    // 12 digits and 52 sevens make the 64 characters of a full container ID. The hostname and the
    // alias below are cut from it, so it has to be set before them.
    c.Id = prefix + std::string(52, '7');
    c.Name = "shop_" + service + "_" + std::to_string(number);
    c.Image = image.Id;
    c.ConfigImage = "shop/app:1";
    // The short ID is the hostname the engine gives when none is asked for, so it leaves no
    // hostname key in the file.
    c.Hostname = c.Id.substr(0, 12);
    c.Env = image.Env;
    c.Cmd = image.Cmd;
    c.Healthcheck = image.Healthcheck;
    c.WorkingDir = image.WorkingDir;
    c.ExposedPorts = image.ExposedPorts;
    c.Volumes = image.Volumes;
    c.Labels = image.Labels;
    // Adds compose's own labels to those copied from the image. insert() leaves a key that is
    // already there as it is, so a label of the image would win over one of these. None of them
    // shows in the expected files.
    c.Labels.insert({{std::string(compose_label::kProject), "shop"},
                     {std::string(compose_label::kService), service},
                     {std::string(compose_label::kContainerNumber), std::to_string(number)},
                     {std::string(compose_label::kOneoff), "False"},
                     {"com.docker.compose.version", "1.29.2"},
                     {"com.docker.compose.config-hash", std::string(64, 'a')}});
    c.LogType = "json-file";
    // The network named here is the primary one. A case that moves a container to another network
    // has to change this along with the endpoint, or the file would treat the default network as
    // still the main one.
    c.NetworkMode = "shop_default";
    c.RestartPolicy = "no";
    c.IpcMode = "private";
    // 64 MiB, or 67108864 bytes, is the engine's default size, so shm_size is left out. The case
    // with 256 MiB shows the key.
    c.ShmSize = 64 * 1024 * 1024;
    c.Runtime = "runc";
    c.CgroupnsMode = "private";
    // The anonymous volume that the engine made for the image's /data, with a 64-character name as
    // such volumes have. As the image brings it back by itself, the plain file has no volumes key.
    c.MountPoints = {{"volume", std::string(64, '9'), "/var/lib/docker/volumes/x/_data", "/data",
                      "local", "", true, ""}};
    Endpoint endpoint;
    endpoint.Name = "shop_default";
    endpoint.NetworkID = "net-default";
    // The service name and the short ID are the aliases that compose gives by itself, and the file
    // leaves them out. A case that erases the service label has to reset this list, or the service
    // name would come out as an alias of the user's.
    endpoint.Aliases = {service, c.Id.substr(0, 12)};
    // Replaces the list with a copy of the endpoint, so the container is on the default network
    // alone and Networks[0] is that endpoint in the cases.
    c.Networks = {endpoint};
    // The reference stays good while further containers are added, because the constructor
    // reserved room for 16. A seventeenth would move them all and leave the references held by a
    // case dangling.
    return c;
  }

  // Renders the project under the name "shop", which has to match the prefix and the project label
  // used above. On an error the expectation records the message and an empty string comes back, so
  // the caller's comparison fails too and value() is not called on a failed result.
  std::string yaml() const {
    Result<std::string> text = recreateComposeText("shop", details);
    EXPECT_TRUE(text.ok()) << text.error().message;
    return text.ok() ? text.value() : std::string();
  }

  // Public so that cases can edit the image, networks, volumes and engine settings directly, by
  // index or by reference.
  ProjectDetails details;
};

// The file of an unchanged "web". It has to be defined above the tables that copy it, since
// objects at namespace scope in one source file are initialised in the order they are written.
const std::string kWebOnly = "services:\n  web:\n    image: shop/app:1\n";

// One change to a plain service, and the whole file it gives.
struct ServiceCase {
  const char* what;
  // Gets the project and its "web" container after add() has filled it in, so it states just the
  // difference. The project is passed too because some cases change the image instead of the
  // container.
  std::function<void(Project&, ContainerDetails&)> change;
  std::string expected;
};

// GoogleTest finds this overload by the argument's type and prints the case's description with a
// failure. Without it the report would show the raw bytes of the struct.
void PrintTo(const ServiceCase& c, std::ostream* out) {
  *out << c.what;
}

class ServiceKeys : public testing::TestWithParam<ServiceCase> {};

// Compares the whole text and not a part of it, so a key that should have been left out fails the
// case just as a missing one does. The container is changed through the reference before yaml()
// reads the details.
TEST_P(ServiceKeys, WritesWhatDiffersFromTheImageAndTheEngine) {
  Project stack;
  ContainerDetails& web = stack.add("web");
  GetParam().change(stack, web);
  EXPECT_EQ(stack.yaml(), GetParam().expected);
}

// Puts the service's heading in front of `body`, which must bring its own four-space indent and
// its last newline. The keys have to stand in alphabetical order, as the expected texts compare
// byte for byte.
std::string web(const std::string& body) {
  return "services:\n  web:\n" + body;
}

// Each row adds or alters a few settings of the plain service and gives the text that must follow.
// Where a setting is expected to be dropped, the row ends in kWebOnly or simply lacks the key.
const ServiceCase kServiceCases[] = {
    {"nothing of its own", [](Project&, ContainerDetails&) {}, kWebOnly},
    {"-P: each exposed port without a binding, on a host port the engine picks",
     [](Project&, ContainerDetails& c) {
       // With this flag each exposed port that has no binding goes under ports with its container
       // port alone. 7000/tcp has a binding and keeps it as 7001:7000. The text "8080" is quoted
       // because YAML would read it as a number, while 9000/udp cannot be one. Without the flag
       // the two unbound ports would go under expose.
       c.PublishAllPorts = true;
       c.ExposedPorts = {"8080/tcp", "9000/udp", "7000/tcp"};
       c.PortBindings = {{"7000/tcp", {{"", "7001"}}}};
     },
     web("    image: shop/app:1\n    ports:\n    - 7001:7000\n    - \"8080\"\n    - 9000/udp\n")},
    {"engine and compose defaults written out",
     [](Project&, ContainerDetails& c) {
       // These are values that an engine or compose may report although nobody asked for them.
       // They must count as unset: -1 for the swappiness, 0 for the process limit, false for the
       // OOM switch, and the affinity entry in the environment.
       c.RestartPolicy = "no";
       c.IpcMode = "private";
       c.Runtime = "runc";
       c.Isolation = "default";
       c.MemorySwappiness = -1;
       c.PidsLimit = 0;
       c.OomKillDisable = false;
       c.Env.push_back("affinity:container==" + std::string(64, '1'));
     },
     kWebOnly},
    {"PATH the engine adds to an image without one",
     [](Project& s, ContainerDetails&) {
       // Takes PATH from the image alone, so the container now has an entry the image lacks. Its
       // value is the engine's stock PATH, and the file must not present that as the user's
       // setting.
       s.details.Images[0].Env.erase(s.details.Images[0].Env.begin());
     },
     kWebOnly},
    {"the engine's PATH over an image's own",
     [](Project& s, ContainerDetails&) { s.details.Images[0].Env[0] = "PATH=/opt/bin"; },
     web("    environment:\n"
         "    - PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin\n"
         "    image: shop/app:1\n")},
    {"environment less the image's entries, in order, $ doubled",
     [](Project&, ContainerDetails& c) {
       // Walks through the three outcomes for an entry: PATH equals the image's and goes, APP_HOME
       // has another value than the image's and stays, the rest are new and stay. The order is the
       // container's. Compose reads $ as the start of a variable, so ${HOME} has to become
       // $${HOME} to reach the container as it was.
       c.Env = {"Z=1", "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                "APP_HOME=/opt", "PRICE=$5", "A=${HOME}"};
     },
     web("    environment:\n    - Z=1\n    - APP_HOME=/opt\n    - PRICE=$$5\n    - A=$${HOME}\n"
         "    image: shop/app:1\n")},
    {"labels less the image's and compose's, values doubled, keys not",
     [](Project&, ContainerDetails& c) {
       // The image has this label as "busybox", so the changed value has to be written. The label
       // below it starts with com.docker.compose. and is dropped as compose's own. Compose
       // replaces variables in values but not in keys, hence price$ keeps one dollar while its
       // value becomes $$9.
       c.Labels["org.example.base"] = "alpine";
       c.Labels["com.docker.compose.project.working_dir"] = "/srv";
       c.Labels["price$"] = "$9";
     },
     web("    image: shop/app:1\n    labels:\n      org.example.base: alpine\n"
         "      price$: $$9\n")},
    {"command alone when the entrypoint is the image's",
     [](Project&, ContainerDetails& c) {
       // Neither the image nor the container has an entrypoint here, so there is nothing to write
       // but the command. The dollar in the last word is doubled to stay with the shell in the
       // container.
       c.Cmd = std::vector<std::string>{"sh", "-c", "echo $HOME"};
     },
     web("    command:\n    - sh\n    - -c\n    - echo $$HOME\n    image: shop/app:1\n")},
    {"entrypoint with the command, since it drops the image's",
     [](Project&, ContainerDetails& c) { c.Entrypoint = std::vector<std::string>{"/init"}; },
     web("    command:\n    - sleep\n    - \"3600\"\n    entrypoint:\n    - /init\n"
         "    image: shop/app:1\n")},
    {"entrypoint alone when the command is gone",
     [](Project&, ContainerDetails& c) {
       c.Entrypoint = std::vector<std::string>{"/init"};
       // Unset is not the same as an empty list. An entrypoint in the file already clears the
       // image's command, so leaving the command out gives back a container without one.
       c.Cmd.reset();
     },
     web("    entrypoint:\n    - /init\n    image: shop/app:1\n")},
    {"entrypoint given as the image's to clear its command",
     [](Project& s, ContainerDetails& c) {
       // The entrypoint is equal on both sides and would normally be left out, but the container
       // has no command while the image has `sleep 3600`. Writing the entrypoint is what clears
       // that command, so it must appear despite being the same.
       s.details.Images[0].Entrypoint = std::vector<std::string>{"/init"};
       c.Entrypoint = s.details.Images[0].Entrypoint;
       c.Cmd = std::vector<std::string>{};
     },
     web("    entrypoint:\n    - /init\n    image: shop/app:1\n")},
    {"user, working_dir, tty, stdin_open, init, stop signal and grace period",
     [](Project&, ContainerDetails& c) {
       c.User = "1000:1000";
       c.WorkingDir = "/work";
       c.Tty = true;
       c.OpenStdin = true;
       c.Init = true;
       c.StopSignal = "SIGINT";
       // Seconds, unlike the healthcheck's times: 90 is written as 1m30s.
       c.StopTimeout = 90;
     },
     web("    image: shop/app:1\n    init: true\n    stdin_open: true\n    stop_grace_period: "
         "1m30s\n"
         "    stop_signal: SIGINT\n    tty: true\n    user: 1000:1000\n    working_dir: /work\n")},
    {"healthcheck fields that differ from the image's",
     [](Project&, ContainerDetails& c) {
       // The interval is the image's 30 seconds and so is left out, while the other values differ
       // and are written. 1500 * 1'000'000 nanoseconds is one and a half seconds, given as
       // 1s500ms, and 90 seconds comes out as 1m30s.
       c.Healthcheck = HealthConfig{
           {"CMD", "wget", "-q", "localhost"}, 30 * kSecond, 1500 * 1'000'000, 90 * kSecond, 5};
     },
     web("    healthcheck:\n      retries: 5\n      start_period: 1m30s\n      test:\n"
         "      - CMD\n      - wget\n      - -q\n      - localhost\n      timeout: 1s500ms\n"
         "    image: shop/app:1\n")},
    {"healthcheck NONE is disable alone, which docker-compose takes with no other key",
     [](Project&, ContainerDetails& c) {
       c.Healthcheck->Test = {"NONE"};
       // Set to show that it is dropped: once the test is NONE, the file has disable: true and no
       // retries key.
       c.Healthcheck->Retries = 9;
     },
     web("    healthcheck:\n      disable: true\n    image: shop/app:1\n")},
    {"ports in short form, ranges as held, IPv6 in brackets, TCP without its protocol",
     [](Project&, ContainerDetails& c) {
       c.PortBindings = {{"8080/tcp", {{"", "80"}, {"127.0.0.1", "8081"}}},
                         {"53/udp", {{"::1", "5353"}}},
                         {"9000/tcp", {{"", ""}}},
                         {"9001/tcp", {{"10.0.0.1", ""}}},
                         {"7000/tcp", {{"", "7000-7005"}}}};
       // The first five ports have bindings above and appear under ports. 6000 and 6001/udp have
       // none, so they go under expose, with the protocol written for UDP and left out for TCP.
       c.ExposedPorts = {"8080/tcp", "53/udp",   "9000/tcp", "9001/tcp",
                         "7000/tcp", "6000/tcp", "6001/udp"};
     },
     web("    expose:\n    - \"6000\"\n    - 6001/udp\n    image: shop/app:1\n    ports:\n"
         "    - '[::1]:5353:53/udp'\n    - 7000-7005:7000\n    - 80:8080\n    - "
         "127.0.0.1:8081:8080\n"
         "    - \"9000\"\n    - 10.0.0.1::9001\n")},
    {"ports in numeric order, with the ranges that docker split joined back",
     [](Project&, ContainerDetails& c) {
       // As docker holds 8443-8444:443-444, 5000-5001, 9000-9002:9000-9002/udp and
       // 127.0.0.1:7100-7101:7200-7201, in its key order, beside ports that join nothing.
       c.PortBindings = {{"10000/tcp", {{"", "10000"}}},
                         {"443/tcp", {{"", "8443"}}},
                         {"444/tcp", {{"", "8444"}}},
                         {"445/tcp", {{"", "9445"}}},
                         {"5000/tcp", {{"", ""}}},
                         {"5001/tcp", {{"", ""}}},
                         {"7200/tcp", {{"127.0.0.1", "7100"}, {"", "7300"}}},
                         {"7201/tcp", {{"127.0.0.1", "7101"}, {"", "7302"}}},
                         {"9000/udp", {{"", "9000"}}},
                         {"9001/tcp", {{"", "9001"}}},
                         {"9001/udp", {{"", "9001"}}},
                         {"9002/udp", {{"", "9002"}}}};
     },
     web("    image: shop/app:1\n    ports:\n    - 8443-8444:443-444\n    - 9445:445\n"
         "    - 5000-5001\n    - 7300:7200\n    - 127.0.0.1:7100-7101:7200-7201\n    - 7302:7201\n"
         "    - 9000-9002:9000-9002/udp\n    - 9001:9001\n    - 10000:10000\n")},
    {"a port without a host port never joins one that has a host port",
     [](Project&, ContainerDetails& c) {
       // Both pairs are neighbours by container port, 5000 with 5001 and 6000 with 6001, and each
       // has a host port on one side only. Joined into a range, the half without a host port would
       // gain a fixed one or the other would lose it, so four separate entries must come out.
       c.PortBindings = {{"5000/tcp", {{"", ""}}},
                         {"5001/tcp", {{"", "9001"}}},
                         {"6000/tcp", {{"", "7000"}}},
                         {"6001/tcp", {{"", ""}}}};
     },
     web("    image: shop/app:1\n    ports:\n    - \"5000\"\n    - 9001:5001\n    - 7000:6000\n"
         "    - \"6001\"\n")},
    {"tmpfs by path, whatever its options: /a before /a-b",
     [](Project&, ContainerDetails& c) {
       // Sorting the written lines would put /a-b before /a:size=1m, since "-" comes before ":" in
       // ASCII. The expected text has /a first, so the order has to be taken from the path before
       // the options are added.
       c.Tmpfs = {{"/a-b", ""}, {"/a", "size=1m"}};
     },
     web("    image: shop/app:1\n    tmpfs:\n    - /a:size=1m\n    - /a-b\n")},
    {"binds that create their source are the short form, which creates it too",
     [](Project&, ContainerDetails& c) {
       // The fourth value is read-only and the seventh, true here, is the one that has the missing
       // source created. That flag is also what keeps this read-only bind under /run/secrets from
       // being taken for a file secret: the same shape with false is written as a secret in the
       // project cases.
       MountRequest bind{
           "bind", "/srv/token.txt", "/run/secrets/token", true, "", "", true, false, {}, "", {}, 0,
           0};
       // The copies differ from the first bind only in the fields set after them. `slave` is
       // writable, so its short form carries the propagation and no ro.
       MountRequest slave = bind;
       slave.Target = "/slave";
       slave.ReadOnly = false;
       slave.BindPropagation = "rslave";
       MountRequest colon = bind;
       // The short form separates its parts with colons, so a target with a colon in it cannot be
       // written that way. This bind alone takes the long form.
       colon.Target = "/a:b";
       c.Mounts = {bind, slave, colon};
     },
     web("    image: shop/app:1\n    volumes:\n    - read_only: true\n      source: "
         "/srv/token.txt\n"
         "      target: /a:b\n      type: bind\n    - /srv/token.txt:/run/secrets/token:ro\n"
         "    - /srv/token.txt:/slave:rslave\n")},
    {"restart policies",
     [](Project&, ContainerDetails& c) {
       // The count is joined to the policy, as on-failure:3. The next row has no count and gives
       // the bare policy.
       c.RestartPolicy = "on-failure";
       c.RestartRetries = 3;
     },
     web("    image: shop/app:1\n    restart: on-failure:3\n")},
    {"on-failure without a count",
     [](Project&, ContainerDetails& c) { c.RestartPolicy = "on-failure"; },
     web("    image: shop/app:1\n    restart: on-failure\n")},
    {"$ doubled in lists of unique items that have no repeats",
     [](Project&, ContainerDetails& c) {
       // Three lists with different origins, each with one dollar, so doubling has to happen
       // wherever a text value is written and not in the environment alone.
       c.Env.push_back("PRICE=$5");
       c.DnsSearch = {"$zone.example.org"};
       c.CapAdd = {"$CAP"};
     },
     web("    cap_add:\n    - $$CAP\n    dns_search:\n    - $$zone.example.org\n"
         "    environment:\n    - PRICE=$$5\n    image: shop/app:1\n")},
    {"hostname of its own, domainname, mac address, resolver settings",
     [](Project&, ContainerDetails& c) {
       c.Hostname = "shop-web";
       c.Domainname = "example.org";
       c.MacAddress = "02:42:ac:11:00:02";
       // The same resolver twice comes out once: compose's schema wants the items of this list to
       // be unique and would refuse the file otherwise.
       c.Dns = {"10.0.0.2", "10.0.0.2"};
       c.DnsSearch = {"example.org"};
       c.DnsOptions = {"ndots:2"};
       c.ExtraHosts = {"db.local:10.0.0.5"};
       // A hostname that also stands among the aliases is not an alias of the user's. The expected
       // text has no networks key, so this entry must be dropped by comparing it with the
       // container's own hostname.
       c.Networks[0].Aliases.push_back("shop-web");
     },
     web("    dns:\n    - 10.0.0.2\n    dns_opt:\n    - ndots:2\n    dns_search:\n    - "
         "example.org\n"
         "    domainname: example.org\n    extra_hosts:\n    - db.local:10.0.0.5\n"
         "    hostname: shop-web\n    image: shop/app:1\n    mac_address: 02:42:ac:11:00:02\n")},
    {"shm_size of 64 MiB left out, others in units",
     [](Project&, ContainerDetails& c) {
       // 256 MiB is a whole number of MiB and is written as 256m, while the reservation of 1000
       // bytes below fits no unit and stays as digits.
       c.ShmSize = 256 * 1024 * 1024;
       c.Memory = 512 * 1024 * 1024;
       // 1 GiB is exactly twice the memory limit of 512 MiB, which is what the engine sets by
       // itself. That is why the expected text has no key for it, though the value is not zero.
       c.MemorySwap = 1024 * 1024 * 1024;
       c.MemoryReservation = 1000;
       c.NanoCpus = 1'500'000'000;
       c.CpuShares = 512;
       c.CpusetCpus = "0-1";
       c.PidsLimit = 100;
       c.OomScoreAdj = -500;
       c.OomKillDisable = true;
       c.MemorySwappiness = 10;
       // The values are the soft limit and then the hard one. nofile has two different limits and
       // needs both keys, while nproc has 512 for both and shortens to one number.
       c.Ulimits = {{"nofile", 1024, 2048}, {"nproc", 512, 512}};
     },
     web("    cpu_shares: 512\n    cpus: 1.5\n    cpuset: 0-1\n    image: shop/app:1\n"
         "    mem_limit: 512m\n    mem_reservation: 1000\n    mem_swappiness: 10\n"
         "    oom_kill_disable: true\n    oom_score_adj: -500\n    pids_limit: 100\n"
         "    shm_size: 256m\n    ulimits:\n      nofile:\n        hard: 2048\n        soft: 1024\n"
         "      nproc: 512\n")},
    {"a CPU count that cpus: cannot hold, in deploy limits with the memory as a text",
     [](Project&, ContainerDetails& c) {
       // 1.001 has no exact binary form, so 1.001 times a billion can be cut down to 1000999999.
       // The expected 1.0010000005 lies half a unit above: times a billion it is 1001000000.5,
       // which is cut to the wanted 1001000000. The memory limit follows it into the deploy
       // limits, whereas the reservation keeps its plain key.
       c.NanoCpus = 1'001'000'000;
       c.Memory = 100'000'000;
       c.MemoryReservation = 50 * 1024 * 1024;
     },
     web("    deploy:\n      resources:\n        limits:\n          cpus: 1.0010000005\n"
         "          memory: \"100000000\"\n    image: shop/app:1\n    mem_reservation: 50m\n")},
    {"device requests in deploy reservations with the memory reservation",
     [](Project&, ContainerDetails& c) {
       // The values are the driver, the count, the device IDs, the sets of capabilities and the
       // options. A count of -1 is written as "all". The first request has two alternative sets,
       // and the expected text holds the first, gpu. The second request has one set of two
       // capabilities, and both are written.
       c.DeviceRequests = {{"", -1, {}, {{"gpu"}, {"compute"}}, {}},
                           {"nvidia", 0, {"0", "1"}, {{"gpu", "utility"}}, {{"mode", "x"}}}};
       // As the devices already open a reservations section, this goes in there as 64m. The limit
       // below has no such section to join and stays mem_limit.
       c.MemoryReservation = 64 * 1024 * 1024;
       c.Memory = 128 * 1024 * 1024;
     },
     web("    deploy:\n      resources:\n        reservations:\n          devices:\n"
         "          - capabilities:\n            - gpu\n            count: all\n"
         "          - capabilities:\n            - gpu\n            - utility\n            count: "
         "0\n"
         "            device_ids:\n            - \"0\"\n            - \"1\"\n            driver: "
         "nvidia\n"
         "            options:\n              mode: x\n          memory: 64m\n"
         "    image: shop/app:1\n    mem_limit: 128m\n")},
    {"a swap limit twice the memory is the engine's",
     [](Project&, ContainerDetails& c) {
       c.Memory = 512 * 1024 * 1024;
       // 1 GiB for a limit of 512 MiB. Any other ratio would have to be written.
       c.MemorySwap = 2 * c.Memory;
     },
     web("    image: shop/app:1\n    mem_limit: 512m\n")},
    {"privileges, devices, sysctls, namespaces, logging",
     [](Project&, ContainerDetails& c) {
       c.Privileged = true;
       c.ReadonlyRootfs = true;
       c.CapAdd = {"NET_ADMIN"};
       c.CapDrop = {"MKNOD"};
       c.SecurityOpt = {"no-new-privileges:true"};
       // Host path, container path and permissions. "rwm" is the default and is left out, while
       // "r" narrows the access and has to be kept.
       c.Devices = {{"/dev/fuse", "/dev/fuse", "rwm"}, {"/dev/sda", "/dev/xvda", "r"}};
       c.GroupAdd = {"audio"};
       c.Sysctls = {{"net.core.somaxconn", "1024"}};
       // Missing from the expected security_opt, where the entry set before it remains. The later
       // row with ipc: host shows the same for a container that has this option alone.
       c.SecurityOpt.push_back("label=disable");
       c.PidMode = "host";
       c.IpcMode = "shareable";
       c.UsernsMode = "host";
       // The driver is still the engine's default, yet it is written together with the options,
       // since a logging section without a driver would not say what they belong to.
       c.LogConfig = {{"max-size", "10m"}};
     },
     web("    cap_add:\n    - NET_ADMIN\n    cap_drop:\n    - MKNOD\n    devices:\n"
         "    - /dev/fuse:/dev/fuse\n    - /dev/sda:/dev/xvda:r\n    group_add:\n    - audio\n"
         "    image: shop/app:1\n    ipc: shareable\n    logging:\n      driver: json-file\n"
         "      options:\n        max-size: 10m\n    pid: host\n    privileged: true\n"
         "    read_only: true\n    security_opt:\n    - no-new-privileges:true\n    sysctls:\n"
         "      net.core.somaxconn: \"1024\"\n    userns_mode: host\n")},
    {"a long-form tmpfs with a mode, in the tmpfs key with the mode in octal",
     [](Project&, ContainerDetails& c) {
       // The last two values are the size in bytes and the mode. The mode is an octal number and
       // has to be written as one: 0700 is 448 in decimal, which would mean other permissions if
       // it were printed so. A size of zero is left out, and 1 << 20 is written as 1048576.
       c.Mounts = {{"tmpfs", "", "/sock", false, "", "", false, false, {}, "", {}, 0, 0700},
                   {"tmpfs", "", "/tmp", false, "", "", false, false, {}, "", {}, 1 << 20, 01777}};
     },
     web("    image: shop/app:1\n    tmpfs:\n    - /sock:mode=700\n"
         "    - /tmp:size=1048576,mode=1777\n")},
    {"another log driver without options",
     [](Project&, ContainerDetails& c) { c.LogType = "local"; },
     web("    image: shop/app:1\n    logging:\n      driver: local\n")},
    {"the label=disable that the engine adds for ipc: host",
     [](Project&, ContainerDetails& c) {
       c.IpcMode = "host";
       // This is the whole list, so when the entry is dropped the security_opt key must go with it
       // and not stay behind empty.
       c.SecurityOpt = {"label=disable"};
     },
     web("    image: shop/app:1\n    ipc: host\n")},
    {"host network: no hostname, no networks",
     [](Project&, ContainerDetails& c) {
       c.NetworkMode = "host";
       // On the host's network a container has the host's own name. It differs from the short ID,
       // yet it must not be written as a setting.
       c.Hostname = "buildhost";
       c.Networks = {{"host", "net-host", {}, {}, "", "", {}, "", {}}};
     },
     web("    image: shop/app:1\n    network_mode: host\n")},
    {"the default bridge",
     [](Project&, ContainerDetails& c) {
       c.NetworkMode = "bridge";
       c.Networks = {{"bridge", "net-bridge", {}, {}, "", "", {}, "", {}}};
     },
     web("    image: shop/app:1\n    network_mode: bridge\n")},
    {"a container's network that is not the stack's",
     [](Project&, ContainerDetails& c) {
       // No container here has this name or ID, so the text stays as it is. When the name belongs
       // to a service of the project, the file says service: instead, as the case with "side"
       // shows. The endpoints are cleared because such a container has no network of its own.
       c.NetworkMode = "container:vpn";
       c.Hostname = "c0ffee";
       c.Networks.clear();
     },
     web("    image: shop/app:1\n    network_mode: container:vpn\n")},
    {"blkio limits",
     [](Project&, ContainerDetails& c) {
       // Weights and rates go under different key names: a device weight has `weight`, a
       // throughput limit `rate`. The two limits that are not set here must leave no empty lists.
       c.BlkioWeight = 300;
       c.BlkioWeightDevice = {{"/dev/sda", 200}};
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

// A whole stack, and the whole file it gives.
struct ProjectCase {
  const char* what;
  // Gets a project with the image and the default network but no containers, unlike a ServiceCase,
  // and adds what it needs.
  std::function<void(Project&)> build;
  std::string expected;
};

void PrintTo(const ProjectCase& c, std::ostream* out) {
  *out << c.what;
}

class ProjectFiles : public testing::TestWithParam<ProjectCase> {};

// Renders after build() has returned, so the references that a case took to its containers are no
// longer in use.
TEST_P(ProjectFiles, WritesTheProject) {
  Project stack;
  GetParam().build(stack);
  EXPECT_EQ(stack.yaml(), GetParam().expected);
}

// An endpoint on one of the project's networks. Name and ID follow the same pattern as
// projectNetwork(), and they have to, or the endpoint would point at a network that the project
// does not hold.
Endpoint endpoint(const std::string& network, std::vector<std::string> aliases) {
  Endpoint e;
  e.Name = "shop_" + network;
  e.NetworkID = "net-" + network;
  e.Aliases = std::move(aliases);
  return e;
}

// The project of docker-compose 1.x whose db has a fixed address on back, its other services
// there without one; `range` is back's ip_range.
void fixedAddressProject(Project& s, const std::string& address, const std::string& range = "") {
  NetworkDetails back = Project::projectNetwork("back");
  // As the engine records a subnet asked for without a gateway: none.
  back.IpamConfig = {{"10.97.0.0/24", range, "", {}}};
  s.details.Networks.push_back(back);
  // The order gives the indexes that the cases use: 0 is db, 1 is cache, 2 is app. Each container
  // is moved off the default network altogether, which needs both the endpoint list and the
  // network mode replaced.
  for (const char* service : {"db", "cache", "app"}) {
    ContainerDetails& c = s.add(service);
    c.Networks = {endpoint("back", {service})};
    c.NetworkMode = "shop_back";
  }
  s.details.Containers[0].Networks[0].IPv4Address = address;
}

// The shared start of several expected notes. The cases add which services wait and which cannot.
const std::string kDbFirst =
    "Note: service db has a fixed address on network shop_back that the engine could give to a "
    "container started before it";

const ProjectCase kProjectCases[] = {
    {"replicas: one service, the lowest number's settings, no container_name",
     [](Project& s) {
       // Number 3 is added first so that taking the first container would give N=3. The expected
       // N=1 shows that the replica number decides, and the count of three becomes the scale.
       s.add("web", 3).Env.push_back("N=3");
       s.add("web", 1).Env.push_back("N=1");
       s.add("web", 2).Env.push_back("N=2");
     },
     "services:\n  web:\n    environment:\n    - N=1\n    image: shop/app:1\n    scale: 3\n"},
    {"container names: compose's patterns left out, others written",
     [](Project& s) {
       // The first two fit the patterns with dashes and with underscores. 12 is not the
       // container's number, yet the name still has the pattern. The others fail in one part each:
       // another service's name, a last part that is no number, and no pattern at all, so each
       // needs container_name.
       s.add("a").Name = "shop-a-1";
       s.add("b").Name = "shop_b_12";
       s.add("c").Name = "shop_other_1";
       s.add("d").Name = "shop_d_x";
       s.add("e").Name = "edge";
     },
     "services:\n  a:\n    image: shop/app:1\n  b:\n    image: shop/app:1\n  c:\n"
     "    container_name: shop_other_1\n    image: shop/app:1\n  d:\n    container_name: shop_d_x\n"
     "    image: shop/app:1\n  e:\n    container_name: edge\n    image: shop/app:1\n"},
    {"run containers left out; a loose container keyed by its name, apart from a service's",
     [](Project& s) {
       s.add("web");
       ContainerDetails& run = s.add("web", 2);
       // The label alone marks a one-off container. With it the container is neither a service nor
       // a second replica, so web gets no scale.
       run.Labels[std::string(compose_label::kOneoff)] = "True";
       run.Name = "shop_web_run_1234";
       ContainerDetails& loose = s.add("x");
       loose.Labels.erase(std::string(compose_label::kService));
       // The name would give the key "web", which the service already has, so the key becomes
       // web_2 and the real name is kept through container_name.
       loose.Name = "web";
       // add() put the alias "x" here as the service's name. With the service label gone it would
       // look like an alias of the user's, so the list is cut down to the short ID.
       loose.Networks[0].Aliases = {loose.Id.substr(0, 12)};
     },
     "services:\n  web:\n    image: shop/app:1\n  web_2:\n    container_name: web\n"
     "    image: shop/app:1\n"},
    {"aliases less the service, container name, short ID and hostname; static addresses",
     [](Project& s) {
       ContainerDetails& web = s.add("web");
       web.Hostname = "www";
       // Four of these come from compose or the engine: the service, the short ID, the container's
       // name and the hostname. What is left is "site" twice and "api", and these are written once
       // each in alphabetical order.
       web.Networks[0].Aliases = {"web", web.Id.substr(0, 12), "shop_web_1", "www", "site", "site",
                                  "api"};
       web.Networks[0].IPv4Address = "172.18.0.10";
       web.Networks[0].LinkLocalIPs = {"169.254.1.1"};
     },
     // The engine takes a fixed address only on a subnet asked for: its own pool's block stays,
     // and the gateway recorded beside it.
     "networks:\n  default:\n    ipam:\n      config:\n      - gateway: 172.18.0.1\n"
     "        subnet: 172.18.0.0/16\n"
     "services:\n  web:\n    hostname: www\n    image: shop/app:1\n    networks:\n"
     "      default:\n        aliases:\n        - api\n        - site\n        ipv4_address: "
     "172.18.0.10\n"
     "        link_local_ips:\n        - 169.254.1.1\n"},
    {"file secrets in name order",
     [](Project& s) {
       ContainerDetails& web = s.add("web");
       for (const char* name : {"zeta", "alpha"}) {
         // Read-only, directly under /run/secrets and without creation of the source, which is how
         // compose mounts a file secret. They are added as zeta and then alpha to show that both
         // the top-level section and the service's list are sorted by name.
         web.Mounts.push_back(MountRequest{"bind",
                                           std::string("/srv/") + name,
                                           std::string("/run/secrets/") + name,
                                           true,
                                           "",
                                           "",
                                           false,
                                           false,
                                           {},
                                           "",
                                           {},
                                           0,
                                           0});
       }
     },
     "secrets:\n  alpha:\n    file: /srv/alpha\n  zeta:\n    file: /srv/zeta\n"
     "services:\n  web:\n    image: shop/app:1\n    secrets:\n    - alpha\n    - zeta\n"},
    {"a replica in another replica's network stack: the service's own, by the container's name",
     [](Project& s) {
       s.add("db", 1);
       ContainerDetails& second = s.add("db", 2);
       // The service joins the network of its own second replica. Written as service:db it would
       // depend on itself, so the file names the container, shop_db_2, instead of the service.
       s.details.Containers[0].NetworkMode = "container:" + second.Id;
     },
     "services:\n  db:\n    image: shop/app:1\n    network_mode: container:shop_db_2\n"
     "    scale: 2\n"},
    {"a --volumes-from prefix that two services' IDs share names neither",
     [](Project& s) {
       s.add("db");
       s.add("web");
       // The three IDs are c0ffee000001 to c0ffee000003, so these 11 digits fit all of them. A
       // prefix that fits more than one container must not be turned into a service and stays as
       // container: with the same text.
       s.add("side").VolumesFrom = {"c0ffee00000"};
     },
     "services:\n  db:\n    image: shop/app:1\n  side:\n    image: shop/app:1\n"
     "    volumes_from:\n    - container:c0ffee00000\n  web:\n    image: shop/app:1\n"},
    {"networks outside the project keyed in name order, whatever the order of use",
     [](Project& s) {
       // Takes the key "back" for the project, which leaves the outside network of that name to
       // find another.
       s.details.Networks.push_back(Project::projectNetwork("back"));
       for (const char* name : {"back_external", "back"}) {
         NetworkDetails& net = s.details.Networks.emplace_back(Project::projectNetwork("x"));
         net.Name = name;
         net.Id = std::string("id-") + name;
         // Without labels a network does not belong to the project and is declared external.
         net.Labels = {};
       }
       ContainerDetails& web = s.add("web");
       // In the order of use back_external comes first. Keys are given in name order instead:
       // "back" finds its key taken and becomes back_external, and then the network that really
       // has that name becomes back_external_external. Otherwise the keys would change with the
       // order of the endpoints.
       for (const char* name : {"back_external", "back"}) {
         Endpoint& e = web.Networks.emplace_back();
         e.Name = name;
         e.NetworkID = std::string("id-") + name;
       }
     },
     // "back" is the project's key: the network outside named so takes the next free one.
     "networks:\n  back_external:\n    external: true\n    name: back\n"
     "  back_external_external:\n    external: true\n    name: back_external\n"
     "services:\n  web:\n    image: shop/app:1\n    networks:\n      back_external: {}\n"
     "      back_external_external: {}\n      default:\n        priority: 1\n"},
    {"a fixed address that a service started first could be given: the others wait for it",
     [](Project& s) {
       fixedAddressProject(s, "10.97.0.2");
       // The label's entries have the form service:condition:restart. app already waits for a
       // healthy cache, so db has to be added beside that condition and both need the long form,
       // while cache waits for db alone and gets the short list.
       s.details.Containers[2].Labels[std::string(compose_label::kDependsOn)] =
           "cache:service_healthy:false";
     },
     "networks:\n  back:\n    ipam:\n      config:\n      - subnet: 10.97.0.0/24\nservices:\n"
     "  app:\n    depends_on:\n      cache:\n        condition: service_healthy\n      db:\n"
     "        condition: service_started\n    image: shop/app:1\n    networks:\n    - back\n"
     "  cache:\n    depends_on:\n    - db\n    image: shop/app:1\n    networks:\n    - back\n"
     "  db:\n    image: shop/app:1\n    networks:\n      back:\n        ipv4_address: "
     "10.97.0.2\n"},
    {"a fixed address on another network keeps no subnet but its own; a gateway of its own stays",
     [](Project& s) {
       s.details.Networks.push_back(Project::projectNetwork("back"));
       // Both networks have a subnet asked for or not by the same reading of the numbers. Here the
       // gateway is the first address and no container has a fixed address on this network, so
       // nothing is written. The one below has .254 as gateway, which the engine would not pick,
       // and also a fixed address on it.
       s.details.Networks[0].IpamConfig = {{"172.19.0.0/16", "", "172.19.0.1", {}}};
       s.details.Networks[1].IpamConfig = {{"172.28.0.0/16", "", "172.28.0.254", {}}};
       ContainerDetails& web = s.add("web");
       web.Networks.push_back(endpoint("back", {"web"}));
       web.Networks[1].IPv6Address = "fd00::10";
     },
     "networks:\n  back:\n    ipam:\n      config:\n      - gateway: 172.28.0.254\n"
     "        subnet: 172.28.0.0/16\nservices:\n  web:\n    image: shop/app:1\n"
     "    networks:\n      back:\n        ipv6_address: fd00::10\n      default:\n        "
     "priority: 1\n"},
    {"several networks: a list, the default named; the primary one first by name or by priority",
     [](Project& s) {
       // web's primary network is back, which already comes before default by name, so a plain
       // list is enough. api's primary one is zone, which comes after default, and it needs a
       // priority of 1 to be connected first.
       s.details.Networks.push_back(Project::projectNetwork("back"));
       s.details.Networks.push_back(Project::projectNetwork("zone"));
       ContainerDetails& web = s.add("web");
       web.Networks.push_back(endpoint("back", {"web"}));
       web.NetworkMode = "shop_back";
       ContainerDetails& api = s.add("api");
       api.Networks.push_back(endpoint("zone", {"api"}));
       api.NetworkMode = "shop_zone";
     },
     "networks:\n  back: {}\n  zone: {}\nservices:\n  api:\n    image: shop/app:1\n"
     "    networks:\n      default: {}\n      zone:\n        priority: 1\n  web:\n"
     "    image: shop/app:1\n    networks:\n    - default\n    - back\n"},
    {"project networks: settings that are not the defaults; the engine's pools left out",
     [](Project& s) {
       NetworkDetails& net = s.details.Networks[0];
       // The name is no longer "shop_" and the key, so the file needs a name key. The service
       // below has to follow: its network mode and its endpoint's name are set to the same text.
       net.Name = "custom-net";
       net.Driver = "macvlan";
       net.Options = {{"parent", "eth0"},
                      {"com.docker.network.driver.overlay.vxlanid_list", "4097"}};
       net.IpamDriver = "dhcp";
       net.IpamOptions = {{"dhcp_interface", "eth0"}};
       // Four blocks for four outcomes. The first and second look like the engine's own pools with
       // the first address as gateway and are dropped. The third has the same subnet as the first
       // but the gateway .254, so both are written. The fourth lies outside the pools: its subnet
       // stays, while its gateway is the first address and goes.
       net.IpamConfig = {{"172.18.0.0/16", "", "172.18.0.1", {}},
                         {"192.168.32.0/20", "", "192.168.32.1", {}},
                         {"172.18.0.0/16", "", "172.18.0.254", {}},
                         {"10.1.0.0/16", "", "10.1.0.1", {}}};
       net.Attachable = false;
       net.Labels["com.example.owner"] = "ops";
       ContainerDetails& web = s.add("web");
       web.NetworkMode = "custom-net";
       web.Networks[0].Name = "custom-net";
     },
     "networks:\n  default:\n    attachable: false\n"
     "    driver: macvlan\n    driver_opts:\n      parent: eth0\n    ipam:\n      config:\n"
     "      - gateway: 172.18.0.254\n        subnet: 172.18.0.0/16\n      - subnet: 10.1.0.0/16\n"
     "      driver: dhcp\n      options:\n        dhcp_interface: eth0\n    labels:\n"
     "      com.example.owner: ops\n    name: custom-net\nservices:\n  web:\n"
     "    image: shop/app:1\n"},
    {"a network on the engine's last stock pool, 172.31.0.0/16, with no engine pools known",
     [](Project& s) {
       // The gateway is again the first address, so this must be recognised as a block of the
       // engine's and give the plain file.
       s.details.Networks[0].IpamConfig = {{"172.31.0.0/16", "", "172.31.0.1", {}}};
       s.add("web");
     },
     kWebOnly},
    {"the engine's own pools: their blocks left out, a gateway kept where the engine would pick "
     "another",
     [](Project& s) {
       s.details.Engine.DefaultAddressPools = {{"172.30.0.0/16", 24}, {"fd00:30::/48", 64}};
       NetworkDetails& net = s.details.Networks[0];
       net.EnableIPv6 = true;
       net.IpamConfig = {{"172.30.7.0/24", "", "172.30.7.1", {}},
                         {"fd00:30:0:7::/64", "", "fd00:30:0:7::1", {}},
                         {"172.18.0.0/16", "", "172.18.0.1", {}},
                         {"10.9.0.0/16", "10.9.5.128/25", "10.9.0.1", {}},
                         {"10.8.0.0/16", "10.8.5.128/25", "10.8.5.128", {}}};
       s.add("web");
     },
     "networks:\n  default:\n    enable_ipv6: true\n    ipam:\n      config:\n"
     "      - subnet: 172.18.0.0/16\n      - gateway: 10.9.0.1\n        ip_range: 10.9.5.128/25\n"
     "        subnet: 10.9.0.0/16\n      - ip_range: 10.8.5.128/25\n        subnet: 10.8.0.0/16\n"
     "services:\n  web:\n    image: shop/app:1\n"},
    {"other networks are external under their names, apart from the project's keys",
     [](Project& s) {
       s.details.Networks.push_back(Project::projectNetwork("front"));
       NetworkDetails other = Project::projectNetwork("front");
       other.Name = "front";
       other.Id = "net-other-front";
       // The network has compose labels, but another project's, so it is external here. Its name
       // "front" meets the project's own key and it becomes front_external.
       other.Labels[std::string(compose_label::kProject)] = "infra";
       s.details.Networks.push_back(other);
       ContainerDetails& web = s.add("web");
       web.Networks = {endpoint("front", {"web"}),
                       {"front", "net-other-front", {"web"}, {}, "", "", {}, "", {}}};
     },
     "networks:\n  front: {}\n  front_external:\n    external: true\n    name: front\n"
     "services:\n  web:\n    image: shop/app:1\n    networks:\n    - front\n"
     "    - front_external\n"},
    {"volumes: named, external, bind, anonymous, the image's left out",
     [](Project& s) {
       VolumeDetails data = Project::projectVolume("data");
       // The label still says "data", so the key is data, and the name that does not fit the
       // pattern goes into a name key. The bind below uses the real name and must be turned back
       // into the key.
       data.Name = "precious";
       data.Driver = "nfs";
       s.details.Volumes.push_back(data);
       s.details.Volumes.push_back(Project::projectVolume("logs"));
       s.details.Volumes.push_back({"shared", "local", "local", {}, {}});
       ContainerDetails& web = s.add("web");
       // Covers the ways a bind can come out: by key for a project volume, by name for an outside
       // one, by path, and without a source for the anonymous volume at /scratch. The one at /data
       // falls on the image's own volume and is dropped. A source with a colon in it, such as
       // /host:c, needs the long form.
       web.Binds = {"precious:/data/db:rw",
                    "shop_logs:/logs:z",
                    "shared:/shared:ro,nocopy",
                    "/etc/$conf:/conf:rw,rslave",
                    std::string(64, 'a') + ":/scratch:ro",
                    std::string(64, 'b') + ":/data:rw",
                    "/host:c:/in",
                    "/host:d:/in-ro:ro"};
       // The engine lists targets here that are mounted in other ways as well. Only /anon has no
       // bind, no tmpfs and no entry in the image, so it is the one that is written on its own.
       web.Volumes = {"/data", "/data/db", "/logs", "/shared",
                      "/conf", "/scratch", "/anon", "/run"};
       web.Tmpfs = {{"/run", "size=1m"}};
       // Neither name is a container of the project, so both get the container: prefix, and ro is
       // kept after the name.
       web.VolumesFrom = {"outsider:ro", "outsider2"};
     },
     "services:\n  web:\n    image: shop/app:1\n    tmpfs:\n    - /run:size=1m\n    volumes:\n"
     "    - /anon\n    - /etc/$$conf:/conf:rslave\n    - data:/data/db\n    - source: /host:c\n"
     "      target: /in\n      type: bind\n"
     "    - read_only: true\n      source: /host:d\n      target: /in-ro\n      type: bind\n"
     "    - logs:/logs:z\n    - read_only: true\n"
     "      target: /scratch\n      type: volume\n    - shared:/shared:ro,nocopy\n    "
     "volumes_from:\n    - container:outsider:ro\n    - container:outsider2\n"
     "volumes:\n  data:\n    driver: nfs\n    name: precious\n  logs: {}\n  shared:\n"
     "    external: true\n    name: shared\n"},
    {"file secrets: compose's read-only binds on /run/secrets/NAME; other binds as they are",
     [](Project& s) {
       // Gives the shape of a compose file secret when the target is right, so each mount below
       // differs from a secret by its target or by one field changed afterwards.
       const auto bind = [](std::string source, std::string target) {
         return MountRequest{"bind", source, target, true, "", "", false, false, {}, "", {}, 0, 0};
       };
       ContainerDetails& web = s.add("web");
       // Of these four, token becomes a secret. a.key has the right shape, but db mounts another
       // file under that name. The third target has a further slash and the last has no name at
       // all. The two dollars in a path are both doubled, which gives four.
       web.Mounts = {bind("/srv/shop/token.txt", "/run/secrets/token"),
                     bind("/srv/$$/key", "/run/secrets/a.key"), bind("/srv/x", "/run/secrets/a/b"),
                     bind("/srv/shop/token.txt", "/run/secrets/")};
       // Copies the first mount and changes the copy through back(). push_back() accepts an
       // element of the same vector even when it has to grow. One copy becomes writable and the
       // other gets a propagation, and either difference is enough to keep it a plain bind.
       web.Mounts.push_back(web.Mounts[0]);
       web.Mounts.back().ReadOnly = false;
       web.Mounts.back().Target = "/run/secrets/writable";
       web.Mounts.push_back(web.Mounts[0]);
       web.Mounts.back().BindPropagation = "rslave";
       web.Mounts.back().Target = "/run/secrets/slave";
       ContainerDetails& db = s.add("db");
       // The same name from another file: both stay binds.
       db.Mounts = {bind("/srv/shop/token.txt", "/run/secrets/token"),
                    bind("/srv/other/key", "/run/secrets/a.key")};
     },
     "secrets:\n  token:\n    file: /srv/shop/token.txt\n"
     "services:\n  db:\n    image: shop/app:1\n    secrets:\n    - token\n    volumes:\n"
     "    - read_only: true\n      source: /srv/other/key\n      target: /run/secrets/a.key\n"
     "      type: bind\n"
     "  web:\n    image: shop/app:1\n    secrets:\n    - token\n    volumes:\n"
     "    - read_only: true\n      source: /srv/shop/token.txt\n      target: /run/secrets/\n"
     "      type: bind\n"
     "    - read_only: true\n      source: /srv/$$$$/key\n      target: /run/secrets/a.key\n"
     "      type: bind\n"
     "    - read_only: true\n      source: /srv/x\n      target: /run/secrets/a/b\n"
     "      type: bind\n"
     "    - bind:\n        propagation: rslave\n      read_only: true\n"
     "      source: /srv/shop/token.txt\n      target: /run/secrets/slave\n      type: bind\n"
     "    - source: /srv/shop/token.txt\n      target: /run/secrets/writable\n      type: bind\n"},
    {"another service's network, pid and ipc namespace, and links",
     [](Project& s) {
       ContainerDetails& db = s.add("db");
       ContainerDetails& web = s.add("web");
       // The first three say the same, since compose adds a link under the container's name, the
       // service and the service with its number. They shrink to one `db`. "database" is an alias
       // of the user's and gives db:database. cache and legacy are no containers of the project,
       // so they go under external_links.
       web.Networks[0].Links = {"shop_db_1:shop_db_1", "shop_db_1:db", "shop_db_1:db_1",
                                "shop_db_1:database",  "cache:cache",  "legacy:old"};
       ContainerDetails& side = s.add("side");
       // Named by container name here and by short ID for the pid namespace below, and both have
       // to lead to the service. "elsewhere" leads to none and stays container:.
       side.NetworkMode = "container:shop_web_1";
       side.PidMode = "container:" + db.Id.substr(0, 12);
       side.IpcMode = "container:elsewhere";
       side.Networks.clear();
       // A container in another's network shares that one's hostname. It is not this container's
       // short ID, but it must not come out as a hostname key.
       side.Hostname = web.Hostname;
     },
     "services:\n  db:\n    image: shop/app:1\n  side:\n    image: shop/app:1\n"
     "    ipc: container:elsewhere\n    network_mode: service:web\n    pid: service:db\n"
     "  web:\n    external_links:\n    - cache\n    - legacy:old\n    image: shop/app:1\n"
     "    links:\n    - db\n    - db:database\n"},
    {"depends_on from compose v2's label, only on services the file holds",
     [](Project& s) {
       s.add("db");
       s.add("cache");
       // "gone" is no service of this project, and a file that waits for it would be refused, so
       // it is dropped. The two that are left have the default condition and fit the short list,
       // in the label's order.
       s.add("web").Labels[std::string(compose_label::kDependsOn)] =
           "db:service_started:false,cache:service_started:true,gone:service_started:false";
       // Other conditions need the long form, sorted by name. The last entry is the service
       // itself, which cannot wait for itself and is dropped.
       s.add("api").Labels[std::string(compose_label::kDependsOn)] =
           "db:service_healthy:false,cache:service_completed_successfully:false,api";
     },
     "services:\n  api:\n    depends_on:\n      cache:\n"
     "        condition: service_completed_successfully\n      db:\n"
     "        condition: service_healthy\n    image: shop/app:1\n  cache:\n"
     "    image: shop/app:1\n  db:\n    image: shop/app:1\n  web:\n    depends_on:\n    - db\n"
     "    - cache\n    image: shop/app:1\n"},
    {"no services", [](Project&) {}, "services: {}\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProjectFiles, testing::ValuesIn(kProjectCases),
                         test_support::NameBy<&ProjectCase::what>());

}  // namespace
}  // namespace recompose

namespace recompose {
namespace {

// A project that uses most of what the file can say: three services, one scaled, on two
// project networks and an external one, with named, external, anonymous and bind volumes.
Project richProject() {
  // The containers are reached by index further down: 0 is db, 1 is api number 2, 2 is api number
  // 1, then sidecar, tool, worker and the one-off. Putting another container between them changes
  // what sidecar refers to.
  Project s;
  NetworkDetails back = Project::projectNetwork("back");
  back.Driver = "bridge";
  back.Internal = true;
  back.EnableIPv6 = true;
  back.Options = {{"com.docker.network.bridge.name", "shopback0"}};
  back.IpamConfig = {{"10.30.0.0/24", "10.30.0.128/25", "10.30.0.1", {{"router", "10.30.0.2"}}},
                     {"fd00:30::/64", "", "fd00:30::1", {}}};
  back.Labels["org.example.tier"] = "$internal";
  s.details.Networks.push_back(back);
  // Built without projectNetwork(), so it has no compose labels and is external in the file.
  NetworkDetails outside;
  outside.Name = "edge";
  outside.Id = "net-edge";
  outside.Driver = "bridge";
  s.details.Networks.push_back(outside);
  VolumeDetails data = Project::projectVolume("data");
  data.Options = {{"type", "tmpfs"}, {"device", "tmpfs"}};
  data.Labels["org.example.backup"] = "daily";
  s.details.Volumes.push_back(data);
  s.details.Volumes.push_back({"shared-cache", "local", "local", {}, {}});

  ContainerDetails& db = s.add("db");
  // One bind for each kind of source: the project's volume, a host path with propagation, and an
  // outside volume. The list after it repeats their targets as the engine does and adds /scratch
  // as an anonymous one.
  db.Binds = {"shop_data:/var/lib/db:rw", "/srv/conf:/etc/db:ro,rshared",
              "shared-cache:/cache:nocopy"};
  db.Volumes = {"/data", "/var/lib/db", "/etc/db", "/cache", "/scratch"};
  db.Tmpfs = {{"/run", "size=65536k"}, {"/tmp", ""}};
  db.Healthcheck = HealthConfig{
      {"CMD-SHELL", "test -f /run/ok || exit 1"}, 10 * kSecond, 3 * kSecond, kSecond / 2, 4};
  // Moving db from the default network to back takes the endpoint's name, its ID and the network
  // mode below together. The alias pushed after these comes on top of those from add().
  db.Networks[0].Name = "shop_back";
  db.Networks[0].NetworkID = "net-back";
  db.Networks[0].IPv4Address = "10.30.0.10";
  db.Networks[0].IPv6Address = "fd00:30::10";
  db.Networks[0].Aliases.push_back("database");
  db.NetworkMode = "shop_back";
  db.RestartPolicy = "always";
  db.Env.push_back("PGPASSWORD=pa$$word");
  // An empty label means that compose recorded no dependencies, which differs from having no label
  // at all.
  db.Labels[std::string(compose_label::kDependsOn)] = "";

  // Number 2 goes first, so the replica that decides the settings is not the first in the list.
  for (int number : {2, 1}) {
    ContainerDetails& api = s.add("api", number);
    api.Entrypoint = std::vector<std::string>{"/bin/sh", "-c"};
    api.Cmd = std::vector<std::string>{"exec sleep \"$$0\"", "3600"};
    api.PortBindings = {{"8080/tcp", {{"127.0.0.1", ""}}}};
    // Four long-form mounts: a volume by name, a bind with propagation, a tmpfs with a size and
    // one with a mode. The fourth is written in another way than the third, since its mode moves
    // it to the tmpfs key.
    api.Mounts = {
        {"volume", "shop_data", "/mnt/data", true, "", "", false, true, {}, "", {}, 0, 0},
        {"bind", "/srv/static", "/static", false, "", "rslave", false, false, {}, "", {}, 0, 0},
        {"tmpfs", "", "/cache", false, "", "", false, false, {}, "", {}, 1 << 20, 0},
        {"tmpfs", "", "/sock", false, "", "", false, false, {}, "", {}, 0, 0700}};
    api.Networks.push_back({"shop_back", "net-back", {"api", "backend"}, {}, "", "", {}, "", {}});
    api.Networks.push_back({"edge", "net-edge", {"api"}, {}, "", "", {}, "", {}});
    // Names db twice with different conditions, lacks the last part in one entry and names a
    // service that the project does not have, so the file has to settle on one entry for db.
    api.Labels[std::string(compose_label::kDependsOn)] =
        "db:service_healthy:false,cache:service_started:true,db:service_started";
    api.StopTimeout = 30;
    api.NanoCpus = 500'000'000;
    api.Memory = 256 * 1024 * 1024;
    // -1 is a swap without a limit. It is not twice the memory and so has to be written.
    api.MemorySwap = -1;
  }

  ContainerDetails& sidecar = s.add("sidecar");
  // Uses the full ID of a replica of api, where the project cases use a name or a short ID.
  sidecar.NetworkMode = "container:" + s.details.Containers[1].Id;
  sidecar.Networks.clear();
  // Two ways to name the same container, by name with an option and by full ID.
  sidecar.VolumesFrom = {"shop_db_1:ro", s.details.Containers[0].Id};
  sidecar.PidMode = "container:" + s.details.Containers[0].Id;
  sidecar.Hostname = s.details.Containers[1].Hostname;

  ContainerDetails& loose = s.add("tool");
  // Without the service label this is a loose container, so its key comes from its name. On the
  // default bridge it also has links of the older form, whose second part starts with the
  // container's own name and must match the one set here.
  loose.Labels.erase(std::string(compose_label::kService));
  loose.Name = "maintenance";
  loose.NetworkMode = "bridge";
  loose.Networks = {{"bridge", "net-bridge", {}, {}, "", "", {}, "", {}}};
  loose.Links = {"/shop_db_1:/maintenance/shop_db_1", "/legacy:/maintenance/old"};
  loose.RestartPolicy = "unless-stopped";

  ContainerDetails& worker = s.add("worker");
  worker.Name = "shop-worker";
  worker.User = "1000:1000";
  worker.WorkingDir = "/work";
  worker.Hostname = "worker.local";
  worker.Domainname = "example.org";
  worker.MacAddress = "02:42:ac:11:00:02";
  worker.Tty = true;
  worker.OpenStdin = true;
  // Set to false, which is not the same as unset: add() leaves this field alone.
  worker.Init = false;
  worker.StopSignal = "SIGINT";
  worker.Labels["org.example.role"] = "batch $job";
  worker.ExposedPorts.push_back("9999/udp");
  // The arrow needs a healthcheck to be there, and add() has copied the image's.
  worker.Healthcheck->Test = {"NONE"};
  worker.Privileged = true;
  worker.ReadonlyRootfs = true;
  worker.CapAdd = {"NET_ADMIN", "SYS_TIME"};
  worker.CapDrop = {"MKNOD"};
  worker.SecurityOpt = {"no-new-privileges:true", "seccomp=unconfined"};
  worker.Devices = {{"/dev/fuse", "/dev/fuse", "rwm"}, {"/dev/sda", "/dev/xvda", "r"}};
  worker.DeviceCgroupRules = {"c 1:3 mr"};
  worker.GroupAdd = {"audio", "1001"};
  worker.Sysctls = {{"net.core.somaxconn", "1024"}};
  worker.Dns = {"10.0.0.2"};
  worker.DnsSearch = {"example.org"};
  worker.DnsOptions = {"ndots:2"};
  worker.ExtraHosts = {"db.local:10.0.0.5", "v6.local:::1"};
  worker.IpcMode = "shareable";
  worker.UsernsMode = "host";
  worker.CgroupParent = "batch.slice";
  worker.Runtime = "crun";
  worker.StorageOpt = {{"size", "10G"}};
  worker.RestartPolicy = "on-failure";
  worker.RestartRetries = 5;
  worker.LogType = "local";
  worker.LogConfig = {{"max-size", "10m"}, {"tag", "{{.Name}}/$x"}};
  worker.ShmSize = 256 * 1024 * 1024;
  worker.Memory = 512 * 1024 * 1024;
  worker.MemoryReservation = 1000;
  // 768 MiB is not twice the limit of 512 MiB, so unlike the engine's default it stays in the
  // file.
  worker.MemorySwap = 768 * 1024 * 1024;
  worker.MemorySwappiness = 10;
  // The CPU count that has to go into the deploy limits. With the device request further down, one
  // service then needs both limits and reservations there, beside its plain memory keys.
  worker.NanoCpus = 1'001'000'000;
  worker.CpuShares = 512;
  worker.CpuPeriod = 100000;
  worker.CpuQuota = 50000;
  worker.CpuRealtimePeriod = 1000000;
  worker.CpuRealtimeRuntime = 950000;
  worker.CpuCount = 2;
  worker.CpuPercent = 50;
  worker.CpusetCpus = "0-1";
  worker.PidsLimit = 100;
  worker.OomScoreAdj = -500;
  worker.OomKillDisable = true;
  worker.Ulimits = {{"nofile", 1024, 2048}, {"nproc", 512, 512}};
  worker.BlkioWeight = 300;
  worker.BlkioWeightDevice = {{"/dev/sda", 200}};
  worker.BlkioDeviceReadBps = {{"/dev/sda", 1048576}};
  worker.BlkioDeviceWriteIOps = {{"/dev/sda", 100}};
  worker.Networks[0].LinkLocalIPs = {"169.254.1.1"};
  worker.DeviceRequests = {{"nvidia", 1, {}, {{"gpu"}}, {}}};
  worker.Networks[0].Links = {"shop_db_1:db", "shop_db_1:shop_db_1", "outside:out"};

  // A one-off of a service that does exist. It must add neither a service nor a third replica to
  // api.
  ContainerDetails& oneoff = s.add("api", 3);
  oneoff.Labels[std::string(compose_label::kOneoff)] = "True";
  oneoff.Name = "shop_api_run_0123456789ab";
  return s;
}

// What the notes say of a stack; the exact lines are the whole-program tests'.
struct NotesCase {
  const char* what;
  std::function<void(Project&)> build;
  // The complete list in order. An empty list says that the project must give no note at all.
  std::vector<std::string> notes;
};

void PrintTo(const NotesCase& c, std::ostream* out) {
  *out << c.what;
}

class RecreateNotes : public testing::TestWithParam<NotesCase> {};

// Calls recreateCompose() for the text with its notes and compares the text with that of
// recreateComposeText(), so the two entry points cannot drift apart. ASSERT ends the test on an
// error before value() is used.
TEST_P(RecreateNotes, SayOnlyWhatTheContainersShowLost) {
  Project stack;
  GetParam().build(stack);
  Result<RecreatedFile> file = recreateCompose("shop", stack.details);
  ASSERT_TRUE(file.ok()) << file.error().message;
  EXPECT_EQ(file.value().notes, GetParam().notes);
  EXPECT_EQ(file.value().text, stack.yaml());
}

const std::string kStartOrder =
    "Note: the start order was not recorded by the tool that made this project: add depends_on "
    "by hand where a service needs another first";

const NotesCase kNotesCases[] = {
    {"one service, its replicas, a loose container and a run: no order to lose",
     [](Project& s) {
       // Counts as one service, since neither the one-off nor the loose container is a service
       // that another could wait for. None of the containers has the label for dependencies, and
       // still no note is due.
       s.add("web", 1);
       s.add("web", 2);
       s.add("web", 3).Labels[std::string(compose_label::kOneoff)] = "True";
       ContainerDetails& loose = s.add("loose");
       loose.Labels.erase(std::string(compose_label::kService));
     },
     {}},
    {"two services of docker-compose 1.x",
     [](Project& s) {
       s.add("web");
       s.add("db");
     },
     {kStartOrder}},
    {"compose v2's label on each service, empty for none",
     [](Project& s) {
       s.add("web").Labels[std::string(compose_label::kDependsOn)] = "db:service_started:false";
       // The empty label counts as an answer: compose recorded that db waits for nothing. Without
       // it the next case applies.
       s.add("db").Labels[std::string(compose_label::kDependsOn)] = "";
     },
     {}},
    {"the label on one service only",
     [](Project& s) {
       s.add("web").Labels[std::string(compose_label::kDependsOn)] = "db:service_started:false";
       // One service without the label is enough for the note, as the order of the whole project
       // is then not known.
       s.add("db");
     },
     {kStartOrder}},
    {"images compose named itself, in either project form, with or without :latest",
     [](Project& s) {
       // These two fit the names compose gives to an image that it built: project and service
       // joined by "_" or by "-", with no tag or with latest. The third has the tag 1 and the name
       // of another service, so cache is not in the note. The loop then gives each container the
       // empty label, which keeps the start-order note out.
       s.add("web").ConfigImage = "shop_web";
       s.add("db").ConfigImage = "shop-db:latest";
       s.add("cache").ConfigImage = "shop_web:1";
       for (ContainerDetails& c : s.details.Containers)
         c.Labels[std::string(compose_label::kDependsOn)] = "";
     },
     {"Note: services db, web were built by compose: their build: sections did not come back, "
      "only their images"}},
    {"stopped containers, a replica's and a run's among them",
     [](Project& s) {
       s.add("web", 1).Running = true;
       // One stopped replica is enough to name web, although the other runs. The stopped one-off
       // of cache must not bring cache into the note.
       s.add("web", 2).Running = false;
       s.add("db").Running = false;
       s.add("cache").Running = true;
       ContainerDetails& run = s.add("cache", 2);
       run.Running = false;
       run.Labels[std::string(compose_label::kOneoff)] = "True";
       for (ContainerDetails& c : s.details.Containers)
         c.Labels[std::string(compose_label::kDependsOn)] = "";
     },
     {"Note: services db, web have containers that are not running: up from the file starts "
      "them"}},
    {"a setting that no key takes, on two services: one line",
     [](Project& s) {
       s.add("web").AutoRemove = true;
       // The same loss on two services makes one line with both names, sorted. UTSMode on cache is
       // another loss and has a line of its own.
       s.add("db").AutoRemove = true;
       s.add("cache").UTSMode = "host";
       for (ContainerDetails& c : s.details.Containers)
         c.Labels[std::string(compose_label::kDependsOn)] = "";
     },
     {"Note: services db, web: --rm did not come back, as compose has no key for it: the "
      "recreated containers stay when they stop",
      "Note: service cache: --uts host did not come back, as docker-compose 1.29.2 has no key "
      "for it (a newer compose takes uts: host)"}},
    {"the defaults that no key takes, podman's among them: a note only for what differs",
     [](Project& s) {
       ContainerDetails& web = s.add("web");
       web.UTSMode = "private";
       web.VolumeDriver = "local";
       web.CgroupnsMode = "private";
       // On version 2 of cgroups a private namespace is the default, so web and cache give no
       // note, and neither do web's private UTS mode and local volume driver. db asks for the
       // host's namespace and gives one.
       s.details.Engine.CgroupVersion = "2";
       ContainerDetails& db = s.add("db");
       db.CgroupnsMode = "host";
       ContainerDetails& cache = s.add("cache");
       cache.CgroupnsMode = "private";
       for (ContainerDetails& c : s.details.Containers)
         c.Labels[std::string(compose_label::kDependsOn)] = "";
     },
     {"Note: service db: --cgroupns host did not come back, as docker-compose 1.29.2 has no key "
      "for it (a newer compose takes cgroup: host)"}},
    {"a fixed address in the range its network hands out: the others on it wait for it",
     [](Project& s) { fixedAddressProject(s, "10.97.0.2"); },
     {kStartOrder, kDbFirst + ": app, cache wait for it (depends_on)"}},
    {"a fixed address inside the ip_range, and one outside it",
     [](Project& s) {
       // The range covers .128 to .255, so db's .130 can be handed out. cache has a fixed address
       // of its own, .3, and cannot be given db's, so app alone has to wait.
       fixedAddressProject(s, "10.97.0.130", "10.97.0.128/25");
       ContainerDetails& cache = s.details.Containers[1];
       cache.Networks[0].IPv4Address = "10.97.0.3";
     },
     {kStartOrder, kDbFirst + ": app waits for it (depends_on)"}},
    {"a fixed address outside the ip_range: any order will do",
     [](Project& s) { fixedAddressProject(s, "10.97.0.2", "10.97.0.128/25"); },
     {kStartOrder}},
    {"one that db waits for already cannot wait for db; one ordered already needs nothing",
     [](Project& s) {
       fixedAddressProject(s, "10.97.0.2");
       for (ContainerDetails& c : s.details.Containers)
         c.Labels[std::string(compose_label::kDependsOn)] = "";
       // Comes after the loop, which would otherwise empty these labels again. db waits for cache,
       // so making cache wait for db would close a circle, and the note asks for a start by hand.
       // app waits for cache already and can wait for db as well.
       s.details.Containers[0].Labels[std::string(compose_label::kDependsOn)] =
           "cache:service_started:false";
       s.details.Containers[2].Labels[std::string(compose_label::kDependsOn)] =
           "cache:service_healthy:false";
     },
     {kDbFirst + ": app waits for it (depends_on); cache cannot wait for it without a cycle: "
                 "start db before it"}},
    {"a network made again by hand under the name compose gives it, and one of its own name",
     [](Project& s) {
       // Only shop_dbnet is "shop_" followed by a key, the form compose would give. "shared" lacks
       // the prefix and "-shop_" has it in the wrong place, so these two are external without a
       // note.
       for (const char* name : {"shop_dbnet", "shared", "-shop_"}) {
         NetworkDetails& net = s.details.Networks.emplace_back(Project::projectNetwork("x"));
         net.Name = name;
         net.Id = std::string("id-") + name;
         net.Labels = {};
       }
       ContainerDetails& web = s.add("web");
       for (const char* name : {"shop_dbnet", "shared", "-shop_"}) {
         Endpoint& e = web.Networks.emplace_back();
         e.Name = name;
         e.NetworkID = std::string("id-") + name;
       }
     },
     {"Note: network shop_dbnet is declared external, as it has no compose labels, yet compose "
      "would name a network of the project so: a down with the project's own file removes it, "
      "and up from this file then needs it created again"}},
    {"two stopped replicas of one service: the service once",
     [](Project& s) {
       // Two stopped containers, one mention: the services are counted and not their replicas. As
       // there is a single service, no start-order note appears.
       s.add("db", 1).Running = false;
       s.add("db", 2).Running = false;
     },
     {"Note: service db has containers that are not running: up from the file starts them"}},
    {"one service, built: no order to lose",
     [](Project& s) { s.add("web").ConfigImage = "shop_web"; },
     {"Note: service web was built by compose: its build: section did not come back, only its "
      "image"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecreateNotes, testing::ValuesIn(kNotesCases),
                         test_support::NameBy<&NotesCase::what>());

// Each row of the table of fates that the builders write changes the file, and each noted row
// gives its note: a setting with a row and neither would be lost without a word.
struct FateCase {
  // Must be spelled like the path of a row in settingFates(), since the test looks a case up by
  // it. A case is run only through a row with the same path.
  const char* path;
  // Changes the one setting that the path names, so a difference in the file or the notes can be
  // put down to it.
  std::function<void(Project&, ContainerDetails&)> change;
  std::string note;  // noted rows: the whole line
  // What the plain service gets first, so that the change alone is what the file shows.
  std::function<void(Project&, ContainerDetails&)> base = [](Project&, ContainerDetails&) {};
};

using C = ContainerDetails&;

// The start and the end that many notes share. Both have to be defined above the table, which
// joins them into its rows while it is initialised.
const std::string kLost = "Note: service web: ";
const std::string kNoKey = " did not come back, as docker-compose 1.29.2 has no key for it";

// Joins the container to the project's network `key` beside its default one.
Endpoint& joined(Project& s, C c, const std::string& key) {
  // Adds the network to the project and the endpoint to the container together, as an endpoint
  // needs a network to point at. The returned reference holds until the container's list of
  // networks grows again.
  s.details.Networks.push_back(Project::projectNetwork(key));
  Endpoint& e = c.Networks.emplace_back();
  e.Name = "shop_" + key;
  e.NetworkID = "net-" + key;
  return e;
}

// An empty note marks a setting that shows in the file, and a text marks one that does not come
// back. A new row in the table of fates with either outcome needs a case here, or the test below
// fails with the row's path. Where the change would show nothing on a plain service, the case also
// has a base: the retry count needs the on-failure policy first, and the cgroup namespace needs
// version 2.
const FateCase kFateCases[] = {
    {"Name", [](Project&, C c) { c.Name = "custom"; }, ""},
    {"State.Running", [](Project&, C c) { c.Running = false; },
     "Note: service web has containers that are not running: up from the file starts them"},
    {"Config.Cmd", [](Project&, C c) { c.Cmd = std::vector<std::string>{"true"}; }, ""},
    {"Config.Domainname", [](Project&, C c) { c.Domainname = "example.org"; }, ""},
    {"Config.Entrypoint", [](Project&, C c) { c.Entrypoint = std::vector<std::string>{"/i"}; }, ""},
    {"Config.Env", [](Project&, C c) { c.Env.push_back("X=1"); }, ""},
    {"Config.ExposedPorts", [](Project&, C c) { c.ExposedPorts.push_back("7000/tcp"); }, ""},
    {"Config.Healthcheck.Interval", [](Project&, C c) { c.Healthcheck->Interval = kSecond; }, ""},
    {"Config.Healthcheck.Retries", [](Project&, C c) { c.Healthcheck->Retries = 3; }, ""},
    {"Config.Healthcheck.StartPeriod", [](Project&, C c) { c.Healthcheck->StartPeriod = kSecond; },
     ""},
    {"Config.Healthcheck.Test", [](Project&, C c) { c.Healthcheck->Test = {"CMD", "true"}; }, ""},
    {"Config.Healthcheck.Timeout", [](Project&, C c) { c.Healthcheck->Timeout = kSecond; }, ""},
    {"Config.Hostname", [](Project&, C c) { c.Hostname = "webhost"; }, ""},
    {"Config.Image", [](Project&, C c) { c.ConfigImage = "shop/app:2"; }, ""},
    {"Config.Labels", [](Project&, C c) { c.Labels["x"] = "1"; }, ""},
    {"Config.MacAddress", [](Project&, C c) { c.MacAddress = "02:42:ac:11:00:99"; }, ""},
    {"Config.OpenStdin", [](Project&, C c) { c.OpenStdin = true; }, ""},
    {"Config.StopSignal", [](Project&, C c) { c.StopSignal = "SIGUSR1"; }, ""},
    {"Config.StopTimeout", [](Project&, C c) { c.StopTimeout = 20; }, ""},
    {"Config.Tty", [](Project&, C c) { c.Tty = true; }, ""},
    {"Config.User", [](Project&, C c) { c.User = "1000"; }, ""},
    {"Config.Volumes", [](Project&, C c) { c.Volumes.push_back("/cache"); }, ""},
    {"Config.WorkingDir", [](Project&, C c) { c.WorkingDir = "/tmp"; }, ""},
    {"HostConfig.Annotations", [](Project&, C c) { c.Annotations = {{"org.example.a", "1"}}; },
     kLost + "--annotation" + kNoKey + " (a newer compose takes annotations)"},
    {"HostConfig.AutoRemove", [](Project&, C c) { c.AutoRemove = true; },
     kLost + "--rm did not come back, as compose has no key for it: the recreated containers stay "
             "when they stop"},
    {"HostConfig.Binds", [](Project&, C c) { c.Binds = {"/srv/conf:/conf:ro"}; }, ""},
    {"HostConfig.BlkioDeviceReadBps", [](Project&, C c) { c.BlkioDeviceReadBps = {{"/dev/a", 9}}; },
     ""},
    {"HostConfig.BlkioDeviceReadIOps",
     [](Project&, C c) { c.BlkioDeviceReadIOps = {{"/dev/a", 9}}; }, ""},
    {"HostConfig.BlkioDeviceWriteBps",
     [](Project&, C c) { c.BlkioDeviceWriteBps = {{"/dev/a", 9}}; }, ""},
    {"HostConfig.BlkioDeviceWriteIOps",
     [](Project&, C c) { c.BlkioDeviceWriteIOps = {{"/dev/a", 9}}; }, ""},
    {"HostConfig.BlkioWeight", [](Project&, C c) { c.BlkioWeight = 300; }, ""},
    {"HostConfig.BlkioWeightDevice", [](Project&, C c) { c.BlkioWeightDevice = {{"/dev/a", 200}}; },
     ""},
    {"HostConfig.CapAdd", [](Project&, C c) { c.CapAdd = {"NET_ADMIN"}; }, ""},
    {"HostConfig.CapDrop", [](Project&, C c) { c.CapDrop = {"MKNOD"}; }, ""},
    {"HostConfig.Cgroup", [](Project&, C c) { c.Cgroup = "container:other"; },
     kLost + "the cgroup container:other did not come back, as compose has no key for it"},
    {"HostConfig.CgroupParent", [](Project&, C c) { c.CgroupParent = "/custom"; }, ""},
    {"HostConfig.CgroupnsMode", [](Project&, C c) { c.CgroupnsMode = "host"; },
     kLost + "--cgroupns host" + kNoKey + " (a newer compose takes cgroup: host)",
     [](Project& s, C) { s.details.Engine.CgroupVersion = "2"; }},
    {"HostConfig.CpuCount", [](Project&, C c) { c.CpuCount = 2; }, ""},
    {"HostConfig.CpuPercent", [](Project&, C c) { c.CpuPercent = 50; }, ""},
    {"HostConfig.CpuPeriod", [](Project&, C c) { c.CpuPeriod = 100000; }, ""},
    {"HostConfig.CpuQuota", [](Project&, C c) { c.CpuQuota = 50000; }, ""},
    {"HostConfig.CpuRealtimePeriod", [](Project&, C c) { c.CpuRealtimePeriod = 1000000; }, ""},
    {"HostConfig.CpuRealtimeRuntime", [](Project&, C c) { c.CpuRealtimeRuntime = 950000; }, ""},
    {"HostConfig.CpuShares", [](Project&, C c) { c.CpuShares = 512; }, ""},
    {"HostConfig.CpusetCpus", [](Project&, C c) { c.CpusetCpus = "0"; }, ""},
    {"HostConfig.CpusetMems", [](Project&, C c) { c.CpusetMems = "0"; },
     kLost + "--cpuset-mems 0" + kNoKey},
    {"HostConfig.DeviceCgroupRules", [](Project&, C c) { c.DeviceCgroupRules = {"c 1:3 mr"}; }, ""},
    {"HostConfig.DeviceRequests",
     [](Project&, C c) { c.DeviceRequests = {{"", -1, {}, {{"gpu"}}, {}}}; }, ""},
    {"HostConfig.Devices", [](Project&, C c) { c.Devices = {{"/dev/null", "/dev/x", "rwm"}}; }, ""},
    {"HostConfig.Dns", [](Project&, C c) { c.Dns = {"1.1.1.1"}; }, ""},
    {"HostConfig.DnsOptions", [](Project&, C c) { c.DnsOptions = {"ndots:2"}; }, ""},
    {"HostConfig.DnsSearch", [](Project&, C c) { c.DnsSearch = {"example.org"}; }, ""},
    {"HostConfig.ExtraHosts", [](Project&, C c) { c.ExtraHosts = {"db:10.0.0.5"}; }, ""},
    {"HostConfig.GroupAdd", [](Project&, C c) { c.GroupAdd = {"10"}; }, ""},
    {"HostConfig.IOMaximumBandwidth", [](Project&, C c) { c.IOMaximumBandwidth = 1000; },
     kLost + "--io-maxbandwidth 1000 did not come back, as compose has no key for it"},
    {"HostConfig.IOMaximumIOps", [](Project&, C c) { c.IOMaximumIOps = 100; },
     kLost + "--io-maxiops 100 did not come back, as compose has no key for it"},
    {"HostConfig.Init", [](Project&, C c) { c.Init = true; }, ""},
    {"HostConfig.IpcMode", [](Project&, C c) { c.IpcMode = "shareable"; }, ""},
    {"HostConfig.Isolation", [](Project&, C c) { c.Isolation = "hyperv"; }, ""},
    {"HostConfig.KernelMemory", [](Project&, C c) { c.KernelMemory = 4194304; },
     kLost + "--kernel-memory 4194304 did not come back, as compose has no key for it"},
    {"HostConfig.KernelMemoryTCP", [](Project&, C c) { c.KernelMemoryTCP = 4194304; },
     kLost + "the TCP kernel memory limit 4194304 did not come back, as compose has no key for "
             "it"},
    {"HostConfig.Links", [](Project&, C c) { c.Links = {"/other:/shop_web_1/alias"}; }, ""},
    {"HostConfig.LogConfig.Config", [](Project&, C c) { c.LogConfig = {{"max-size", "1m"}}; }, ""},
    {"HostConfig.LogConfig.Type", [](Project&, C c) { c.LogType = "syslog"; }, ""},
    {"HostConfig.Memory", [](Project&, C c) { c.Memory = 64 << 20; }, ""},
    {"HostConfig.MemoryReservation", [](Project&, C c) { c.MemoryReservation = 32 << 20; }, ""},
    {"HostConfig.MemorySwap", [](Project&, C c) { c.MemorySwap = 128 << 20; }, ""},
    {"HostConfig.MemorySwappiness", [](Project&, C c) { c.MemorySwappiness = 10; }, ""},
    {"HostConfig.Mounts",
     [](Project&, C c) {
       // Filled in by field name, so the flags and sizes keep their defaults. Source and target
       // are plain paths outside /run/secrets, and the mount cannot be taken for a secret.
       MountRequest& bind = c.Mounts.emplace_back();
       bind.Type = "bind";
       bind.Source = "/srv";
       bind.Target = "/mnt";
     },
     ""},
    {"HostConfig.NanoCpus", [](Project&, C c) { c.NanoCpus = 500000000; }, ""},
    {"HostConfig.NetworkMode",
     [](Project&, C c) {
       c.NetworkMode = "host";
       // The endpoint from add() would contradict the host mode, so it goes as well.
       c.Networks.clear();
     },
     ""},
    {"HostConfig.OomKillDisable", [](Project&, C c) { c.OomKillDisable = true; }, ""},
    {"HostConfig.OomScoreAdj", [](Project&, C c) { c.OomScoreAdj = 100; }, ""},
    {"HostConfig.PidMode", [](Project&, C c) { c.PidMode = "host"; }, ""},
    {"HostConfig.PidsLimit", [](Project&, C c) { c.PidsLimit = 50; }, ""},
    {"HostConfig.PortBindings", [](Project&, C c) { c.PortBindings = {{"80/tcp", {{"", "8080"}}}}; },
     ""},
    {"HostConfig.Privileged", [](Project&, C c) { c.Privileged = true; }, ""},
    {"HostConfig.PublishAllPorts", [](Project&, C c) { c.PublishAllPorts = true; }, ""},
    {"HostConfig.ReadonlyRootfs", [](Project&, C c) { c.ReadonlyRootfs = true; }, ""},
    {"HostConfig.RestartPolicy.MaximumRetryCount", [](Project&, C c) { c.RestartRetries = 3; }, "",
     [](Project&, C c) { c.RestartPolicy = "on-failure"; }},
    {"HostConfig.RestartPolicy.Name", [](Project&, C c) { c.RestartPolicy = "always"; }, ""},
    {"HostConfig.Runtime", [](Project&, C c) { c.Runtime = "crun"; }, ""},
    {"HostConfig.SecurityOpt", [](Project&, C c) { c.SecurityOpt = {"no-new-privileges"}; }, ""},
    {"HostConfig.ShmSize", [](Project&, C c) { c.ShmSize = 128 << 20; }, ""},
    {"HostConfig.StorageOpt", [](Project&, C c) { c.StorageOpt = {{"size", "1G"}}; }, ""},
    {"HostConfig.Sysctls", [](Project&, C c) { c.Sysctls = {{"net.core.somaxconn", "1024"}}; }, ""},
    {"HostConfig.Tmpfs", [](Project&, C c) { c.Tmpfs = {{"/run", "size=1m"}}; }, ""},
    {"HostConfig.UTSMode", [](Project&, C c) { c.UTSMode = "host"; },
     kLost + "--uts host" + kNoKey + " (a newer compose takes uts: host)"},
    {"HostConfig.Ulimits", [](Project&, C c) { c.Ulimits = {{"nofile", 1024, 2048}}; }, ""},
    {"HostConfig.UsernsMode", [](Project&, C c) { c.UsernsMode = "host"; }, ""},
    {"HostConfig.VolumeDriver", [](Project&, C c) { c.VolumeDriver = "convoy"; },
     kLost + "--volume-driver convoy" + kNoKey},
    {"HostConfig.VolumesFrom", [](Project&, C c) { c.VolumesFrom = {"other:ro"}; }, ""},
    {"NetworkSettings.Networks",
     [](Project& s, C c) {
       // Puts the container on the default bridge as its main network. The swap moves the bridge
       // endpoint to the front, ahead of shop_default, and then joined() adds shop_back at the
       // end. The note lists the two project networks by name, not in this order.
       c.NetworkMode = "default";
       Endpoint& bridge = c.Networks.emplace_back();
       bridge.Name = "bridge";
       std::swap(c.Networks.front(), c.Networks.back());
       joined(s, c, "back");
     },
     kLost + "on the default bridge and on networks shop_back, shop_default, it comes back on "
             "the bridge alone: compose cannot give a service both"},
    {"NetworkSettings.Networks.*.Aliases", [](Project&, C c) { c.Networks[0].Aliases.push_back("x"); },
     ""},
    {"NetworkSettings.Networks.*.DriverOpts",
     [](Project&, C c) { c.Networks[0].DriverOpts = {{"com.example.opt", "1"}}; },
     kLost + "the driver options on network shop_default" + kNoKey +
         " (a newer compose takes driver_opts under its networks)"},
    {"NetworkSettings.Networks.*.GwPriority", [](Project&, C c) { c.Networks[0].GwPriority = 10; },
     kLost + "the gateway priority 10 on network shop_default" + kNoKey +
         " (a newer compose takes gw_priority under its networks)"},
    {"NetworkSettings.Networks.*.IPAMConfig.IPv4Address",
     [](Project&, C c) { c.Networks[0].IPv4Address = "172.18.0.10"; }, ""},
    {"NetworkSettings.Networks.*.IPAMConfig.IPv6Address",
     [](Project&, C c) { c.Networks[0].IPv6Address = "fd00::10"; }, ""},
    {"NetworkSettings.Networks.*.IPAMConfig.LinkLocalIPs",
     [](Project&, C c) { c.Networks[0].LinkLocalIPs = {"169.254.1.1"}; }, ""},
    {"NetworkSettings.Networks.*.Links", [](Project&, C c) { c.Networks[0].Links = {"db:alias"}; },
     ""},
};

TEST(SettingFates, EachWrittenRowChangesTheFileAndEachNotedRowGivesItsNote) {
  for (const SettingFate& row : settingFates()) {
    // Rows with any other fate are passed over, since they promise neither a key nor a note.
    if (row.fate != Fate::written && row.fate != Fate::noted) continue;
    SCOPED_TRACE(row.path);
    const auto* found = std::find_if(std::begin(kFateCases), std::end(kFateCases),
                                     [&](const FateCase& c) { return c.path == row.path; });
    // Stops the test here, as `found` is read from the next line on and would point past the end
    // of the table.
    ASSERT_NE(found, std::end(kFateCases)) << "no case for the row " << row.path;
    // Ties the case to its row: a written row must have no note and a noted row must have one. A
    // row that changes its fate without its case fails at this point.
    ASSERT_EQ(found->note.empty(), row.fate == Fate::written);
    Project plain;
    // The base goes onto both projects, so the change is the one thing that sets them apart. Each
    // project gets its own "web", and both have the same ID since each is the first container.
    found->base(plain, plain.add("web"));
    Project changed;
    ContainerDetails& web = changed.add("web");
    found->base(changed, web);
    found->change(changed, web);
    Result<RecreatedFile> before = recreateCompose("shop", plain.details);
    Result<RecreatedFile> after = recreateCompose("shop", changed.details);
    ASSERT_TRUE(before.ok() && after.ok());
    // The base itself must cause no note, or the comparison below could be met by something other
    // than the change.
    EXPECT_EQ(before.value().notes, std::vector<std::string>{});
    // A written setting has to alter the text and give no note. For a noted one the note has to be
    // the only one, and the text is not looked at.
    if (row.fate == Fate::written) {
      EXPECT_NE(after.value().text, before.value().text);
      EXPECT_EQ(after.value().notes, std::vector<std::string>{});
    } else {
      EXPECT_EQ(after.value().notes, std::vector<std::string>{found->note});
    }
  }
}

// docker-compose 1.x names containers after the project without its leading "-" and "_": those
// are still its own names, and need no container_name.
TEST(ProjectNames, ComposeStripsLeadingDashesAndUnderscores) {
  for (const std::string project : {"-shop", "_shop", "-_shop"}) {
    SCOPED_TRACE(project);
    Project stack;
    stack.add("web");
    stack.add("db");
    // add() labels everything for "shop", so the project label is put right here. The containers
    // keep their names shop_web_1 and shop_db_1, which is what compose gives a project called
    // -shop, while the network's name below keeps the leading characters.
    for (ContainerDetails& c : stack.details.Containers)
      c.Labels[std::string(compose_label::kProject)] = project;
    stack.details.Networks[0].Labels[std::string(compose_label::kProject)] = project;
    stack.details.Networks[0].Name = project + "_default";
    Result<std::string> text = recreateComposeText(project, stack.details);
    ASSERT_TRUE(text.ok()) << text.error().message;
    EXPECT_EQ(text.value(),
              "services:\n  db:\n    image: shop/app:1\n  web:\n    image: shop/app:1\n");
  }
}

class RecreateFileOutput : public test_support::TempDirTest {};

TEST_F(RecreateFileOutput, WritesTheTextWholeAndWordsAFailureAsTheExportDoes) {
  Project stack;
  stack.add("web");
  const std::filesystem::path file = dir_ / "out.yml";
  // Leaves 5000 bytes in the file, far more than the new text has. If the export wrote over the
  // start without cutting the file down, the rest of these would show in the comparison.
  std::ofstream(file, std::ios::binary) << std::string(5000, 'x');
  const Status written = exportRecreatedProject("shop", stack.details, OutputTarget{file.string()});
  ASSERT_TRUE(written.ok()) << written.error().message;
  EXPECT_EQ(test_support::readFile(file), kWebOnly);

  // The directory does not exist, so the file cannot be opened. The export must report that and
  // must not create the directory, which the last expectation checks.
  const std::filesystem::path missing = dir_ / "missing" / "out.yml";
  const Status failed =
      exportRecreatedProject("shop", stack.details, OutputTarget{missing.string()});
  ASSERT_FALSE(failed.ok());
  // Checks the start of the message only, since what follows the last colon is the system's own
  // wording for the error.
  EXPECT_THAT(failed.error().message,
              testing::StartsWith("error writing to file " + missing.string() + ": open " +
                                  missing.string() + ": "));
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

// Runs `docker-compose -f FILE -p shop config -q`, when docker-compose is on PATH.
class ComposeCheck : public test_support::TempDirTest {
 protected:
  // The base class goes first, as check() needs the directory that it sets up. A skip here also
  // keeps the test's body from running, so a machine without docker-compose reports a skip and not
  // a failure.
  void SetUp() override {
    TempDirTest::SetUp();
    if (std::system("docker-compose version >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "docker-compose is not on PATH";
    }
  }

  // docker-compose's exit status for `text`, with what it said in `said`.
  int check(const std::string& text, std::string& said) {
    const std::filesystem::path file = dir_ / "compose.yml";
    const std::filesystem::path output = dir_ / "said.txt";
    // The stream is a temporary and is closed at the end of this statement, so the whole text is
    // on disk before the command starts.
    std::ofstream(file, std::ios::binary) << text;
    // The output is sent to the file first and the error stream is then joined to it, in that
    // order, so that both end up in said.txt. The quotes keep spaces in the paths from splitting
    // the command.
    const std::string command = "docker-compose -f '" + file.string() + "' -p shop config -q >'" +
                                output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    said = test_support::readFile(output);
    return status;
  }
};

// Wants silence as well as success. Compose accepts a file with an undoubled dollar but warns
// about the variable that is not set, and that warning would show up in `said`.
TEST_F(ComposeCheck, DockerComposeAcceptsTheFileOfARichProject) {
  const std::string text = richProject().yaml();
  std::string said;
  EXPECT_EQ(check(text, said), 0) << said << "\n" << text;
  EXPECT_EQ(said, "");
}

// The compose specification's current schema, as dclint checks it with its style rules off.
class SchemaCheck : public test_support::TempDirTest {};

TEST_F(SchemaCheck, TheComposeSchemaAcceptsTheFileOfARichStack) {
  // The path comes from the build as a macro. If nothing is there the test is skipped, with the
  // command that would install it.
  const std::string dclint = RECOMPOSE_DCLINT;
  if (!std::filesystem::exists(dclint)) {
    GTEST_SKIP() << dclint << " is not installed: run scripts/install-deps --preset linux";
  }
  const std::filesystem::path file = dir_ / "compose.yml";
  const std::filesystem::path config = dir_ / "dclint.json";
  const std::filesystem::path output = dir_ / "said.txt";
  std::ofstream(file, std::ios::binary) << richProject().yaml();
  std::string rules;
  // Turns these rules off by giving each the level 0, with a comma before every entry but the
  // first: "a":0,"b":0. They judge style, such as the order of keys or the quoting of ports, which
  // the file settles in its own way, and would hide whether the schema accepts it.
  for (const char* rule :
       {"no-build-and-image", "no-duplicate-container-names", "no-duplicate-exported-ports",
        "no-quotes-in-volumes", "no-unbound-port-interfaces", "no-version-field",
        "require-project-name-field", "require-quotes-in-ports", "service-container-name-regex",
        "service-dependencies-alphabetical-order", "service-image-require-explicit-tag",
        "service-keys-order", "service-ports-alphabetical-order", "services-alphabetical-order",
        "top-level-properties-order"}) {
    rules += std::string(rules.empty() ? "" : ",") + "\"" + rule + "\":0";
  }
  std::ofstream(config, std::ios::binary) << "{\"rules\":{" << rules << "}}";
  const std::string command = "'" + dclint + "' --color false --config '" + config.string() +
                              "' '" + file.string() + "' >'" + output.string() + "' 2>&1";
  // The exit status decides, and dclint's output is read and shown only when it is not zero.
  EXPECT_EQ(std::system(command.c_str()), 0) << test_support::readFile(output);
}

}  // namespace
}  // namespace recompose
