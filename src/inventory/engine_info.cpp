// SPDX-License-Identifier: Apache-2.0
#include "inventory/engine_info.h"

#include <string>
#include <vector>

#include "json/json_fields.h"

namespace recompose {

namespace {

// Each action prints JSON in every client since docker 20.10: a pool list is `null` where the
// engine was given none, and a field that a client lacks fails the whole template.
constexpr std::string_view kTemplate =
    R"({"Swarm":{"ControlAvailable":{{json .Swarm.ControlAvailable}}},)"
    R"("LoggingDriver":{{json .LoggingDriver}},)"
    R"("DefaultAddressPools":{{json .DefaultAddressPools}},)"
    R"("CgroupVersion":{{json .CgroupVersion}},)"
    R"("Plugins":{"Log":{{json .Plugins.Log}}}})";

// podman's own `info` has none of the fields above: its default log driver is its own answer.
constexpr std::string_view kPodmanTemplate = "{{json .Host.LogDriver}}";

// conmon's log format, which only podman offers.
constexpr std::string_view kPodmanLogDriver = "k8s-file";

}  // namespace

Result<EngineInfo> decodeEngineInfo(std::string_view output) {
  constexpr std::string_view kCommand = "docker info";
  json::Document document;
  if (Status read = json::readOutput(kCommand, output, document); !read.ok()) return read.error();
  if (document.nodes[0].type != json::Node::Type::object)
    return errorIn(kCommand, "output is not an object");
  json::Fault fault;
  const json::Fields info(document, fault);
  EngineInfo engine;
  const json::Fields swarm = info.object("Swarm");
  swarm.boolean("ControlAvailable", engine.SwarmManager);
  info.text("LoggingDriver", engine.DefaultLogDriver);
  info.objects("DefaultAddressPools", [&](const json::Fields& item) {
    AddressPool& pool = engine.DefaultAddressPools.emplace_back();
    item.text("Base", pool.Base);
    item.integer("Size", pool.Size);
  });
  info.text("CgroupVersion", engine.CgroupVersion);
  std::vector<std::string> logDrivers;
  info.object("Plugins").texts("Log", logDrivers);
  for (const std::string& driver : logDrivers) {
    if (driver == kPodmanLogDriver) engine.Podman = true;
  }
  if (fault.found()) return errorIn(kCommand, fault.text);
  return engine;
}

Result<EngineInfo> decodePodmanInfo(std::string_view output) {
  constexpr std::string_view kCommand = "podman info";
  json::Document document;
  if (Status read = json::readOutput(kCommand, output, document); !read.ok()) return read.error();
  if (document.nodes[0].type != json::Node::Type::string)
    return errorIn(kCommand, "Host.LogDriver is not a string");
  EngineInfo engine;
  engine.Podman = true;
  engine.PodmanClient = true;
  engine.DefaultLogDriver = std::string(document.nodes[0].text);
  return engine;
}

Result<EngineInfo> askEngineInfo(const CommandRunner& run) {
  std::string out;
  if (run(kClientProgram, {"info", "--format", std::string(kTemplate)}, out).ok())
    return decodeEngineInfo(out);
  out.clear();
  if (!run(kClientProgram, {"info", "--format", std::string(kPodmanTemplate)}, out).ok())
    return EngineInfo{};
  return decodePodmanInfo(out);
}

}  // namespace recompose
