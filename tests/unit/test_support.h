// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the C++ unit tests share: a fresh temporary directory for each test, whole-file reads, and
// readable names for the cases of parameterised tables.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace recompose::test_support {

// A directory of its own for each test, `dir_`, made empty before the test and removed after it.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("recompose-") + test->test_suite_name() + "." + test->name() +
                       "-" + std::to_string(std::random_device()());
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path dir_;
};

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The name of case `index` of a table in the test's output: its number, then the start of
// `text` with every byte but ASCII letters and digits written as "_".
inline std::string caseName(std::size_t index, std::string_view text) {
  constexpr std::size_t kLongest = 40;
  std::string name = std::to_string(index);
  if (!text.empty()) name += '_';
  for (char c : text.substr(0, kLongest)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += plain ? c : '_';
  }
  return name;
}

inline std::string caseName(std::size_t index, const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts)
    joined += (joined.empty() ? "" : " ") + text;
  return caseName(index, joined);
}

// The name generator of a table whose cases are named by their member `Member`, for
// INSTANTIATE_TEST_SUITE_P: NameBy<&Case::text>().
template <auto Member>
struct NameBy {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return caseName(info.index, info.param.*Member);
  }
};

// The name generator of a table whose parameter itself is the text or list of texts.
struct NameByValue {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return caseName(info.index, info.param);
  }
};

// The compose file of two services in natural order, shop-db-1 with an image alone, shop-web-1
// with two environment entries, an image and a network: what the export and the writer give.
inline constexpr std::string_view kTwoServicesFile =
    "services:\n"
    "  shop-db-1:\n"
    "    image: postgres:16\n"
    "  shop-web-1:\n"
    "    environment:\n"
    "    - APP_ENV=production\n"
    "    - PORT=8080\n"
    "    image: nginx:1.25\n"
    "    networks:\n"
    "    - shop_default\n";

// The record of `records` whose Name is `name`; a failure of the test where none is.
template <typename Record>
const Record& named(const std::vector<Record>& records, const std::string& name) {
  for (const Record& record : records) {
    if (record.Name == name) return record;
  }
  static const Record none;
  ADD_FAILURE() << "no record named " << name;
  return none;
}

}  // namespace recompose::test_support
