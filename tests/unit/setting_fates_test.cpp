// SPDX-License-Identifier: Apache-2.0
// The table of settings' fates against every container inspection that the tests captured from a
// real client: a member with no row would vanish from the file unseen.
#include "recreate/setting_fates.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>

#include "inventory/details_decoding.h"
#include "test_support.h"

namespace recompose {
namespace {

using Json = nlohmann::json;

// The paths under `path` that no row accounts for. Where rows lie below a path, each member there
// needs a row of its own below it: a row above does not cover a member that a newer engine adds.
void walk(const std::string& path, const Json& node, const std::string& parent,
          std::set<std::string>& missing) {
  if (settingFateUnder(path)) {
    if (node.is_object()) {
      for (const auto& [key, value] : node.items())
        walk(path + "." + key, value, path, missing);
    } else if (node.is_array()) {
      for (const Json& item : node)
        walk(path + "[]", item, path, missing);
    }
    return;
  }
  const SettingFate* row = settingFateOf(path);
  if (row == nullptr || (!parent.empty() && settingFateOf(parent) == row)) missing.insert(path);
}

TEST(SettingFates, EveryMemberOfEveryCapturedInspectionHasARow) {
  const std::filesystem::path data(RECOMPOSE_TEST_DATA);
  for (const char* file :
       {"engine-containers.json", "recreate-shop/containers.json", "podman-containers.json",
        "podman-shop/api/containers.json", "podman-shop/podman/containers.json"}) {
    SCOPED_TRACE(file);
    const Json containers = Json::parse(test_support::readFile(data / file));
    ASSERT_TRUE(containers.is_array());
    ASSERT_FALSE(containers.empty());
    std::set<std::string> missing;
    for (const Json& container : containers) {
      for (const auto& [key, value] : container.items())
        walk(key, value, "", missing);
    }
    EXPECT_EQ(missing, std::set<std::string>{});
  }
}

// What the noted rows say of the captured containers, the flags that capture-engine.sh gave them
// and no more: the defaults of docker and podman alike give no note.
TEST(SettingFates, TheCapturesLoseWhatTheirFlagsAskedForAndNoMore) {
  const std::filesystem::path data(RECOMPOSE_TEST_DATA);
  const struct {
    const char* file;
    std::string cgroupVersion;  // as the containers' cgroup namespaces show it
    std::set<std::string> lost;
  } cases[] = {
      {"engine-containers.json",
       "1",
       {"capture_host_1: --uts host did not come back, as docker-compose 1.29.2 has no key for it "
        "(a newer compose takes uts: host)",
        "capture_priv_1: --cgroupns private did not come back, as docker-compose 1.29.2 has no key "
        "for it (a newer compose takes cgroup: private)"}},
      {"recreate-shop/containers.json", "1", {}},
      {"podman-containers.json", "", {}},
      {"podman-shop/api/containers.json", "", {}},
      {"podman-shop/podman/containers.json", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Result<std::vector<ContainerDetails>> containers =
        decodeContainerDetails(test_support::readFile(data / c.file));
    ASSERT_TRUE(containers.ok()) << containers.error().message;
    EngineInfo engine;
    engine.CgroupVersion = c.cgroupVersion;
    std::set<std::string> lost;
    for (const ContainerDetails& container : containers.value()) {
      for (const SettingFate& row : settingFates()) {
        if (row.lost == nullptr) continue;
        if (std::string text = row.lost(container, engine); !text.empty())
          lost.insert(container.Name + ": " + text);
      }
    }
    EXPECT_EQ(lost, c.lost);
  }
}

// A row covers its path, what lies under it, and "*" any one key.
TEST(SettingFates, ARowCoversItsPathAndWhatLiesUnderIt) {
  const struct {
    const char* path;
    const char* row;  // null: none
  } cases[] = {
      {"HostConfig.AutoRemove", "HostConfig.AutoRemove"},
      {"HostConfig.LogConfig.Config.max-size", "HostConfig.LogConfig.Config"},
      {"HostConfig.Mounts[].BindOptions", "HostConfig.Mounts"},
      {"NetworkSettings.Networks.back.Aliases", "NetworkSettings.Networks.*.Aliases"},
      {"NetworkSettings.Networks.back.IPAMConfig.IPv4Address",
       "NetworkSettings.Networks.*.IPAMConfig.IPv4Address"},
      {"NetworkSettings.Networks.back.Unknown", "NetworkSettings.Networks"},
      {"HostConfig.AutoRemoveX", nullptr},
      {"Mounts[].Type", "Mounts"},
      {"Nothing", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const SettingFate* row = settingFateOf(c.path);
    if (c.row == nullptr) {
      EXPECT_EQ(row, nullptr) << row->path;
    } else {
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->path, c.row);
    }
  }
  EXPECT_TRUE(settingFateUnder("NetworkSettings.Networks.back"));
  EXPECT_FALSE(settingFateUnder("NetworkSettings.Networks.back.Aliases"));
  EXPECT_FALSE(settingFateUnder("Mounts"));
}

}  // namespace
}  // namespace recompose
