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
// A namespace mode ("container:REFERENCE") or a --volumes-from entry that names a container by
// its ID, where that container is not among those named, is then given the container's name in
// place of the ID, which the container's recreation would not keep: one more inspection, of those
// IDs, only where there is such a reference.
Result<NamedContainers> inspectNamedContainers(const CommandRunner& run,
                                               const std::vector<std::string>& names,
                                               const CommandLineBudget& budget);

// What inspectNamedContainers does with its second inspection, where the host's containers are
// inspected already: each reference by ID among `named` to a container outside them takes the
// name of the container of `host` that it names, and stays as it is where none does.
void nameOutsideReferences(std::vector<ContainerDetails>& named,
                           const std::vector<ContainerDetails>& host);

}  // namespace recompose
