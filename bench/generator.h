// SPDX-License-Identifier: Apache-2.0
#pragma once
// Generated inputs for the benchmarks: stacks of services, their compose documents, sortable keys,
// listing text and inspection outputs. The same arguments always give the same data.

#include <cstddef>
#include <string>
#include <vector>

#include "inventory/inventory.h"
#include "samples.h"
#include "yaml/yaml_writer.h"

namespace recompose::bench {

// Containers of one stack, in a shuffled order as the client would list them, and the compose
// document that the export builds from them. The document views the containers' texts, so the
// stack stays where it was made.
class GeneratedStack {
 public:
  GeneratedStack(std::size_t services, std::size_t envEntries);
  GeneratedStack(const GeneratedStack&) = delete;
  GeneratedStack& operator=(const GeneratedStack&) = delete;

  const std::vector<Container>& containers() const { return containers_; }
  const YamlMapping& document() const { return document_; }

 private:
  std::vector<Container> containers_;
  YamlMapping document_;
};

// Keys in the shapes that service names take, with no digit run that starts with "0", so that
// the natural key order is consistent on them.
std::vector<std::string> makeKeys(std::size_t count);

// The client's listing output for `lines` containers: compose projects, stacks and neither.
std::string makeListing(std::size_t lines);

// One inspection output per container, as the client prints the inspection template:
// `envEntries` environment entries of `shape` and two networks.
std::vector<std::string> makeInspections(std::size_t count, std::size_t envEntries,
                                         EnvShape shape = EnvShape::Mix);

}  // namespace recompose::bench
