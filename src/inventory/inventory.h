// SPDX-License-Identifier: Apache-2.0
#pragma once
// The inventory of running containers, read from the docker client's listing and inspections.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/text_list.h"
#include "inventory/inspection.h"
#include "inventory/labels.h"

namespace recompose {

// The client that every listing and inspection runs, by its bare name on the search path.
inline constexpr std::string_view kClientProgram = "docker";

// One listed container. Every text is the client's bytes, unchanged.
struct Container {
  std::string ID;
  std::string Name;
  std::string Image;
  std::map<std::string, std::string, std::less<>> Labels;  // always both grouping labels
  TextList Env;
  std::vector<std::string> Networks;
};

// Runs `program`, given by its bare name and looked up on the search path at this call, with
// `args`, and appends its standard output to `out`: the platform's runCommand, or a test's script.
using CommandRunner = std::function<Status(std::string_view program,
                                           const std::vector<std::string>& args, std::string& out)>;

// Whether the listing inspects each container for its environment and networks, or stops at
// what the listing line says (recreate mode inspects only the chosen stack, later, in batches).
enum class Inspections { EachContainer, None };

// Which containers the listing takes: the running ones (`docker ps`), or those in every state
// (`docker ps -a`: recreate mode also brings back a stopped service, or a stopped project).
enum class States { Running, Every };

// Which template the listing gives the client: the docker client's, or podman's own (`docker`
// that runs podman, whose `ps` refuses the other).
enum class ListingForm { Docker, Podman };

// Lists the containers in the client's order through `run`, each one inspected as soon as its
// line is read unless `inspections` says otherwise.
Result<std::vector<Container>> listContainers(const CommandRunner& run,
                                              Inspections inspections = Inspections::EachContainer,
                                              States states = States::Running,
                                              ListingForm form = ListingForm::Docker);

// Runs the client's inspection of `containerID` through `run` and decodes its output.
Result<Inspection> inspectContainer(const CommandRunner& run, std::string_view containerID);

}  // namespace recompose
