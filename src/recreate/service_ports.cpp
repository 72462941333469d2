// SPDX-License-Identifier: Apache-2.0
// ports and expose: the requested bindings in compose's short form (and, under -P, each exposed
// port without a host port), and the exposed ports that neither the image nor a binding accounts
// for. The bindings come in numeric order, so that the file does not depend on the order the
// engine lists them in, and a range that docker split into one binding per port
// ("8443-8444:443-444") is joined back.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "recreate/service_parts.h"

namespace recompose {
namespace {

// "80/tcp" as compose writes it: TCP, the default, goes without its protocol.
std::string_view containerPort(std::string_view key) {
  if (key.ends_with("/tcp")) key.remove_suffix(4);
  return key;
}

std::optional<std::uint32_t> portNumber(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// One binding, or a run of them joined: container ports first..last, host ports from hostFirst
// on where the host port is a number.
struct PortRun {
  std::string_view key;  // "80/tcp", as held
  std::optional<std::uint32_t> first;
  std::uint32_t last = 0;
  std::string_view protocol;
  std::string_view hostIp;
  std::string_view hostPort;  // as held: "8080", "8000-8005", empty
  std::optional<std::uint32_t> hostFirst;
  std::uint32_t hostLast = 0;

  // Numeric order where the ports are numbers; a key that is not one sorts after them as text.
  auto order() const {
    return std::make_tuple(!first, first.value_or(0), first ? std::string_view() : key, protocol,
                           hostIp, !hostFirst, hostFirst.value_or(0),
                           hostFirst ? std::string_view() : hostPort);
  }

  // Whether `next`, one port on, continues this run: the same protocol and host address, and
  // either no host port on both or the next host port.
  bool extendsTo(const PortRun& next) const {
    if (!first || !next.first || *next.first != last + 1) return false;
    if (next.protocol != protocol || next.hostIp != hostIp) return false;
    if (hostPort.empty() && next.hostPort.empty()) return true;
    return hostFirst && next.hostFirst && *next.hostFirst == hostLast + 1;
  }
};

PortRun portRun(std::string_view key, const PortBinding& binding) {
  PortRun run;
  run.key = key;
  const std::size_t slash = key.find('/');
  run.protocol = slash == std::string_view::npos ? "tcp" : key.substr(slash + 1);
  run.first = portNumber(key.substr(0, slash));
  run.last = run.first.value_or(0);
  run.hostIp = binding.HostIp;
  run.hostPort = binding.HostPort;
  run.hostFirst = portNumber(binding.HostPort);
  run.hostLast = run.hostFirst.value_or(0);
  return run;
}

std::string range(std::uint32_t first, std::uint32_t last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// IP:HOST:CONTAINER/PROTO, its empty parts left out; an IPv6 address in brackets. docker-compose
// 1.29.2 has no host IP in its long form, so the short form is the one that keeps everything.
std::string shortForm(const PortRun& run) {
  std::string out;
  if (!run.hostIp.empty()) {
    const bool v6 = run.hostIp.find(':') != std::string::npos;
    if (v6) out += '[';
    out += run.hostIp;
    if (v6) out += ']';
    out += ':';
  }
  if (!run.hostPort.empty()) {
    out += run.hostFirst ? range(*run.hostFirst, run.hostLast) : std::string(run.hostPort);
    out += ':';
  } else if (!run.hostIp.empty()) {
    out += ':';
  }
  if (run.first) {
    out += range(*run.first, run.last);
    if (run.protocol != "tcp") {
      out += '/';
      out += run.protocol;
    }
  } else {
    out += containerPort(run.key);
  }
  return out;
}

}  // namespace

void addPorts(const ServiceSource& source, MappingBuilder& out) {
  const ContainerDetails& container = source.container;
  static const PortBinding kUnbound;
  std::vector<PortRun> bindings;
  std::unordered_set<std::string_view> published;
  for (const auto& [key, held] : container.PortBindings) {
    published.insert(key);
    if (held.empty()) bindings.push_back(portRun(key, kUnbound));
    for (const PortBinding& binding : held)
      bindings.push_back(portRun(key, binding));
  }
  // -P publishes every exposed port that has no binding on a port the engine picks, as a port
  // without a host port does.
  if (container.PublishAllPorts) {
    for (const std::string& key : container.ExposedPorts) {
      if (published.insert(key).second) bindings.push_back(portRun(key, kUnbound));
    }
  }
  std::stable_sort(bindings.begin(), bindings.end(),
                   [](const PortRun& a, const PortRun& b) { return a.order() < b.order(); });
  // Each binding continues the earliest open run it fits; in numeric order a run's next port
  // comes after every binding of its last.
  std::vector<PortRun> runs;
  for (const PortRun& binding : bindings) {
    const auto run = std::find_if(runs.begin(), runs.end(),
                                  [&binding](const PortRun& r) { return r.extendsTo(binding); });
    if (run == runs.end()) {
      runs.push_back(binding);
    } else {
      run->last = *binding.first;
      run->hostLast = binding.hostLast;
    }
  }
  std::vector<std::string> ports;
  ports.reserve(runs.size());
  for (const PortRun& run : runs)
    ports.push_back(shortForm(run));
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
