// SPDX-License-Identifier: Apache-2.0
// ports and expose: the requested bindings in compose's short form, and the exposed ports that
// neither the image nor a binding accounts for.
#include <string>
#include <unordered_set>
#include <vector>

#include "compose/service_parts.h"

namespace recompose {
namespace {

// "80/tcp" as compose writes it: TCP, the default, goes without its protocol.
std::string_view containerPort(std::string_view key) {
  if (key.ends_with("/tcp")) key.remove_suffix(4);
  return key;
}

// IP:HOST:CONTAINER/PROTO, its empty parts left out; an IPv6 address in brackets. docker-compose
// 1.29.2 has no host IP in its long form, so the short form is the one that keeps everything.
std::string shortForm(const PortBinding& binding, std::string_view port) {
  std::string out;
  if (!binding.HostIp.empty()) {
    const bool v6 = binding.HostIp.find(':') != std::string::npos;
    out += v6 ? "[" + binding.HostIp + "]" : binding.HostIp;
    out += ':';
  }
  if (!binding.HostPort.empty()) {
    out += binding.HostPort;
    out += ':';
  } else if (!binding.HostIp.empty()) {
    out += ':';
  }
  out += port;
  return out;
}

}  // namespace

void addPorts(const ServiceSource& source, MappingBuilder& out) {
  const ContainerDetails& container = source.container;
  std::vector<std::string> ports;
  std::unordered_set<std::string_view> published;
  for (const auto& [key, bindings] : container.PortBindings) {
    published.insert(key);
    const std::string_view port = containerPort(key);
    if (bindings.empty()) ports.emplace_back(port);
    for (const PortBinding& binding : bindings)
      ports.push_back(shortForm(binding, port));
  }
  out.madeUniqueList("ports", std::move(ports));

  const std::unordered_set<std::string_view> inherited(source.image.ExposedPorts.begin(),
                                                       source.image.ExposedPorts.end());
  std::vector<std::string> exposed;
  for (const std::string& key : container.ExposedPorts) {
    if (!inherited.contains(key) && !published.contains(key)) {
      exposed.emplace_back(containerPort(key));
    }
  }
  out.madeUniqueList("expose", std::move(exposed));
}

}  // namespace recompose
