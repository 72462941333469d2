// SPDX-License-Identifier: Apache-2.0
#include "recreate/start_order.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "compose/engine_defaults.h"
#include "inventory/labels.h"
#include "recreate/service_depends_on.h"
#include "recreate/service_parts.h"

namespace recompose {
namespace {

// Works out which services must start after the owner of a fixed address. existingOrder first
// builds a graph of who already waits for whom; fixedAddressOrder then sorts each network's
// services into owners and others, and asks reaches whether a new wait is needed or would close a
// cycle. Each accepted wait goes back into that graph, so later decisions depend on earlier ones.
// Service names are held as views throughout, the returned waits included, so the text behind the
// index must outlive the result.
constexpr std::string_view kContainerMode = "container:";

using Graph = std::map<std::string_view, std::set<std::string_view>>;

// What each service waits for already: its depends_on, and the references that compose orders
// by (links, another service's namespaces, volumes_from).
Graph existingOrder(const ProjectIndex& index) {
  Graph graph;
  for (const ServiceGroup& group : index.services()) {
    const ContainerDetails& container = *group.container;
    std::set<std::string_view>& after = graph[group.key];
    // Resolves a container reference to its service. References that resolve to no service, and a
    // service's references to itself, add no edge.
    const auto add = [&](std::string_view reference) {
      const std::optional<std::string_view> service = index.serviceOf(reference);
      if (service && *service != group.key) after.insert(*service);
    };
    if (const auto label = container.Labels.find(compose_label::kDependsOn);
        label != container.Labels.end()) {
      // The label already holds service names, so they are checked with hasService instead of
      // being resolved like container references.
      for (const Dependency& dependency : parseDependsOn(label->second)) {
        if (dependency.service != group.key && index.hasService(dependency.service))
          after.insert(dependency.service);
      }
    }
    for (const auto& [target, alias] : containerLinks(container))
      add(target);
    // Only a mode such as "container:abc" refers to another container, here "abc"; a mode such as
    // "host" adds nothing.
    for (const std::string* mode : {&container.NetworkMode, &container.PidMode, &container.IpcMode})
      if (mode->starts_with(kContainerMode))
        add(std::string_view(*mode).substr(kContainerMode.size()));
    for (const std::string& entry : container.VolumesFrom)
      add(splitVolumesFrom(entry).container);
  }
  return graph;
}

// Depth-first search along the waits-for edges, so true means that `from` already starts after
// `to`, directly or through others. It is also true when both are the same.
bool reaches(const Graph& graph, std::string_view from, std::string_view to) {
  std::vector<std::string_view> pending{from};
  std::set<std::string_view> seen{from};
  while (!pending.empty()) {
    const std::string_view at = pending.back();
    pending.pop_back();
    if (at == to) return true;
    const auto found = graph.find(at);
    if (found == graph.end()) continue;
    for (const std::string_view next : found->second) {
      // Marking a name as seen when it is pushed queues it at most once, so the search ends even
      // if the existing order holds a cycle.
      if (seen.insert(next).second) pending.push_back(next);
    }
  }
  return false;
}

std::string joined(const std::vector<std::string_view>& names) {
  std::string out;
  for (const std::string_view name : names)
    out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}

bool anyFixedAddress(const ProjectDetails& details) {
  return std::any_of(
      details.Containers.begin(), details.Containers.end(), [](const ContainerDetails& container) {
        return std::any_of(container.Networks.begin(), container.Networks.end(),
                           [](const Endpoint& endpoint) {
                             return !endpoint.IPv4Address.empty() || !endpoint.IPv6Address.empty();
                           });
      });
}

}  // namespace

FixedAddressOrder fixedAddressOrder(const ProjectIndex& index) {
  FixedAddressOrder order;
  // Without a fixed address anywhere, waits and notes stay empty and the graph is never built.
  if (!anyFixedAddress(index.details())) return order;

  struct Members {
    std::set<std::string_view> owners;  // a fixed address in the range handed out
    std::set<std::string_view> others;  // no fixed address there
  };
  std::map<std::string_view, Members> networks;  // by the network's name
  for (const ContainerDetails& container : index.details().Containers) {
    const std::optional<std::string_view> service = index.serviceOf(container.Id);
    if (!service) continue;
    for (const Endpoint& endpoint : container.Networks) {
      const NetworkDetails* network = index.network(endpoint.NetworkID);
      if (network == nullptr) network = index.network(endpoint.Name);
      if (network == nullptr) continue;
      // Keyed by the resolved network's name, so endpoints found by ID and by name share one
      // entry.
      Members& members = networks[network->Name];
      if (endpoint.IPv4Address.empty() && endpoint.IPv6Address.empty()) {
        members.others.insert(*service);
        continue;
      }
      // A service whose fixed address lies outside the range goes into neither set through this
      // endpoint: it neither waits nor is waited for.
      const bool inRange = std::any_of(
          network->IpamConfig.begin(), network->IpamConfig.end(), [&](const IpamPool& pool) {
            return engine_default::isInDynamicRange(pool, endpoint.IPv4Address) ||
                   engine_default::isInDynamicRange(pool, endpoint.IPv6Address);
          });
      if (inRange) members.owners.insert(*service);
    }
  }

  Graph graph = existingOrder(index);
  const std::string_view kind = index.byName() ? "container " : "service ";
  for (const auto& [name, members] : networks) {
    for (const std::string_view owner : members.owners) {
      std::vector<std::string_view> waiting, refused;
      for (const std::string_view other : members.others) {
        // A service can be in both sets through several containers; it then counts as an owner,
        // and owners are not made to wait for each other.
        if (members.owners.contains(other) || other == owner) continue;
        // This also catches waits added for an earlier network, so the same pair is never recorded
        // twice.
        if (reaches(graph, other, owner)) continue;  // ordered already
        if (reaches(graph, owner, other)) {
          refused.push_back(other);
        } else {
          // The edge must be in the graph before the next check. If x was made to wait for y on
          // one network, and y would have to wait for x on the next, the second wait is refused
          // instead of closing a cycle.
          graph[other].insert(owner);
          order.waits.emplace_back(other, owner);
          waiting.push_back(other);
        }
      }
      if (waiting.empty() && refused.empty()) continue;
      std::string note = "Note: " + std::string(kind) + std::string(owner) +
                         " has a fixed address on network " + std::string(name) +
                         " that the engine could give to a container started before it";
      if (!waiting.empty()) {
        note += ": " + joined(waiting) + (waiting.size() == 1 ? " waits" : " wait") +
                " for it (depends_on)";
      }
      if (!refused.empty()) {
        // With a waiting and b refused for owner web, the note ends ": a waits for it
        // (depends_on); b cannot wait for it without a cycle: start web before it".
        note += std::string(waiting.empty() ? ": " : "; ") + joined(refused) +
                " cannot wait for it without a cycle: start " + std::string(owner) + " before " +
                (refused.size() == 1 ? "it" : "them");
      }
      order.notes.push_back(std::move(note));
    }
  }
  return order;
}

std::vector<std::string_view> waitsOf(const FixedAddressOrder& order, std::string_view service) {
  std::vector<std::string_view> out;
  for (const auto& [waiting, owner] : order.waits) {
    if (waiting == service) out.push_back(owner);
  }
  return out;
}

}  // namespace recompose
