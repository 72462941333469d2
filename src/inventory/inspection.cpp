#include "inventory/inspection.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

#include "inventory/process.h"

namespace recompose {

namespace {

Error malformed(std::string_view containerID, std::string_view what) {
  std::string message = "inspect ";
  message += containerID;
  message += ": ";
  message += what;
  return Error{std::move(message)};
}

}  // namespace

Result<Inspection> decodeInspection(std::string_view containerID, std::string_view output) {
  nlohmann::json document = nlohmann::json::parse(output, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return malformed(containerID, "output is not valid JSON");
  if (!document.is_array() || document.empty()) {
    return malformed(containerID, "output is not an array that begins with the environment");
  }

  Inspection inspection;
  auto& env = document.front();
  if (env.is_array()) {
    inspection.Env.reserve(env.size());
    for (auto& entry : env) {
      if (!entry.is_string()) return malformed(containerID, "environment entry is not a string");
      inspection.Env.push_back(std::move(entry.get_ref<std::string&>()));
    }
  } else if (!env.is_null()) {
    return malformed(containerID, "environment is neither an array nor null");
  }

  inspection.Networks.reserve(document.size() - 1);
  for (auto network = document.begin() + 1; network != document.end(); ++network) {
    if (!network->is_string()) return malformed(containerID, "network name is not a string");
    inspection.Networks.push_back(std::move(network->get_ref<std::string&>()));
  }
  return inspection;
}

Result<Inspection> inspectContainer(std::string_view containerID) {
  Result<std::string> docker = findExecutable("docker");
  if (!docker.ok()) return docker.error();
  std::string out;
  Status run = runProgram(
      docker.value(),
      {"inspect", "--format", std::string(kInspectionTemplate), std::string(containerID)}, out);
  if (!run.ok()) return run.error();
  return decodeInspection(containerID, out);
}

}  // namespace recompose
