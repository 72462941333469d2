// SPDX-License-Identifier: Apache-2.0
// How a service is networked: its network mode or its networks with their aliases and static
// addresses, its links, and its name and resolver settings.
#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compose/engine_defaults.h"
#include "recreate/service_parts.h"

namespace recompose {
namespace {

bool isBuiltinNetwork(std::string_view name) {
  return name == "bridge" || name == "host" || name == "none";
}

struct Attachment {
  std::string_view key;
  std::string_view name;
  YamlMapping settings;
};

// The aliases less those that compose and the engine add by themselves, by name.
std::vector<std::string> ownAliases(const ServiceSource& source, const Endpoint& endpoint) {
  const ContainerDetails& container = source.container;
  const std::string_view shortId = std::string_view(container.Id).substr(0, 12);
  std::vector<std::string> aliases;
  for (const std::string& alias : endpoint.Aliases) {
    if (alias == source.group.key || alias == container.Name || alias == shortId ||
        alias == container.Hostname || alias == container.Id) {
      continue;
    }
    aliases.push_back(alias);
  }
  // compose hands the engine its aliases in an order of its own on each `up`.
  std::sort(aliases.begin(), aliases.end());
  return aliases;
}

void addNetworks(const ServiceSource& source, MappingBuilder& out) {
  const ContainerDetails& container = source.container;
  std::vector<Attachment> attachments;
  std::optional<std::size_t> primary;
  bool anySettings = false;
  for (const Endpoint& endpoint : container.Networks) {
    if (isBuiltinNetwork(endpoint.Name)) continue;
    const NetworkDetails* network = source.index.network(endpoint.NetworkID);
    if (network == nullptr) network = source.index.network(endpoint.Name);
    const std::string_view name = network ? std::string_view(network->Name) : endpoint.Name;
    Attachment attachment{source.top.useNetwork(name), name, {}};
    MappingBuilder settings(out.store());
    settings.madeUniqueList("aliases", ownAliases(source, endpoint));
    if (!endpoint.IPv4Address.empty()) settings.text("ipv4_address", endpoint.IPv4Address);
    if (!endpoint.IPv6Address.empty()) settings.text("ipv6_address", endpoint.IPv6Address);
    settings.uniqueList("link_local_ips", endpoint.LinkLocalIPs);
    anySettings = anySettings || !settings.empty();
    attachment.settings = settings.take();
    const bool isPrimary = container.NetworkMode == name ||
                           (network != nullptr && container.NetworkMode == network->Id);
    if (isPrimary) primary = attachments.size();
    attachments.push_back(std::move(attachment));
  }
  if (attachments.empty()) return;
  // docker-compose takes the network first by name as the container's network mode, unless
  // priorities say otherwise.
  if (primary) {
    const auto first =
        std::min_element(attachments.begin(), attachments.end(),
                         [](const Attachment& a, const Attachment& b) { return a.name < b.name; });
    if (first->name != attachments[*primary].name) {
      attachments[*primary].settings.push_back({"priority", {YamlInt{1}}});
      anySettings = true;
    }
  }
  if (!anySettings) {
    if (attachments.size() == 1 && source.top.isImplicitDefault(attachments[0].key)) return;
    std::vector<std::string> keys;
    for (const Attachment& attachment : attachments)
      keys.emplace_back(attachment.key);
    out.madeUniqueList("networks", std::move(keys));
    return;
  }
  MappingBuilder networks(out.store());
  for (Attachment& attachment : attachments)
    networks.node(attachment.key, {std::move(attachment.settings)});
  out.mapping("networks", std::move(networks));
}

// compose's own link aliases for a replica: its name, and its name less the project.
bool isAutomaticLinkAlias(const ServiceSource& source, std::string_view target,
                          std::string_view alias) {
  if (alias == target) return true;
  std::string_view project = source.index.project();
  while (!project.empty() && (project.front() == '-' || project.front() == '_'))
    project.remove_prefix(1);
  return target.size() == project.size() + 1 + alias.size() && target.starts_with(project) &&
         target[project.size()] == '_' && target.ends_with(alias);
}

void addLinks(const ServiceSource& source, MappingBuilder& out) {
  const std::vector<std::pair<std::string_view, std::string_view>> links =
      containerLinks(source.container);
  std::vector<std::string> internal;
  std::vector<std::string> external;
  if (source.index.byName()) {
    // compose's `links:` adds the target's own name as a further alias; external_links adds
    // nothing, and depends_on starts the target first.
    for (const auto& [target, alias] : links) {
      external.push_back(alias == target ? std::string(target)
                                         : std::string(target) + ":" + std::string(alias));
    }
    out.madeUniqueList("external_links", std::move(external));
    return;
  }
  // A service linked by compose's aliases alone was linked by its container's name.
  std::vector<std::pair<std::string_view, std::string_view>> automaticOnly;  // service, alias
  std::unordered_set<std::string_view> linkedServices;
  for (const auto& [target, alias] : links) {
    if (const std::optional<std::string_view> service = source.index.serviceOf(target)) {
      if (alias == *service) {
        internal.emplace_back(alias);
      } else if (isAutomaticLinkAlias(source, target, alias)) {
        if (alias == target) automaticOnly.emplace_back(*service, alias);
        continue;
      } else {
        internal.push_back(std::string(*service) + ":" + std::string(alias));
      }
      linkedServices.insert(*service);
    } else {
      external.push_back(alias == target ? std::string(target)
                                         : std::string(target) + ":" + std::string(alias));
    }
  }
  for (const auto& [service, alias] : automaticOnly) {
    if (linkedServices.insert(service).second) {
      internal.push_back(std::string(service) + ":" + std::string(alias));
    }
  }
  out.madeUniqueList("links", std::move(internal));
  out.madeUniqueList("external_links", std::move(external));
}

}  // namespace

std::vector<std::pair<std::string_view, std::string_view>> containerLinks(
    const ContainerDetails& container) {
  std::vector<std::pair<std::string_view, std::string_view>> links;  // target, alias
  for (const Endpoint& endpoint : container.Networks) {
    for (const std::string& link : endpoint.Links) {
      const std::size_t colon = link.find(':');
      if (colon == std::string::npos) {
        links.emplace_back(link, link);
      } else {
        links.emplace_back(std::string_view(link).substr(0, colon),
                           std::string_view(link).substr(colon + 1));
      }
    }
  }
  // The default bridge's legacy form, "/target:/this/alias".
  for (const std::string& link : container.Links) {
    std::string_view text = link;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view target = text.substr(0, colon);
    if (target.starts_with('/')) target.remove_prefix(1);
    const std::string_view alias = text.substr(text.rfind('/') + 1);
    links.emplace_back(target, alias);
  }
  return links;
}

std::string namespaceMode(const ServiceSource& source, std::string_view mode) {
  constexpr std::string_view kContainer = "container:";
  if (mode.starts_with(kContainer)) {
    // A service cannot name itself: its own replica keeps the container form, by the name that
    // its recreation keeps rather than the ID that it does not.
    const std::string_view reference = mode.substr(kContainer.size());
    const auto service = source.index.serviceOf(reference);
    if (service && *service != source.group.key) return "service:" + std::string(*service);
    if (service) {
      for (const ContainerDetails& other : source.index.details().Containers) {
        if (other.Id.starts_with(reference)) return std::string(kContainer) + other.Name;
      }
    }
  }
  return std::string(mode);
}

void addNetworking(const ServiceSource& source, MappingBuilder& out) {
  const ContainerDetails& container = source.container;
  const std::string_view mode = container.NetworkMode;
  const bool containerMode = mode.starts_with("container:");
  const bool hostMode = mode == "host";
  if (hostMode || mode == "none") {
    out.text("network_mode", mode);
  } else if (containerMode) {
    out.madeText("network_mode", namespaceMode(source, mode));
  } else if (mode == "bridge" || mode == "default") {
    out.text("network_mode", "bridge");
  } else {
    addNetworks(source, out);
  }
  if (!containerMode) addLinks(source, out);

  // A container that shares another's network, or the host's names, takes its names from there.
  if (!containerMode && !hostMode && container.UTSMode != "host" && !container.Hostname.empty() &&
      !engine_default::isEngineHostname(container)) {
    out.text("hostname", container.Hostname);
  }
  if (!containerMode && !container.Domainname.empty()) {
    out.text("domainname", container.Domainname);
  }
  if (!containerMode && !hostMode && !container.MacAddress.empty()) {
    out.text("mac_address", container.MacAddress);
  }
  if (containerMode) return;
  out.uniqueList("dns", container.Dns);
  out.uniqueList("dns_search", container.DnsSearch);
  out.uniqueList("dns_opt", container.DnsOptions);
  out.uniqueList("extra_hosts", container.ExtraHosts);
}

}  // namespace recompose
