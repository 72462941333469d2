// SPDX-License-Identifier: Apache-2.0
// Containers exported by name: the file's services and network forms, and the inspection that
// tells the names docker knows from those it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "inventory/container_inspection.h"
#include "inventory/labels.h"
#include "inventory/listing.h"
#include "recreate/recreate_file.h"
#include "scripted_runner.h"
#include "test_support.h"

namespace recompose {
namespace {

// Containers as `docker run` leaves them: everything from their image, on the default bridge.
class Host {
 public:
  Host() {
    ImageDetails& image = details.Images.emplace_back();
    image.Id = "sha256:" + std::string(64, 'e');
    image.Cmd = std::vector<std::string>{"sleep", "3600"};
    details.Engine.DefaultLogDriver = "json-file";
    details.Containers.reserve(16);  // cases keep references to the containers they add
  }

  ContainerDetails& run(const std::string& name) {
    ContainerDetails& c = details.Containers.emplace_back();
    c.Id =
        std::string(1, static_cast<char>('a' + details.Containers.size())) + std::string(63, '0');
    c.Name = name;
    c.Image = details.Images.front().Id;
    c.ConfigImage = "app:1";
    c.Hostname = c.Id.substr(0, 12);
    c.Cmd = details.Images.front().Cmd;
    c.LogType = "json-file";
    c.NetworkMode = "default";
    c.RestartPolicy = "no";
    c.IpcMode = "private";
    Endpoint bridge;
    bridge.Name = "bridge";
    bridge.NetworkID = "net-bridge";
    c.Networks = {bridge};
    return c;
  }

  // A user network that a container joins, as `docker network create NAME` makes it.
  Endpoint& join(ContainerDetails& c, const std::string& network) {
    if (std::none_of(details.Networks.begin(), details.Networks.end(),
                     [&](const NetworkDetails& n) { return n.Name == network; })) {
      NetworkDetails& n = details.Networks.emplace_back();
      n.Name = network;
      n.Id = "net-" + network;
      n.Driver = "bridge";
    }
    if (c.Networks.size() == 1 && c.Networks[0].Name == "bridge") {
      c.Networks.clear();
      c.NetworkMode = network;
    }
    Endpoint& e = c.Networks.emplace_back();
    e.Name = network;
    e.NetworkID = "net-" + network;
    e.Aliases = {c.Id.substr(0, 12)};
    return e;
  }

  std::string yaml() const {
    Result<RecreatedFile> file = containersCompose(details);
    EXPECT_TRUE(file.ok()) << file.error().message;
    return file.ok() ? file.value().text : std::string();
  }

  ProjectDetails details;
};

struct FileCase {
  const char* what;
  std::function<void(Host&)> build;
  std::string expected;
};

void PrintTo(const FileCase& c, std::ostream* out) {
  *out << c.what;
}

class ContainersFile : public testing::TestWithParam<FileCase> {};

TEST_P(ContainersFile, WritesEachContainerAsItsOwnService) {
  Host host;
  GetParam().build(host);
  EXPECT_EQ(host.yaml(), GetParam().expected);
}

const std::string kBridge = "    network_mode: bridge\n";

const FileCase kFileCases[] = {
    {"the default bridge, and container_name always", [](Host& h) { h.run("web"); },
     "services:\n  web:\n    container_name: web\n    image: app:1\n" + kBridge},
    {"a project's container: keyed by its name, its compose labels and replicas left aside",
     [](Host& h) {
       for (const char* name : {"shop_web_1", "shop_web_2"}) {
         ContainerDetails& c = h.run(name);
         c.Labels = {{std::string(compose_label::kProject), "shop"},
                     {std::string(compose_label::kService), "web"},
                     {std::string(compose_label::kContainerNumber), std::string(name).substr(9)},
                     {std::string(compose_label::kOneoff), "True"},
                     {std::string(compose_label::kDependsOn), "db:service_started:false"},
                     {"org.example.kept", "1"}};
       }
       h.run("db");
     },
     "services:\n  db:\n    container_name: db\n    image: app:1\n" + kBridge +
         "  shop_web_1:\n    container_name: shop_web_1\n    image: app:1\n    labels:\n"
         "      org.example.kept: \"1\"\n" +
         kBridge +
         "  shop_web_2:\n    container_name: shop_web_2\n    image: app:1\n    labels:\n"
         "      org.example.kept: \"1\"\n" +
         kBridge},
    {"a user network and a named volume: external, under their names, with alias and address",
     [](Host& h) {
       ContainerDetails& api = h.run("api");
       Endpoint& e = h.join(api, "shop_default");
       e.Aliases.push_back("api");
       e.Aliases.push_back("backend");
       e.IPv4Address = "10.1.0.10";
       // A compose project's network and volume are not this file's either.
       h.details.Networks.back().Labels = {{std::string(compose_label::kProject), ""},
                                           {std::string(compose_label::kNetwork), "default"}};
       api.Binds = {"data:/var/lib/data"};
       h.details.Volumes.push_back({"data", "local", "local", {}, {}});
     },
     "networks:\n  shop_default:\n    external: true\n    name: shop_default\nservices:\n"
     "  api:\n    container_name: api\n    image: app:1\n    networks:\n      shop_default:\n"
     "        aliases:\n        - backend\n        ipv4_address: 10.1.0.10\n    volumes:\n"
     "    - data:/var/lib/data\nvolumes:\n  data:\n    external: true\n    name: data\n"},
    {"host and none as they are",
     [](Host& h) {
       h.run("a").NetworkMode = "host";
       h.run("b").NetworkMode = "none";
     },
     "services:\n  a:\n    container_name: a\n    image: app:1\n    network_mode: host\n"
     "  b:\n    container_name: b\n    image: app:1\n    network_mode: none\n"},
    {"another's namespaces: service: where it is named, else container: and its name",
     [](Host& h) {
       ContainerDetails& db = h.run("db");
       db.IpcMode = "shareable";
       ContainerDetails& side = h.run("side");
       side.NetworkMode = "container:" + db.Id;
       side.PidMode = "container:" + db.Id.substr(0, 12);
       side.IpcMode = "container:db";
       side.Networks.clear();
       ContainerDetails& far = h.run("far");
       far.NetworkMode = "container:outside";
       far.PidMode = "container:outside";
       far.Networks.clear();
     },
     "services:\n  db:\n    container_name: db\n    image: app:1\n    ipc: shareable\n" + kBridge +
         "  far:\n    container_name: far\n    image: app:1\n"
         "    network_mode: container:outside\n    pid: container:outside\n"
         "  side:\n    container_name: side\n    image: app:1\n    ipc: service:db\n"
         "    network_mode: service:db\n    pid: service:db\n"},
    {"legacy links: external_links, which adds no alias, and depends_on for those named",
     [](Host& h) {
       h.run("db");
       h.run("web").Links = {"/db:/web/database", "/db:/web/db", "/outside:/web/out"};
     },
     "services:\n  db:\n    container_name: db\n    image: app:1\n" + kBridge +
         "  web:\n    container_name: web\n    depends_on:\n    - db\n    external_links:\n"
         "    - db:database\n    - db\n    - outside:out\n    image: app:1\n" +
         kBridge},
    {"links on a user network alike",
     [](Host& h) {
       ContainerDetails& db = h.run("db");
       h.join(db, "net");
       ContainerDetails& web = h.run("web");
       h.join(web, "net").Links = {"db:database"};
     },
     "networks:\n  net:\n    external: true\n    name: net\nservices:\n  db:\n"
     "    container_name: db\n    image: app:1\n    networks:\n    - net\n  web:\n"
     "    container_name: web\n    depends_on:\n    - db\n    external_links:\n"
     "    - db:database\n    image: app:1\n    networks:\n    - net\n"},
    {"volumes_from: the service where it is named, its mode kept",
     [](Host& h) {
       h.run("store");
       h.run("reader").VolumesFrom = {"store:ro", "outside"};
     },
     "services:\n  reader:\n    container_name: reader\n    image: app:1\n" + kBridge +
         "    volumes_from:\n    - store:ro\n    - container:outside\n"
         "  store:\n    container_name: store\n    image: app:1\n" +
         kBridge},
    {"tmpfs in path order, the long form's with a mode among them, as they come back",
     [](Host& h) {
       ContainerDetails& c = h.run("web");
       c.Tmpfs = {{"/run/app", "size=1m"}, {"/a", ""}};
       MountRequest scratch;
       scratch.Type = "tmpfs";
       scratch.Target = "/scratch";
       scratch.TmpfsMode = 01770;
       MountRequest early = scratch;
       early.Target = "/a/b";
       c.Mounts = {scratch, early};
     },
     "services:\n  web:\n    container_name: web\n    image: app:1\n" + kBridge +
         "    tmpfs:\n    - /a\n    - /a/b:mode=1770\n    - /run/app:size=1m\n"
         "    - /scratch:mode=1770\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ContainersFile, testing::ValuesIn(kFileCases),
                         test_support::NameBy<&FileCase::what>());

// The inspection's answers, as the client prints them: only the containers it found.
std::string containerJson(const std::string& id, const std::string& name,
                          const std::string& extra = "") {
  return R"({"Id":")" + id + R"(","Name":"/)" + name + R"(","Image":"sha256:1","Config":{},)" +
         R"("HostConfig":{)" + extra + "}}";
}

const std::string kWebId = "a1" + std::string(62, '0');
const std::string kDbId = "b2" + std::string(62, '0');
const std::string kOutsideId = "c3" + std::string(62, '0');

using test_support::Call;
using test_support::ScriptedRunner;

Call inspectCall(std::vector<std::string> names) {
  Call call{"docker", "inspect", "--type", "container", "--"};
  call.insert(call.end(), names.begin(), names.end());
  return call;
}

TEST(NamedContainers, MatchesEachNameToWhatTheClientAnswered) {
  const std::string answer = "[" + containerJson(kWebId, "web") + "," + containerJson(kDbId, "db") +
                             "," + containerJson(kWebId, "web") + "]";
  // The listing that says which containers share an unknown name that could be a start of an ID.
  const std::string listed = "a1" + std::string(10, '0') + " web img\n" + "b2" +
                             std::string(10, '0') + " db img\n" + "a2" + std::string(10, '0') +
                             " one img\n";
  ScriptedRunner client({{childExited(1), answer}, {Status{}, listed}});
  // Unknown names fail the client; identical names are asked once, a container named twice
  // counts once.
  Result<NamedContainers> named =
      inspectNamedContainers(client.runner(), {"/web", "nosuch", "b2", "web", "nosuch", "a"}, {});
  ASSERT_TRUE(named.ok()) << named.error().message;
  EXPECT_EQ(named.value().unknown, (std::vector<std::string>{"nosuch", "a"}));
  EXPECT_EQ(named.value().sharing, (std::vector<std::vector<std::string>>{{}, {"web", "one"}}));
  EXPECT_TRUE(named.value().containers.empty());
  EXPECT_EQ(
      client.calls(),
      (std::vector<Call>{inspectCall({"/web", "nosuch", "b2", "web", "a"}),
                         Call{"docker", "ps", "-a", "--format", std::string(kListingTemplate)}}));
}

// A name that answered is never the one missing: a start of an ID that another container shares
// fails where the container's own name does not, and a shorter start before a longer one.
TEST(NamedContainers, TakesAFailedPrefixForTheMissingName) {
  const std::string web = containerJson(kWebId, "web");
  const std::string db = containerJson(kDbId, "db");
  struct Case {
    std::vector<std::string> names;
    std::string answer;
    std::vector<std::string> unknown;
  };
  const std::vector<Case> cases{
      {{"a", "web"}, "[" + web + "]", {"a"}},
      {{"web", "a"}, "[" + web + "]", {"a"}},
      {{"a1", "a", "db"}, "[" + web + "," + db + "]", {"a"}},
      {{"a", "a1", "b"}, "[" + web + "]", {"a", "b"}},
      {{"nosuch", kWebId, "a1"}, "[" + web + "]", {"nosuch", "a1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names[0] + " " + c.names[1]);
    ScriptedRunner client({{childExited(1), c.answer}, {Status{}, ""}});
    Result<NamedContainers> named = inspectNamedContainers(client.runner(), c.names, {});
    ASSERT_TRUE(named.ok()) << named.error().message;
    EXPECT_EQ(named.value().unknown, c.unknown);
  }
}

// podman's own client prints what it found and fails with 125 for a name it does not know; with
// nothing printed, 125 is the client's own failure.
TEST(NamedContainers, PodmansClientFailsAnUnknownNameWith125) {
  ScriptedRunner client({{childExited(125), "[" + containerJson(kDbId, "db") + "]"}});
  Result<NamedContainers> named = inspectNamedContainers(client.runner(), {"db", "nosuch"}, {});
  ASSERT_TRUE(named.ok()) << named.error().message;
  EXPECT_EQ(named.value().unknown, (std::vector<std::string>{"nosuch"}));

  ScriptedRunner failing({{childExited(125), "\n"}});
  named = inspectNamedContainers(failing.runner(), {"db", "nosuch"}, {});
  ASSERT_FALSE(named.ok());
  EXPECT_EQ(named.error().message, "docker inspect: exit status 125");
}

TEST(NamedContainers, KeepsEachContainerOnceInTheOrderFirstNamed) {
  const std::string answer = "[" + containerJson(kDbId, "db") + "," + containerJson(kWebId, "web") +
                             "," + containerJson(kDbId, "db") + "]";
  ScriptedRunner client({{Status{}, answer}});
  Result<NamedContainers> named = inspectNamedContainers(client.runner(), {"db", "a1", kDbId}, {});
  ASSERT_TRUE(named.ok()) << named.error().message;
  EXPECT_TRUE(named.value().unknown.empty());
  ASSERT_EQ(named.value().containers.size(), 2u);
  EXPECT_EQ(named.value().containers[0].Name, "db");
  EXPECT_EQ(named.value().containers[1].Name, "web");
}

TEST(NamedContainers, GivesAnOutsideContainerNamedByItsIdItsName) {
  const std::string side =
      containerJson(kWebId, "side",
                    R"("NetworkMode":"container:)" + kOutsideId + R"(","IpcMode":"container:)" +
                        kDbId + R"(","VolumesFrom":[")" + kOutsideId + R"(:ro","gone"])");
  ScriptedRunner plain({{Status{}, "[" + side + "," + containerJson(kDbId, "db") + "]"},
                        {Status{}, "[" + containerJson(kOutsideId, "outside") + "]"}});
  Result<NamedContainers> named = inspectNamedContainers(plain.runner(), {"side", "db"}, {});
  ASSERT_TRUE(named.ok()) << named.error().message;
  const ContainerDetails& c = named.value().containers.at(0);
  EXPECT_EQ(c.NetworkMode, "container:outside");
  EXPECT_EQ(c.IpcMode, "container:" + kDbId);  // named: the file finds it by its ID
  EXPECT_EQ(c.VolumesFrom, (std::vector<std::string>{"outside:ro", "gone"}));
  EXPECT_EQ(plain.calls().at(1), inspectCall({kOutsideId}));
}

TEST(NamedContainers, FailsWhereTheAnswerIsNoneOfTheNamesOrNoJson) {
  struct Case {
    ScriptedRunner::Step step;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {{childExited(1), ""}, "docker inspect: exit status 1"},
           {{Error{"signal: killed"}, "[]"}, "docker inspect: signal: killed"},
           {{childExited(1), "[{"}, "docker inspect: exit status 1"},
           {{Status{}, "[" + containerJson(kDbId, "db") + "]"},
            "docker inspect: container 1 of the answer is not web, as asked"},
           {{childExited(1), "[" + containerJson(kDbId, "db") + "]"},
            "docker inspect: container 1 of the answer is none of the names asked for"},
       }) {
    ScriptedRunner client({c.step});
    Result<NamedContainers> named = inspectNamedContainers(client.runner(), {"web"}, {});
    ASSERT_FALSE(named.ok()) << c.message;
    EXPECT_EQ(named.error().message, c.message);
  }
}

}  // namespace
}  // namespace recompose
