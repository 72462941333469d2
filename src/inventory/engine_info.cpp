// SPDX-License-Identifier: Apache-2.0
#include "inventory/engine_info.h"

#include <string>

#include "json/json_fields.h"

namespace recompose {

namespace {

// Each action prints JSON in every client since docker 20.10: a pool list is `null` where the
// engine was given none, and a field that a client lacks fails the whole template.
constexpr std::string_view kTemplate =
    R"({"Swarm":{"ControlAvailable":{{json .Swarm.ControlAvailable}}},)"
    R"("LoggingDriver":{{json .LoggingDriver}},)"
    R"("DefaultAddressPools":{{json .DefaultAddressPools}},)"
    R"("CgroupVersion":{{json .CgroupVersion}}})";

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
  if (fault.found()) return errorIn(kCommand, fault.text);
  return engine;
}

Result<EngineInfo> askEngineInfo(const CommandRunner& run) {
  std::string out;
  if (!run(kClientProgram, {"info", "--format", std::string(kTemplate)}, out).ok())
    return EngineInfo{};
  return decodeEngineInfo(out);
}

}  // namespace recompose
