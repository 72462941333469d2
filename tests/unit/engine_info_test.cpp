// SPDX-License-Identifier: Apache-2.0
// Recreate mode's one question to the engine: what real clients answer, and what stands where
// there is no answer.

#include "inventory/engine_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scripted_runner.h"
#include "test_support.h"

namespace recompose {
namespace {

using test_support::exits;
using test_support::fails;
using test_support::ScriptedRunner;
using test_support::succeeds;
using ::testing::ElementsAre;

// What the clients printed (tests/data/capture-engine.sh, capture-podman.sh, swarm/capture.sh).
std::string captured(const std::string& name) {
  // This is an expectation and not an assertion because ASSERT_* can stand only in a function that
  // returns void. A failure is recorded against the running test, and the empty text still goes on
  // to the caller.
  std::string text = test_support::readFile(std::filesystem::path(RECOMPOSE_TEST_DATA) / name);
  EXPECT_FALSE(text.empty()) << name << " is missing";
  return text;
}

TEST(EngineInfo, ReadsWhatRealEnginesAnswered) {
  const struct {
    std::string file;
    EngineInfo expected;
  } cases[] = {
      {"engine-info.json", {false, "json-file", {}, ""}},
      {"swarm/manager-info.json", {true, "json-file", {}, ""}},
      {"engine-pools-info.json",
       {false, "json-file", {{"172.30.0.0/16", 24}, {"fd00:30::/48", 64}}, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Result<EngineInfo> info = decodeEngineInfo(captured(c.file));
    // value() may be read only after this check; a failed ASSERT leaves the test, so the rows
    // after it do not run.
    ASSERT_TRUE(info.ok()) << info.error().message;
    EXPECT_EQ(info.value(), c.expected);
  }
}

// Captured before the template asked for it; an engine of 20.10 or later answers "1" or "2".
TEST(EngineInfo, ReadsTheCgroupVersion) {
  // Adjacent raw literals join into one JSON text. The null for DefaultAddressPools matters too:
  // it has to pass as no pools, or the answer would be refused before the version is looked at.
  Result<EngineInfo> info =
      decodeEngineInfo(R"({"Swarm":{"ControlAvailable":false},"LoggingDriver":"json-file",)"
                       R"("DefaultAddressPools":null,"CgroupVersion":"2"})");
  ASSERT_TRUE(info.ok()) << info.error().message;
  EXPECT_EQ(info.value().CgroupVersion, "2");
}

// The rows fail at successive depths: not JSON, JSON but no object, then a key of the wrong type.
// Rows for a key leave the other keys out, so an absent key is no error while a mistyped one is.
// The string of "{}\0" needs its length of 3, since a literal alone would end at the NUL; with it,
// a stray byte after a complete object is refused. Array elements are named from zero, as in
// DefaultAddressPools[0].Size.
TEST(EngineInfo, AnAnswerOfTheWrongShapeIsAnError) {
  const struct {
    std::string output;
    std::string error;
  } cases[] = {
      {"", "docker info: output is not JSON"},
      {"<no value>\n", "docker info: output is not JSON"},
      {std::string("{}\0", 3), "docker info: output is not JSON"},
      {"\"json-file\"\n", "docker info: output is not an object"},
      {R"({"Swarm":{"ControlAvailable":"true"}})",
       "docker info: Swarm.ControlAvailable is not a boolean"},
      {R"({"LoggingDriver":["json-file"]})", "docker info: LoggingDriver is not a string"},
      {R"({"DefaultAddressPools":{"Base":"10.0.0.0/8"}})",
       "docker info: DefaultAddressPools is not an array"},
      {R"({"DefaultAddressPools":[{"Base":"10.0.0.0/8","Size":"24"}]})",
       "docker info: DefaultAddressPools[0].Size is not a number"},
      {R"({"CgroupVersion":2})", "docker info: CgroupVersion is not a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    Result<EngineInfo> info = decodeEngineInfo(c.output);
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.error().message, c.error);
  }
}

// One child with one template; a client that fails it is asked in podman's own form, and one
// that fails both (no engine) leaves every default unknown.
TEST(EngineInfo, IsOneQuestionAndPodmansFormOnlyWhereItFails) {
  // The keys are literal text and only the values come from the client, which is why the decoder
  // sees the same object shape each time. The comparison below is exact, so a change to the
  // template in the code under test has to be made here too.
  const std::string kTemplate =
      R"({"Swarm":{"ControlAvailable":{{json .Swarm.ControlAvailable}}},)"
      R"("LoggingDriver":{{json .LoggingDriver}},"DefaultAddressPools":{{json .DefaultAddressPools}},)"
      R"("CgroupVersion":{{json .CgroupVersion}},)"
      R"("Plugins":{"Log":{{json .Plugins.Log}}}})";
  const test_support::Call kQuestion{"docker", "info", "--format", kTemplate};
  const test_support::Call kPodmanQuestion{"docker", "info", "--format",
                                           "{{json .Host.LogDriver}}"};
  // The first answer succeeds, so the list of calls must hold this one question; a needless second
  // child would fail ElementsAre.
  ScriptedRunner engine({succeeds(captured("engine-info.json"))});
  Result<EngineInfo> info = askEngineInfo(engine.runner());
  ASSERT_TRUE(info.ok()) << info.error().message;
  EXPECT_EQ(info.value().DefaultLogDriver, "json-file");
  EXPECT_FALSE(info.value().Podman);
  EXPECT_THAT(engine.calls(), ElementsAre(kQuestion));

  // Replies are used up in order: the first question exits with 125, the second succeeds. The
  // second reply is a bare JSON string, which decodeEngineInfo refuses as not an object, so this
  // answer needs its own reading.
  ScriptedRunner podman({exits(125, captured("podman-info.txt")), succeeds("\"k8s-file\"\n")});
  info = askEngineInfo(podman.runner());
  ASSERT_TRUE(info.ok()) << info.error().message;
  // Fields not named here keep their defaults, so the pools and the cgroup version stay unknown
  // after the second form. The outer parentheses keep the commas in the braces from splitting the
  // macro's arguments.
  EXPECT_EQ(info.value(),
            (EngineInfo{.DefaultLogDriver = "k8s-file", .Podman = true, .PodmanClient = true}));
  EXPECT_THAT(podman.calls(), ElementsAre(kQuestion, kPodmanQuestion));

  // Two failed questions are still an ok result with an empty record, unlike an answer of the
  // wrong shape, which is an error. The count of 2 shows that nothing is asked a third time.
  ScriptedRunner none({exits(125), exits(125)});
  info = askEngineInfo(none.runner());
  ASSERT_TRUE(info.ok()) << info.error().message;
  EXPECT_EQ(info.value(), EngineInfo{});
  EXPECT_EQ(none.calls().size(), 2u);
}

}  // namespace
}  // namespace recompose
