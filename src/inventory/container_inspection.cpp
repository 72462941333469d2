// SPDX-License-Identifier: Apache-2.0
#include "inventory/container_inspection.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "inventory/batch_inspection.h"
#include "inventory/details_decoding.h"

namespace recompose {
namespace {

constexpr std::string_view kCommand = "docker inspect";
constexpr std::string_view kContainerMode = "container:";

bool onlyBlanks(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// One container inspection of `names` (each different), in the batches that the budget needs:
// the record that answered each name, or nothing where none did.
Result<std::vector<std::optional<ContainerDetails>>> inspectEach(
    const CommandRunner& run, const std::vector<std::string>& names,
    const CommandLineBudget& budget) {
  std::vector<std::optional<ContainerDetails>> answers;
  if (names.empty()) return answers;
  answers.reserve(names.size());
  // "--": a name that looks like an option is still a name.
  const std::vector<std::string> fixed{"inspect", "--type", "container", "--"};
  std::size_t decodedSoFar = 0;
  for (const std::vector<std::string>& args : batch_inspection::batches(fixed, names, budget)) {
    std::string out;
    const Status ran = run(kClientProgram, args, out);
    // An unknown name fails the client with status 1 after the others' JSON; any other failure
    // is the client's own.
    if (!ran.ok() && (ran.error().message != "exit status 1" || onlyBlanks(out))) {
      return errorIn(kCommand, ran.error().message);
    }
    Result<std::vector<ContainerDetails>> decoded = decodeContainerDetails(out, decodedSoFar + 1);
    out = std::string();
    if (!decoded.ok()) {
      if (!ran.ok()) return errorIn(kCommand, ran.error().message);
      return decoded.error();
    }
    // The client answers in the order asked and leaves out what it does not find.
    std::vector<ContainerDetails>& records = decoded.value();
    std::size_t next = 0;
    for (std::size_t i = fixed.size(); i < args.size(); ++i) {
      if (next < records.size() && namesContainer(records[next], args[i])) {
        answers.emplace_back(std::move(records[next++]));
      } else if (ran.ok()) {
        return errorIn(kCommand, "container " + std::to_string(decodedSoFar + next + 1) +
                                     " of the answer is not " + args[i] + ", as asked");
      } else {
        answers.emplace_back();
      }
    }
    if (next != records.size()) {
      return errorIn(kCommand, "container " + std::to_string(decodedSoFar + next + 1) +
                                   " of the answer is none of the names asked for");
    }
    // Failed, yet every name answered: the failure is not an unknown name.
    if (!ran.ok() && records.size() == args.size() - fixed.size()) {
      return errorIn(kCommand, ran.error().message);
    }
    decodedSoFar += records.size();
  }
  return answers;
}

// Calls `each(reference, replace)` for every container reference of `container` that can name
// another: its namespace modes and its --volumes-from entries. `replace(name)` puts `name` in the
// reference's place.
template <typename Each>
void forEachReference(ContainerDetails& container, Each each) {
  for (std::string* mode : {&container.NetworkMode, &container.PidMode, &container.IpcMode}) {
    if (!mode->starts_with(kContainerMode)) continue;
    each(std::string_view(*mode).substr(kContainerMode.size()), [mode](std::string_view name) {
      *mode = std::string(kContainerMode) + std::string(name);
    });
  }
  for (std::string& entry : container.VolumesFrom) {
    const std::string_view reference = splitVolumesFrom(entry).container;
    each(reference, [&entry, size = reference.size()](std::string_view name) {
      entry = std::string(name) + entry.substr(size);
    });
  }
}

}  // namespace

bool namesContainer(const ContainerDetails& container, std::string_view reference) {
  if (reference.empty()) return false;
  const std::string_view name = reference.starts_with('/') ? reference.substr(1) : reference;
  return name == container.Name || std::string_view(container.Id).starts_with(reference);
}

Result<NamedContainers> inspectNamedContainers(const CommandRunner& run,
                                               const std::vector<std::string>& names,
                                               const CommandLineBudget& budget) {
  NamedContainers named;
  // A name given twice is asked for once; an empty one names nothing.
  std::vector<std::string> asked;
  std::unordered_set<std::string_view> seen;
  for (const std::string& name : names) {
    if (!name.empty() && seen.insert(name).second) asked.push_back(name);
  }
  Result<std::vector<std::optional<ContainerDetails>>> answers = inspectEach(run, asked, budget);
  if (!answers.ok()) return answers.error();

  std::unordered_set<std::string> ids;
  std::size_t next = 0;
  for (const std::string& name : names) {
    if (name.empty()) {
      if (std::find(named.unknown.begin(), named.unknown.end(), name) == named.unknown.end())
        named.unknown.push_back(name);
      continue;
    }
    if (next >= asked.size() || asked[next] != name) continue;  // asked for already
    std::optional<ContainerDetails>& answer = answers.value()[next++];
    if (!answer) {
      named.unknown.push_back(name);
    } else if (ids.insert(answer->Id).second) {
      named.containers.push_back(std::move(*answer));
    }
  }
  if (!named.unknown.empty()) {
    named.containers.clear();
    return named;
  }

  // The containers outside those named that a reference names by ID.
  std::vector<std::string> outside;
  std::unordered_set<std::string> outsideSeen;
  for (ContainerDetails& container : named.containers) {
    forEachReference(container, [&](std::string_view reference, auto) {
      for (const ContainerDetails& other : named.containers) {
        if (namesContainer(other, reference)) return;
      }
      if (isLowerHex(reference) && outsideSeen.insert(std::string(reference)).second) {
        outside.emplace_back(reference);
      }
    });
  }
  if (outside.empty()) return named;
  Result<std::vector<std::optional<ContainerDetails>>> others = inspectEach(run, outside, budget);
  if (!others.ok()) return others.error();
  std::unordered_map<std::string, std::string> nameOf;
  for (std::size_t i = 0; i < outside.size(); ++i) {
    // A container that is gone keeps the reference as it is.
    if (others.value()[i]) nameOf.emplace(outside[i], others.value()[i]->Name);
  }
  for (ContainerDetails& container : named.containers) {
    forEachReference(container, [&](std::string_view reference, auto replace) {
      const auto found = nameOf.find(std::string(reference));
      if (found != nameOf.end()) replace(found->second);
    });
  }
  return named;
}

void nameOutsideReferences(std::vector<ContainerDetails>& named,
                           const std::vector<ContainerDetails>& host) {
  for (ContainerDetails& container : named) {
    forEachReference(container, [&](std::string_view reference, auto replace) {
      for (const ContainerDetails& other : named) {
        if (namesContainer(other, reference)) return;
      }
      if (!isLowerHex(reference)) return;
      for (const ContainerDetails& other : host) {
        if (namesContainer(other, reference)) return replace(other.Name);
      }
    });
  }
}

}  // namespace recompose
