// SPDX-License-Identifier: Apache-2.0
#include "inventory/container_inspection.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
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

// What taking `container` as the answer to `reference` costs: nothing for its name or whole ID,
// which never fail while the container is there; more for a shorter start of its ID, which fails
// where another container shares it, and fails before any longer one does.
std::size_t answerCost(const ContainerDetails& container, std::string_view reference) {
  const std::string_view name = reference.starts_with('/') ? reference.substr(1) : reference;
  if (name == container.Name || reference == container.Id) return 0;
  return reference.size() < 65 ? 65 - reference.size() : 1;
}

// Which of `asked` each record of a failed inspection answers, the records being some of them in
// the order asked: of the ways they fit, the cheapest. Nothing where they fit no way.
std::optional<std::vector<std::size_t>> alignAnswer(std::span<const ContainerDetails> records,
                                                    std::span<const std::string> asked) {
  if (records.size() > asked.size()) return std::nullopt;
  const std::size_t skips = asked.size() - records.size();
  const std::size_t width = skips + 1;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // cost[j * width + s]: the least cost with the first j records placed among the
  // first j + s names.
  std::vector<std::size_t> cost((records.size() + 1) * width, kNone);
  cost[0] = 0;
  for (std::size_t j = 0; j <= records.size(); ++j) {
    for (std::size_t s = 0; s <= skips; ++s) {
      const std::size_t here = cost[j * width + s];
      if (here == kNone) continue;
      if (s < skips) {
        std::size_t& skipped = cost[j * width + s + 1];
        skipped = std::min(skipped, here);
      }
      if (j < records.size() && namesContainer(records[j], asked[j + s])) {
        std::size_t& taken = cost[(j + 1) * width + s];
        taken = std::min(taken, here + answerCost(records[j], asked[j + s]));
      }
    }
  }
  if (cost[records.size() * width + skips] == kNone) return std::nullopt;
  // Back from the end, each step one that the best cost came through.
  std::vector<std::size_t> placed(records.size());
  std::size_t j = records.size();
  std::size_t s = skips;
  while (j > 0) {
    const std::size_t here = cost[j * width + s];
    const std::size_t before = cost[(j - 1) * width + s];
    const std::string& name = asked[j - 1 + s];
    if (before != kNone && namesContainer(records[j - 1], name) &&
        before + answerCost(records[j - 1], name) == here) {
      --j;
      placed[j] = j + s;
    } else {
      --s;
    }
  }
  return placed;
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
    // An unknown name fails the client with status 1 after the others' JSON (podman's own client:
    // 125); any other failure is the client's own.
    const bool unknownName = !ran.ok() && ran.error().exit &&
                             (ran.error().exit->code == 1 || ran.error().exit->code == 125);
    if (!ran.ok() && (!unknownName || onlyBlanks(out))) {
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
    const std::span<const std::string> asked(args.begin() + fixed.size(), args.end());
    if (ran.ok()) {
      for (std::size_t i = 0; i < asked.size(); ++i) {
        if (i < records.size() && namesContainer(records[i], asked[i])) continue;
        return errorIn(kCommand, "container " + std::to_string(decodedSoFar + i + 1) +
                                     " of the answer is not " + asked[i] + ", as asked");
      }
      if (records.size() != asked.size()) {
        return errorIn(kCommand, "container " + std::to_string(decodedSoFar + asked.size() + 1) +
                                     " of the answer is none of the names asked for");
      }
      for (ContainerDetails& record : records)
        answers.emplace_back(std::move(record));
    } else {
      std::optional<std::vector<std::size_t>> placed = alignAnswer(records, asked);
      if (!placed) {
        // The first record that follows none of the names before it, as they fit in turn.
        std::size_t next = 0;
        for (const std::string& name : asked) {
          if (next < records.size() && namesContainer(records[next], name)) ++next;
        }
        return errorIn(kCommand, "container " + std::to_string(decodedSoFar + next + 1) +
                                     " of the answer is none of the names asked for");
      }
      const std::size_t first = answers.size();
      answers.resize(first + asked.size());
      for (std::size_t j = 0; j < records.size(); ++j)
        answers[first + (*placed)[j]].emplace(std::move(records[j]));
    }
    // Failed, yet every name answered: the failure is not an unknown name.
    if (!ran.ok() && records.size() == asked.size()) {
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
    named.sharing.resize(named.unknown.size());
    if (std::none_of(named.unknown.begin(), named.unknown.end(), isLowerHex)) return named;
    Result<std::vector<Container>> listed = listContainers(run, Inspections::None, States::Every);
    if (!listed.ok()) return listed.error();
    for (std::size_t i = 0; i < named.unknown.size(); ++i) {
      const std::string& prefix = named.unknown[i];
      if (!isLowerHex(prefix)) continue;
      for (const Container& container : listed.value()) {
        if (container.ID.starts_with(prefix)) named.sharing[i].push_back(container.Name);
      }
      if (named.sharing[i].size() < 2) named.sharing[i].clear();
    }
    return named;
  }

  if (Status outside = nameContainersOutside(run, named.containers, budget); !outside.ok())
    return outside.error();
  return named;
}

Status nameContainersOutside(const CommandRunner& run, std::vector<ContainerDetails>& containers,
                             const CommandLineBudget& budget) {
  // The containers outside those named that a reference names by ID.
  std::vector<std::string> outside;
  std::unordered_set<std::string> outsideSeen;
  for (ContainerDetails& container : containers) {
    forEachReference(container, [&](std::string_view reference, auto) {
      for (const ContainerDetails& other : containers) {
        if (namesContainer(other, reference)) return;
      }
      if (isLowerHex(reference) && outsideSeen.insert(std::string(reference)).second) {
        outside.emplace_back(reference);
      }
    });
  }
  if (outside.empty()) return {};
  Result<std::vector<std::optional<ContainerDetails>>> others = inspectEach(run, outside, budget);
  if (!others.ok()) return others.error();
  // A container that is gone keeps the reference as it is.
  std::vector<ContainerDetails> found;
  for (std::optional<ContainerDetails>& other : others.value()) {
    if (other) found.push_back(std::move(*other));
  }
  nameOutsideReferences(containers, found);
  return {};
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
