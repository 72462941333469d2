// SPDX-License-Identifier: Apache-2.0
#pragma once
// Containers named on the command line, whatever their labels: one inspection of the names, in
// batches only where the command line is full, told apart from the names that docker does not
// know by what it answers.

#include <string>
#include <vector>

#include "base/error.h"
#include "inventory/details.h"
#include "inventory/inventory.h"
#include "inventory/project_inspection.h"

namespace recompose {

struct NamedContainers {
  // The names that no container answered, in the order given. When there is one, `containers`
  // is empty: nothing is exported.
  std::vector<std::string> unknown;
  // For each of `unknown`, the containers whose IDs it starts, where two or more do (docker
  // takes no prefix that is not one container's), in the listing's order; else empty.
  std::vector<std::vector<std::string>> sharing;
  // Each container once, in the order first named, however often and by what it was named.
  std::vector<ContainerDetails> containers;
};

// Whether `reference`, a name as docker takes it (a container's name with or without the leading
// "/", its ID, a start of its ID), names `container`.
bool namesContainer(const ContainerDetails& container, std::string_view reference);

// `docker inspect --type container -- NAME...`, the whole JSON. The client prints the containers it
// found and fails for the rest, so its exit status alone says nothing: an answer that is JSON
// counts, and each name is matched against what came back in turn.
//
// Where an unknown name could be a start of an ID, one listing of every container says which
// share it.
//
// Then nameContainersOutside, for the references to containers not among those named.
Result<NamedContainers> inspectNamedContainers(const CommandRunner& run,
                                               const std::vector<std::string>& names,
                                               const CommandLineBudget& budget);

// Gives each namespace mode ("container:REFERENCE") and --volumes-from entry of `containers` that
// names a container outside them by its ID that container's name, which its recreation keeps
// where the ID changes: one inspection of those IDs, only where there is such a reference. A
// container that is gone keeps the ID.
Status nameContainersOutside(const CommandRunner& run, std::vector<ContainerDetails>& containers,
                             const CommandLineBudget& budget);

// What inspectNamedContainers does with its second inspection, where the host's containers are
// inspected already: each reference by ID among `named` to a container outside them takes the
// name of the container of `host` that it names, and stays as it is where none does.
void nameOutsideReferences(std::vector<ContainerDetails>& named,
                           const std::vector<ContainerDetails>& host);

}  // namespace recompose
