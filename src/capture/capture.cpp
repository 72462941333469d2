// SPDX-License-Identifier: Apache-2.0
#include "capture/capture.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "capture/layout.h"
#include "capture/restore_script.h"
#include "inventory/container_inspection.h"
#include "inventory/engine_info.h"
#include "inventory/labels.h"
#include "inventory/stacks.h"
#include "inventory/swarm_inspection.h"
#include "platform/file_output.h"
#include "recreate/recreate_file.h"
#include "swarm/swarm_file.h"

namespace recompose {
namespace {

struct CaptureReport {
  std::string summary;  // the success line, with its line feed
  // For standard error, one line each without its line feed.
  std::vector<std::string> messages;
};

// One file of the folder: its path there, and its text.
struct OutputFile {
  std::string path;  // "/" between the parts
  std::string text;
};

// A compose file of the folder, a project's or the loose containers'.
struct ComposeUnit {
  std::string name;    // the project it comes up as
  std::string folder;  // its folder in DIR
  ProjectDetails details;
  bool loose = false;  // the containers outside any stack, exported by name
};

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string joinPath(std::string_view folder, std::string_view path) {
  std::string out(folder);
  if (!out.ends_with('/') && !out.ends_with('\\')) out += '/';
  return out + std::string(path);
}

// The compose project that created a network or volume with these labels (`keyLabel` its key
// there, compose_label::kNetwork or kVolume), or empty where compose did not make it.
std::string_view creatorOf(const TextMap& labels, std::string_view keyLabel) {
  if (labelOf(labels, keyLabel).empty()) return {};
  return labelOf(labels, compose_label::kProject);
}

// The projects that create what `unit` uses and does not create itself, by their labels.
std::set<std::string> creatorsUsed(const ComposeUnit& unit, const std::set<std::string>& projects) {
  std::set<std::string> out;
  const auto add = [&](const TextMap& labels, std::string_view keyLabel) {
    const std::string_view owner = creatorOf(labels, keyLabel);
    if (owner.empty() || owner == unit.name) return;
    if (projects.contains(std::string(owner))) out.insert(std::string(owner));
  };
  for (const NetworkDetails& network : unit.details.Networks)
    add(network.Labels, compose_label::kNetwork);
  for (const VolumeDetails& volume : unit.details.Volumes)
    add(volume.Labels, compose_label::kVolume);
  return out;
}

// `units` so that each comes after the projects whose networks or volumes it uses, in name order
// where nothing decides; a cycle is broken in name order.
std::vector<const ComposeUnit*> upOrder(const std::vector<ComposeUnit>& units) {
  std::set<std::string> names;
  for (const ComposeUnit& unit : units)
    names.insert(unit.name);
  std::map<std::string, std::set<std::string>> waitsFor;
  std::map<std::string, const ComposeUnit*> byName;
  for (const ComposeUnit& unit : units) {
    waitsFor[unit.name] = creatorsUsed(unit, names);
    byName[unit.name] = &unit;
  }
  std::vector<const ComposeUnit*> order;
  while (!waitsFor.empty()) {
    auto next = std::find_if(waitsFor.begin(), waitsFor.end(),
                             [](const auto& entry) { return entry.second.empty(); });
    if (next == waitsFor.end()) next = waitsFor.begin();
    const std::string name = next->first;
    order.push_back(byName.at(name));
    waitsFor.erase(next);
    for (auto& [other, waits] : waitsFor)
      waits.erase(name);
  }
  return order;
}

// What the restore script creates by hand: the networks and volumes that no compose file of the
// folder creates, each once, in name order.
void addResources(RestorePlan& plan, const std::vector<ComposeUnit>& units) {
  std::set<std::string> projects;
  for (const ComposeUnit& unit : units)
    projects.insert(unit.name);
  const auto createdByAFile = [&](const TextMap& labels, std::string_view keyLabel) {
    const std::string_view owner = creatorOf(labels, keyLabel);
    return !owner.empty() && projects.contains(std::string(owner));
  };
  std::map<std::string, const NetworkDetails*> networks;
  std::map<std::string, const VolumeDetails*> volumes;
  std::map<std::string, std::set<std::string>> users;
  for (const ComposeUnit& unit : units) {
    for (const NetworkDetails& network : unit.details.Networks) {
      if (!createdByAFile(network.Labels, compose_label::kNetwork))
        networks.emplace(network.Name, &network);
    }
    for (const VolumeDetails& volume : unit.details.Volumes) {
      users[volume.Name].insert(unit.name);
      if (!createdByAFile(volume.Labels, compose_label::kVolume))
        volumes.emplace(volume.Name, &volume);
    }
  }
  for (const auto& [name, network] : networks)
    plan.networks.push_back(*network);
  for (const auto& [name, volume] : volumes)
    plan.volumes.push_back(*volume);
  for (const auto& [name, used] : users) {
    std::string line = name + " (used by ";
    bool first = true;
    for (const std::string& user : used) {
      line += (first ? "" : ", ") + user;
      first = false;
    }
    plan.volumesWithData.push_back(line + ")");
  }
}

RestoredProject restoredProject(const ComposeUnit& unit) {
  RestoredProject project{unit.name, unit.folder + "/compose.yml", false, {}};
  for (const ContainerDetails& container : unit.details.Containers) {
    if (container.Running.value_or(false)) {
      project.anyRunning = true;
    } else {
      project.stopped.push_back(container.Name);
    }
  }
  return project;
}

// Writes `text` to `path` unless it holds those bytes already.
Status writeIfChanged(const std::string& path, const std::string& text) {
  Result<std::optional<std::string>> old = readWholeFile(path);
  if (old.ok() && old.value() && *old.value() == text) return {};
  if (Status written = replaceWholeFile(path, text); !written.ok()) {
    return errorIn("error writing to file " + path, written.error().message);
  }
  return {};
}

// The paths that the last capture into `folder` wrote, from its manifest; none if there is none.
std::vector<std::string> lastCapture(const std::string& manifest) {
  std::vector<std::string> paths;
  Result<std::optional<std::string>> text = readWholeFile(manifest);
  if (!text.ok() || !text.value()) return paths;
  std::string_view rest = *text.value();
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    if (!line.empty() && !line.starts_with('#')) paths.emplace_back(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return paths;
}

Result<CaptureReport> capture(const CommandRunner& run, const CommandLineBudget& budget,
                              const EngineInfo& engine, const HostListing& host,
                              std::string_view folder) {
  CaptureReport report;
  const std::vector<Container>& containers = host.containers;
  const Stacks& stacks = host.stacks;
  std::vector<std::string> swarmStacks = host.swarmStacks;
  std::sort(swarmStacks.begin(), swarmStacks.end());
  swarmStacks.erase(std::unique(swarmStacks.begin(), swarmStacks.end()), swarmStacks.end());

  // Every container in one inspection, also those that only a reference names.
  std::vector<const Container*> all;
  all.reserve(containers.size());
  for (const Container& container : containers)
    all.push_back(&container);
  Result<std::vector<ContainerDetails>> inspected = inspectContainers(run, all, budget);
  if (!inspected.ok()) return errorIn("Error inspecting containers", inspected.error().message);
  const std::vector<ContainerDetails>& details = inspected.value();
  const auto detailsOf = [&](const Container* container) -> const ContainerDetails& {
    return details[static_cast<std::size_t>(container - containers.data())];
  };

  // The things of the folder, in name order: the compose projects and swarm stacks, then the
  // loose containers.
  std::set<std::string> names(swarmStacks.begin(), swarmStacks.end());
  for (const auto& [name, members] : stacks)
    names.insert(name);
  const std::set<std::string_view> loose = looseContainers(containers);
  const std::vector<std::string> ordered(names.begin(), names.end());
  const std::vector<std::string> folders = assignFolders(ordered, !loose.empty());

  std::vector<ComposeUnit> units;
  std::vector<std::pair<std::string, std::string>> swarmUnits;  // name, folder
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const std::string& name = ordered[i];
    if (std::binary_search(swarmStacks.begin(), swarmStacks.end(), name)) {
      swarmUnits.emplace_back(name, folders[i]);
      // As -full -s NAME on a manager: the name is the stack's.
      const auto found = stacks.find(name);
      if (found != stacks.end() &&
          std::any_of(found->second.begin(), found->second.end(), [](const Container* c) {
            return labelOf(c->Labels, stack_label::kNamespace).empty();
          })) {
        report.messages.push_back("Project " + name +
                                  " has the name of a swarm stack: only the stack is captured");
      }
      continue;
    }
    ComposeUnit unit{name, folders[i], {}, false};
    for (const Container* container : stacks.at(name))
      unit.details.Containers.push_back(detailsOf(container));
    // As -full -s NAME does: a container outside the project is named, not given by its ID.
    nameOutsideReferences(unit.details.Containers, details);
    unit.details.Engine = engine;
    // Off a manager a swarm stack's tasks here are only some of it.
    if (isSwarmStack(unit.details)) {
      report.messages.push_back("Stack " + name +
                                " is a swarm stack: capture it on a manager node; skipped");
      continue;
    }
    units.push_back(std::move(unit));
  }
  const bool hasLoose = !loose.empty();
  if (hasLoose) {
    ComposeUnit unit{folders.back(), folders.back(), {}, true};
    std::unordered_map<std::string_view, const Container*> byName;
    for (const Container& container : containers)
      byName.emplace(container.Name, &container);
    for (const std::string_view name : loose)
      unit.details.Containers.push_back(detailsOf(byName.at(name)));
    unit.details.Engine = engine;
    nameOutsideReferences(unit.details.Containers, details);
    units.push_back(std::move(unit));
  }
  std::vector<ProjectDetails> projectDetails;
  projectDetails.reserve(units.size());
  for (ComposeUnit& unit : units)
    projectDetails.push_back(std::move(unit.details));
  if (Status resources = inspectResourcesOfAll(run, projectDetails, budget); !resources.ok())
    return errorIn("Error inspecting containers", resources.error().message);
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i].details = std::move(projectDetails[i]);

  // Every text before the first file.
  std::vector<OutputFile> files;
  std::size_t projectCount = 0, looseCount = 0, stackCount = 0;
  // A file that cannot be made is left out with a line that says why; the rest is captured.
  std::vector<ComposeUnit> captured;
  for (ComposeUnit& unit : units) {
    Result<RecreatedFile> made =
        unit.loose ? containersCompose(unit.details) : recreateCompose(unit.name, unit.details);
    if (!made.ok()) {
      report.messages.push_back(
          (unit.loose ? std::string("The containers outside any stack") : "Stack " + unit.name) +
          " cannot be captured: error generating YAML: " + made.error().message + "; skipped");
      continue;
    }
    files.push_back({unit.folder + "/compose.yml", std::move(made.value().text)});
    for (const std::string& note : made.value().notes)
      report.messages.push_back(unit.name + ": " + note);
    if (unit.loose) {
      looseCount = unit.details.Containers.size();
    } else {
      ++projectCount;
    }
    captured.push_back(std::move(unit));
  }
  RestorePlan plan;
  plan.enginePools = engine.DefaultAddressPools;
  addResources(plan, captured);
  for (const ComposeUnit* unit : upOrder(captured))
    plan.projects.push_back(restoredProject(*unit));
  for (const auto& [name, stackFolder] : swarmUnits) {
    Result<SwarmStackDetails> stack = inspectSwarmStack(run, name, budget);
    if (!stack.ok()) return errorIn("Error inspecting stack " + name, stack.error().message);
    Result<std::string> text = swarmFileText(name, stack.value());
    if (!text.ok()) {
      report.messages.push_back("Stack " + name + " cannot be captured: error generating YAML: " +
                                text.error().message + "; skipped");
      continue;
    }
    files.push_back({stackFolder + "/stack.yml", std::move(text.value())});
    plan.stacks.push_back({name, stackFolder + "/stack.yml"});
    ++stackCount;
  }
  files.push_back({std::string(kRestoreScript), restoreScript(plan)});
  std::string manifest = "# The files that the last recompose -full -all wrote into this folder.\n";
  // In byte order: the loose containers' file has the place that it has once they are a project.
  std::set<std::string> paths;
  for (const OutputFile& file : files)
    paths.insert(file.path);
  for (const std::string& path : paths)
    manifest += path + "\n";

  // The writes.
  const std::string root(folder);
  if (Status made = makeFolder(root); !made.ok())
    return errorIn("Error capturing the host", made.error().message);
  const std::vector<std::string> before = lastCapture(joinPath(root, kManifest));
  for (const OutputFile& file : files) {
    if (const std::size_t slash = file.path.find('/'); slash != std::string::npos) {
      if (Status made = makeFolder(joinPath(root, file.path.substr(0, slash))); !made.ok())
        return errorIn("Error capturing the host", made.error().message);
    }
    if (Status written = writeIfChanged(joinPath(root, file.path), file.text); !written.ok())
      return errorIn("Error capturing the host", written.error().message);
  }
  for (const std::string& path : before) {
    const bool written = std::any_of(files.begin(), files.end(),
                                     [&](const OutputFile& file) { return file.path == path; });
    if (!written) {
      report.messages.push_back("File " + joinPath(root, path) +
                                " is from the last capture and not of this one (is its project "
                                "gone?): left as it is");
    }
  }
  if (Status written = writeIfChanged(joinPath(root, kManifest), manifest); !written.ok())
    return errorIn("Error capturing the host", written.error().message);

  std::string shown = root;
  if (!shown.ends_with('/') && !shown.ends_with('\\')) shown += '/';
  report.summary = "Captured " + plural(projectCount, "compose project", "compose projects") +
                   ", " + plural(stackCount, "swarm stack", "swarm stacks") + " and " +
                   plural(looseCount, "container", "containers") + " in " + shown + "\n";
  return report;
}

}  // namespace

Outcome captureHost(const CommandRunner& run, const CommandLineBudget& budget,
                    const EngineInfo& engine, const HostListing& host, std::string_view folder) {
  Result<CaptureReport> report = capture(run, budget, engine, host, folder);
  if (!report.ok()) return failure(report.error().message);
  Outcome outcome;
  outcome.result(std::move(report.value().summary), "Error capturing the host");
  for (std::string& message : report.value().messages)
    outcome.note(std::move(message) + "\n");
  return outcome;
}

}  // namespace recompose
