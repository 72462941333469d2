// SPDX-License-Identifier: Apache-2.0
// The captured host's folder names and restore script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/layout.h"
#include "capture/restore_script.h"

namespace recompose {
namespace {

TEST(AssignFolders, NoTwoThingsShareAFolderCaseAside) {
  struct Case {
    std::vector<std::string> names;
    bool loose;
    std::vector<std::string> folders;
  };
  for (const Case& c : std::vector<Case>{
           {{"shop", "web"}, true, {"shop", "web", "loose"}},
           {{"loose", "loose-2"}, true, {"loose", "loose-2", "loose-3"}},
           {{"Loose"}, true, {"Loose", "loose-2"}},
           {{"Web", "WEB", "web"}, false, {"Web", "WEB-2", "web-3"}},
           // A name made safe never takes a name that is one already.
           {{"a b", "a_b"}, false, {"a_b-2", "a_b"}},
           {{".", "..", ".hidden", "", "x/../y", "end."},
            false,
            {"_", "__", "_hidden", "_-2", "x_.._y", "end_"}},
           {{"restore.sh", ".recompose-files"}, false, {"restore.sh-2", "_recompose-files"}},
           // Names that Windows keeps for its devices, whatever the case or extension.
           {{"con", "NUL.txt", "com1", "lpt9", "com", "console"},
            false,
            {"_con", "_NUL.txt", "_com1", "_lpt9", "com", "console"}},
           {{"caf\xc3\xa9"}, false, {"caf__"}},
       }) {
    EXPECT_EQ(assignFolders(c.names, c.loose), c.folders) << ::testing::PrintToString(c.names);
  }
}

TEST(ShellWord, QuotesOnlyWhatTheShellWouldRead) {
  struct Case {
    std::string text, word;
  };
  for (const Case& c : std::vector<Case>{
           {"shop_back", "shop_back"},
           {"com.docker.network.bridge.name=br0", "com.docker.network.bridge.name=br0"},
           {"10.0.0.0/24", "10.0.0.0/24"},
           {"", "''"},
           {"a b", "'a b'"},
           {"it's", "'it'\\''s'"},
           {"$HOME", "'$HOME'"},
           {"a\nb", "'a\nb'"},
       }) {
    EXPECT_EQ(shellWord(c.text), c.word) << c.text;
  }
}

TEST(RestoreScript, CreatesNetworksAndVolumesWithEverySetting) {
  RestorePlan plan;
  NetworkDetails network;
  network.Name = "pinned net";
  network.Driver = "bridge";
  network.EnableIPv6 = true;
  network.Internal = true;
  network.Attachable = true;
  network.IpamDriver = "default";
  network.IpamOptions = {{"o", "1"}};
  network.IpamConfig = {{"10.9.0.0/16", "10.9.1.0/24", "10.9.1.254", {{"host1", "10.9.2.5"}}},
                        {"fd00:9::/64", "", "", {}}};
  network.Options = {{"com.docker.network.bridge.name", "br9"}};
  network.Labels = {{"team", "a b"}};
  plan.networks.push_back(network);
  // A block of the engine's default pools is the engine's to pick again.
  NetworkDetails assigned;
  assigned.Name = "plain";
  assigned.Driver = "bridge";
  assigned.IpamConfig = {{"172.18.0.0/16", "", "172.18.0.1", {}}};
  plan.networks.push_back(assigned);
  VolumeDetails volume;
  volume.Name = "data";
  volume.Driver = "local";
  volume.Options = {{"type", "tmpfs"}, {"o", "size=1m"}};
  volume.Labels = {{"k", "v"}};
  plan.volumes.push_back(volume);
  plan.projects.push_back({"web", "web/compose.yml", true, {"web-db-1"}});
  plan.projects.push_back({"idle", "idle/compose.yml", false, {"idle-x-1"}});
  plan.stacks.push_back({"full", "full/stack.yml"});
  plan.volumesWithData.push_back("data (used by web)");
  const std::string script = restoreScript(plan);
  const std::string body = script.substr(script.find("\n# Networks\n"));
  EXPECT_EQ(body,
            "\n# Networks\n"
            "docker network create --driver bridge --internal --attachable --ipv6 --ipam-opt o=1"
            " --subnet 10.9.0.0/16 --ip-range 10.9.1.0/24 --gateway 10.9.1.254"
            " --aux-address host1=10.9.2.5 --subnet fd00:9::/64"
            " --opt com.docker.network.bridge.name=br9 --label 'team=a b' -- 'pinned net'\n"
            "docker network create --driver bridge -- plain\n"
            "\n# Volumes\n"
            "docker volume create --driver local --opt o=size=1m --opt type=tmpfs --label k=v"
            " -- data\n"
            "\n# Compose projects\n"
            "$COMPOSE -p web -f web/compose.yml up -d\n"
            "docker stop web-db-1\n"
            "$COMPOSE -p idle -f idle/compose.yml up --no-start\n"
            "\n# Swarm stacks\n"
            "docker stack deploy -c full/stack.yml full\n"
            "\n# The data of these named volumes is not in this folder:\n"
            "#   data (used by web)\n"
            "# To copy one, VOLUME, run on the old host:\n"
            "#   docker run --rm -v VOLUME:/from -v \"$PWD\":/to busybox tar -C /from -cf "
            "/to/VOLUME.tar .\n"
            "# then, on the new host, after this script and before the data is needed:\n"
            "#   docker run --rm -v VOLUME:/to -v \"$PWD\":/from busybox tar -C /to -xf "
            "/from/VOLUME.tar\n");
  EXPECT_TRUE(script.starts_with("#!/bin/sh\n"));
}

}  // namespace
}  // namespace recompose
