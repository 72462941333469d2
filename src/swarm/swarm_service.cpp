// SPDX-License-Identifier: Apache-2.0
// One service of a stack file, from its definition: each key only where the definition differs from
// what `docker stack deploy` fills in by itself.

#include <string>
#include <vector>

#include "compose/declarations.h"
#include "compose/units.h"
#include "inventory/labels.h"
#include "swarm/swarm_defaults.h"
#include "swarm/swarm_parts.h"

namespace recompose {

namespace {

// The image as the stack file named it: the client pins the definition's to a digest when it can.
std::string_view imageOf(const ServiceDetails& service) {
  const auto label = service.Labels.find(stack_label::kImage);
  // Either way the result is a view into the service, so it must not outlive it.
  return label == service.Labels.end() ? std::string_view(service.Image)
                                       : std::string_view(label->second);
}

// The engine keeps extra_hosts as "IP name..."; compose writes "name:IP".
std::vector<std::string> extraHosts(const std::vector<std::string>& hosts) {
  std::vector<std::string> out;
  for (const std::string& entry : hosts) {
    const std::size_t blank = entry.find(' ');
    // Without a blank there is no address and name to swap, so the entry passes through as it is.
    if (blank == std::string::npos) {
      out.push_back(entry);
      continue;
    }
    const std::string_view ip = std::string_view(entry).substr(0, blank);
    std::string_view names = std::string_view(entry).substr(blank + 1);
    while (!names.empty()) {
      const std::size_t end = names.find(' ');
      const std::string_view name = names.substr(0, end);
      if (!name.empty()) out.push_back(std::string(name) + ":" + std::string(ip));
      // At the last name end is npos, and npos + 1 wraps to 0: substr would return the same names
      // again and the loop would not end. Hence the explicit empty view.
      names = end == std::string_view::npos ? std::string_view() : names.substr(end + 1);
    }
  }
  return out;
}

void addProcessKeys(const ServiceDetails& service, MappingBuilder& out) {
  out.text("image", imageOf(service));
  // The names cross over: the definition's Command replaces the image's entrypoint, and its Args
  // are what a stack file calls command.
  if (!service.Command.empty()) out.list("entrypoint", service.Command);
  if (!service.Args.empty()) out.list("command", service.Args);
  if (!service.Env.empty()) out.list("environment", service.Env);
  if (!service.Hostname.empty()) out.text("hostname", service.Hostname);
  if (!service.User.empty()) out.text("user", service.User);
  if (!service.Dir.empty()) out.text("working_dir", service.Dir);
  if (service.Healthcheck) addHealthcheckKeys(out, *service.Healthcheck, HealthConfig{});
  // An unset period and one of exactly ten seconds both write nothing.
  if (service.StopGracePeriod && *service.StopGracePeriod != swarm_default::kStopGracePeriod)
    out.madeText("stop_grace_period", composeDuration(*service.StopGracePeriod));
  if (!service.StopSignal.empty()) out.text("stop_signal", service.StopSignal);
  // Init has three states, so an explicit false is written too, unlike the flags below, which
  // appear only when true.
  if (service.Init) out.boolean("init", *service.Init);
  if (service.ReadOnly) out.boolean("read_only", true);
  if (service.TTY) out.boolean("tty", true);
  if (service.OpenStdin) out.boolean("stdin_open", true);
  out.uniqueList("cap_add", service.CapabilityAdd);
  out.uniqueList("cap_drop", service.CapabilityDrop);
  out.textMap("sysctls", service.Sysctls);
  out.uniqueList("dns", service.Nameservers);
  // DNSConfig.Options has no stack-file key: `docker stack deploy` refuses dns_opt.
  out.uniqueList("dns_search", service.Search);
  if (!service.Hosts.empty()) out.madeUniqueList("extra_hosts", extraHosts(service.Hosts));
  keptLabels(out, service.ContainerLabels, isStackLabel);
}

void addPorts(const ServiceDetails& service, MappingBuilder& out) {
  YamlSequence ports;
  for (const ServicePort& port : service.Ports) {
    MappingBuilder entry(out.store());
    entry.integer("target", port.TargetPort);
    // A published port of 0 means that none was fixed; without the key, one is picked at the
    // deploy.
    if (port.PublishedPort > 0) entry.integer("published", port.PublishedPort);
    if (!port.Protocol.empty() && port.Protocol != swarm_default::kPortProtocol)
      entry.text("protocol", port.Protocol);
    if (!port.PublishMode.empty() && port.PublishMode != swarm_default::kPortMode)
      entry.text("mode", port.PublishMode);
    ports.push_back({entry.take()});
  }
  if (!ports.empty()) out.node("ports", {std::move(ports)});
}

// Aliases less the service's own key, which the deploy adds to every network.
void addNetworks(const ServiceDetails& service, std::string_view key, SwarmResources& resources,
                 MappingBuilder& out) {
  // Two forms are built side by side, a mapping with settings and a plain list of names, because
  // only after the last network is it known whether one has aliases.
  MappingBuilder networks(out.store());
  std::vector<std::string> names;
  bool anyAliases = false;
  for (const ServiceNetwork& network : service.Networks) {
    const std::string_view name = resources.useNetwork(network.Target);
    // An empty key means that the manager did not describe this network, so there is nothing to
    // refer to and the service's entry is dropped.
    if (name.empty()) continue;
    std::vector<std::string> aliases;
    for (const std::string& alias : network.Aliases) {
      // For the service "shop_web" of the stack "shop" the key is "web", so the aliases "web" and
      // "api" leave only "api".
      if (alias != key) aliases.push_back(alias);
    }
    MappingBuilder settings(out.store());
    if (!aliases.empty()) {
      anyAliases = true;
      settings.madeUniqueList("aliases", std::move(aliases));
    }
    // A network without aliases is added too, with empty settings, since the mapping form must
    // name all of the service's networks once another one needs it.
    networks.mapping(name, std::move(settings));
    names.emplace_back(name);
  }
  // Reached with no names when the service has no networks or none was described; no key is
  // written then.
  if (names.empty()) return;
  if (anyAliases) {
    out.mapping("networks", std::move(networks));
  } else {
    out.node("networks", {out.store().madeValues(std::move(names))});
  }
}

void addVolumes(const ServiceDetails& service, SwarmResources& resources, MappingBuilder& out) {
  YamlSequence volumes;
  for (const MountRequest& mount : service.Mounts) {
    MappingBuilder entry(out.store());
    entry.text("type", mount.Type);
    // Only a named volume goes through useVolume, which also declares it at the top level. A bind
    // mount's path is written as it is, and a mount without a source, such as an anonymous volume,
    // gets no source key.
    if (mount.Type == "volume" && !mount.Source.empty()) {
      entry.text("source", resources.useVolume(mount));
    } else if (!mount.Source.empty()) {
      entry.text("source", mount.Source);
    }
    addMountOptions(entry, mount);
    volumes.push_back({entry.take()});
  }
  if (!volumes.empty()) out.node("volumes", {std::move(volumes)});
}

// Their contents cannot be read back: the file names them, and they must exist before a deploy.
void addFiles(std::string_view key, const std::vector<ServiceFileReference>& files,
              SwarmResources& resources, std::string_view (SwarmResources::*use)(std::string_view),
              MappingBuilder& out) {
  YamlSequence entries;
  for (const ServiceFileReference& file : files) {
    MappingBuilder entry(out.store());
    // The member pointer is useSecret or useConfig. The call does two things: it declares the file
    // at the top level on first use and returns the key to refer to it by.
    entry.text("source", (resources.*use)(file.Name));
    entry.text("target", file.FileName);
    if (file.UID != swarm_default::kFileOwner) entry.text("uid", file.UID);
    if (file.GID != swarm_default::kFileOwner) entry.text("gid", file.GID);
    // The default is an octal literal: 0444 is 292 in decimal. A file with mode 0400, which is
    // 256, therefore gets the key.
    if (file.Mode != swarm_default::kFileMode) entry.integer("mode", file.Mode);
    entries.push_back({entry.take()});
  }
  if (!entries.empty()) out.node(key, {std::move(entries)});
}

}  // namespace

YamlMapping buildSwarmService(const ServiceDetails& service, SwarmResources& resources,
                              TextStore& store) {
  MappingBuilder out(store);
  // This must be the same key that swarmFileText lists the service under, because addNetworks
  // drops the alias equal to it.
  const std::string_view key = withoutNamespace(service.Name, resources.stack());
  addProcessKeys(service, out);
  addPorts(service, out);
  // From here to addFiles the calls also fill the shared resources, so its tables are complete
  // only once this has run for the last service.
  addNetworks(service, key, resources, out);
  addVolumes(service, resources, out);
  addFiles("secrets", service.Secrets, resources, &SwarmResources::useSecret, out);
  addFiles("configs", service.Configs, resources, &SwarmResources::useConfig, out);
  addDeployKeys(service, out);
  return out.take();
}

}  // namespace recompose
