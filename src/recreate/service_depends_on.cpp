// SPDX-License-Identifier: Apache-2.0
#include "recreate/service_depends_on.h"

#include <algorithm>
#include <optional>
#include <string>

#include "inventory/labels.h"
#include "recreate/service_parts.h"
#include "recreate/start_order.h"

namespace recompose {
namespace {

// Works out what a service waits for and writes it as depends_on, from two sources: what the
// container itself records, and the waits that fixedAddressOrder derives for the whole index.
// Where the index goes by name, the container's part comes from its links; otherwise
// parseDependsOn reads it from the label, and services that the index does not hold are dropped.
// The waits by address are merged in last, and the result is a plain list unless a condition asks
// for more than a start.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

constexpr std::string_view kStarted = "service_started";

}  // namespace

// The entries are views into the label, so its text must outlive the result.
std::vector<Dependency> parseDependsOn(std::string_view label) {
  std::vector<Dependency> out;
  while (!label.empty()) {
    const std::size_t comma = label.find(',');
    const std::string_view entry = trimmed(label.substr(0, comma));
    // Moving on before the entry is examined lets the `continue` below skip it without looping
    // forever. After the last comma nothing is left, so "db," yields db alone.
    label = comma == std::string_view::npos ? std::string_view() : label.substr(comma + 1);
    const std::size_t colon = entry.find(':');
    const std::string_view service = trimmed(entry.substr(0, colon));
    std::string_view condition;
    if (colon != std::string_view::npos) {
      condition = entry.substr(colon + 1);
      // Cuts RESTART off at the second colon: "service_healthy:true" becomes "service_healthy".
      condition = trimmed(condition.substr(0, condition.find(':')));
    }
    if (condition != "service_healthy" && condition != "service_completed_successfully") {
      condition = kStarted;
    }
    // Two commas in a row, or an entry such as ":service_healthy", name no service.
    if (service.empty()) continue;
    const bool seen = std::any_of(out.begin(), out.end(),
                                  [service](const Dependency& d) { return d.service == service; });
    if (!seen) out.push_back({service, condition});
  }
  return out;
}

// Returns from three places, and writes no key when nothing is waited for.
void addDependsOn(const ServiceSource& source, MappingBuilder& out) {
  const std::vector<std::string_view> fixed =
      waitsOf(fixedAddressOrder(source.index), source.group.key);
  if (source.index.byName()) {
    // Their links are external_links, which compose does not order by: the targets that are
    // in the file start first. Every other reference to a service orders by itself.
    std::vector<std::string> services;
    for (const auto& [target, alias] : containerLinks(source.container)) {
      const std::optional<std::string_view> service = source.index.serviceOf(target);
      // A link to a replica of the same service would make the service wait for itself.
      if (service && *service != source.group.key) services.emplace_back(*service);
    }
    services.insert(services.end(), fixed.begin(), fixed.end());
    out.madeUniqueList("depends_on", std::move(services));
    return;
  }
  std::vector<Dependency> dependencies;
  const auto label = source.container.Labels.find(compose_label::kDependsOn);
  if (label != source.container.Labels.end()) {
    // compose refuses a dependency on a service that the file does not hold.
    for (const Dependency& dependency : parseDependsOn(label->second)) {
      if (dependency.service != source.group.key && source.index.hasService(dependency.service)) {
        dependencies.push_back(dependency);
      }
    }
  }
  // Adds only what the label did not list, so a stricter condition survives: with db as
  // service_healthy in the label and db in `fixed` too, db stays service_healthy.
  for (const std::string_view service : fixed) {
    const bool listed =
        std::any_of(dependencies.begin(), dependencies.end(),
                    [service](const Dependency& d) { return d.service == service; });
    if (!listed) dependencies.push_back({service, kStarted});
  }
  if (dependencies.empty()) return;
  // The list form cannot carry conditions, so a single other one moves every entry to the mapping
  // form: db on service_healthy and cache on service_started both get a `condition` key.
  const bool allStarted = std::all_of(dependencies.begin(), dependencies.end(),
                                      [](const Dependency& d) { return d.condition == kStarted; });
  if (allStarted) {
    std::vector<std::string> services;
    for (const Dependency& dependency : dependencies)
      services.emplace_back(dependency.service);
    out.madeUniqueList("depends_on", std::move(services));
    return;
  }
  MappingBuilder services(out.store());
  for (const Dependency& dependency : dependencies) {
    MappingBuilder condition(out.store());
    condition.text("condition", dependency.condition);
    services.mapping(dependency.service, std::move(condition));
  }
  out.mapping("depends_on", std::move(services));
}

}  // namespace recompose
