// SPDX-License-Identifier: Apache-2.0
#include "export/compose_export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "test_support.h"

namespace recompose {
namespace {

namespace fs = std::filesystem;

Container container(std::string name, std::string image, const std::vector<std::string>& env = {},
                    std::vector<std::string> networks = {}) {
  return Container{"id-" + name, std::move(name), std::move(image),
                   {},           TextList(env),   std::move(networks)};
}

using test_support::readFile;

class ComposeExportTest : public test_support::TempDirTest {
 protected:
  // Exports `records` as stack "shop" into out.yml and returns the file's bytes.
  std::string exportToFile(const std::vector<Container>& records) {
    std::vector<const Container*> stack;
    for (const Container& record : records)
      stack.push_back(&record);
    Status status = exportStackToComposeFile("shop", stack, path().string());
    EXPECT_TRUE(status.ok()) << status.error().message;
    return readFile(path());
  }

  fs::path path() const { return dir_ / "out.yml"; }
};

TEST_F(ComposeExportTest, WritesServicesInNaturalOrderWithOnlyTheirNonEmptyKeys) {
  std::vector<Container> records = {
      container("shop-web-1", "nginx:1.25", {"APP_ENV=production", "PORT=8080"}, {"shop_default"}),
      container("shop-db-1", "postgres:16"),
  };
  EXPECT_EQ(exportToFile(records), test_support::kTwoServicesFile);
}

TEST_F(ComposeExportTest, LaterContainerWithTheSameNameReplacesTheServiceWhole) {
  std::vector<Container> records = {
      container("web", "nginx:1", {"A=1"}, {"front", "back"}),
      container("web", "nginx:2"),
  };
  EXPECT_EQ(exportToFile(records), "services:\n  web:\n    image: nginx:2\n");
}

TEST_F(ComposeExportTest, KeepsTextsAndRepeatsAsTheyAre) {
  std::vector<Container> records = {container("web", "", {"A=1", "A=2", "A=1"}, {"net", "net"})};
  EXPECT_EQ(exportToFile(records),
            "services:\n  web:\n    environment:\n    - A=1\n    - A=2\n    - A=1\n"
            "    image: \"\"\n    networks:\n    - net\n    - net\n");
}

TEST_F(ComposeExportTest, EmptyStackIsAnEmptyServicesMapping) {
  EXPECT_EQ(exportToFile({}), "services: {}\n");
}

TEST_F(ComposeExportTest, ReplacesALongerExistingFileWhole) {
  std::ofstream(path(), std::ios::binary) << std::string(10000, 'x');
  EXPECT_EQ(exportToFile({container("web", "nginx")}), "services:\n  web:\n    image: nginx\n");
}

TEST_F(ComposeExportTest, MissingDirectoryIsAnOpenErrorAndCreatesNothing) {
  fs::path target = dir_ / "missing" / "out.yml";
  std::vector<Container> records = {container("web", "nginx")};
  std::vector<const Container*> stack = {&records[0]};
  Status status = exportStackToComposeFile("shop", stack, target.string());
  ASSERT_FALSE(status.ok());
  // The reason after the prefix is the system's own text.
  EXPECT_THAT(status.error().message,
              testing::StartsWith("error writing to file " + target.string() + ": open " +
                                  target.string() + ": "));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace recompose
