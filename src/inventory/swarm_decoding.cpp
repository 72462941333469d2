// SPDX-License-Identifier: Apache-2.0
// `docker service inspect`: a swarm service's definition.

#include "inventory/swarm_decoding.h"

#include "inventory/details_fields.h"

namespace recompose {

namespace {

using json::Fields;

void decodeResources(const Fields& resources, ServiceResources& out) {
  resources.integer("NanoCPUs", out.NanoCPUs);
  resources.integer("MemoryBytes", out.MemoryBytes);
}

void decodeUpdateConfig(const Fields& config, ServiceUpdateConfig& out) {
  config.integer("Parallelism", out.Parallelism);
  config.integer("Delay", out.Delay);
  config.text("FailureAction", out.FailureAction);
  config.integer("Monitor", out.Monitor);
  config.number("MaxFailureRatio", out.MaxFailureRatio);
  config.text("Order", out.Order);
}

// Secrets and configs differ only in the names of their two keys.
void decodeFileReferences(const Fields& definition, std::string_view key, std::string_view idKey,
                          std::string_view nameKey, std::vector<ServiceFileReference>& out) {
  definition.objects(key, [&](const Fields& item) {
    ServiceFileReference& reference = out.emplace_back();
    const Fields file = item.object("File");
    file.text("Name", reference.FileName);
    file.text("UID", reference.UID);
    file.text("GID", reference.GID);
    file.integer("Mode", reference.Mode);
    item.text(idKey, reference.Id);
    item.text(nameKey, reference.Name);
  });
}

void decodeContainerSpec(const Fields& definition, ServiceDetails& service) {
  definition.text("Image", service.Image);
  definition.textMap("Labels", service.ContainerLabels);
  definition.texts("Command", service.Command);
  definition.texts("Args", service.Args);
  definition.text("Hostname", service.Hostname);
  definition.texts("Env", service.Env);
  definition.text("Dir", service.Dir);
  definition.text("User", service.User);
  definition.boolean("Init", service.Init);
  definition.text("StopSignal", service.StopSignal);
  definition.boolean("TTY", service.TTY);
  definition.boolean("OpenStdin", service.OpenStdin);
  definition.boolean("ReadOnly", service.ReadOnly);
  definition.objects("Mounts", [&](const Fields& item) {
    decodeMountRequest(item, service.Mounts.emplace_back());
  });
  definition.integer("StopGracePeriod", service.StopGracePeriod);
  readHealthcheck(definition, "Healthcheck", service.Healthcheck);
  definition.texts("Hosts", service.Hosts);
  const Fields dns = definition.object("DNSConfig");
  dns.texts("Nameservers", service.Nameservers);
  dns.texts("Search", service.Search);
  dns.texts("Options", service.Options);
  decodeFileReferences(definition, "Secrets", "SecretID", "SecretName", service.Secrets);
  decodeFileReferences(definition, "Configs", "ConfigID", "ConfigName", service.Configs);
  definition.textMap("Sysctls", service.Sysctls);
  definition.texts("CapabilityAdd", service.CapabilityAdd);
  definition.texts("CapabilityDrop", service.CapabilityDrop);
}

void decodeTaskTemplate(const Fields& task, ServiceDetails& service) {
  const Fields container = task.object("ContainerSpec");
  decodeContainerSpec(container, service);
  const Fields resources = task.object("Resources");
  const Fields limits = resources.object("Limits");
  decodeResources(limits, service.Limits);
  const Fields reservations = resources.object("Reservations");
  decodeResources(reservations, service.Reservations);
  const Fields restart = task.object("RestartPolicy");
  restart.text("Condition", service.RestartPolicy.Condition);
  restart.integer("Delay", service.RestartPolicy.Delay);
  restart.integer("MaxAttempts", service.RestartPolicy.MaxAttempts);
  restart.integer("Window", service.RestartPolicy.Window);
  const Fields placement = task.object("Placement");
  placement.texts("Constraints", service.Constraints);
  placement.objects("Preferences", [&](const Fields& item) {
    const Fields spread = item.object("Spread");
    spread.text("SpreadDescriptor", service.Preferences.emplace_back());
  });
  placement.integer("MaxReplicas", service.MaxReplicas);
  task.objects("Networks", [&](const Fields& item) {
    ServiceNetwork& network = service.Networks.emplace_back();
    item.text("Target", network.Target);
    item.texts("Aliases", network.Aliases);
  });
}

void decodeService(const Fields& element, ServiceDetails& service) {
  element.text("ID", service.Id);
  const Fields definition = element.object("Spec");
  definition.text("Name", service.Name);
  definition.textMap("Labels", service.Labels);
  const Fields task = definition.object("TaskTemplate");
  decodeTaskTemplate(task, service);
  const Fields mode = definition.object("Mode");
  service.Global = mode.has("Global");
  const Fields replicated = mode.object("Replicated");
  replicated.integer("Replicas", service.Replicas);
  const Fields update = definition.object("UpdateConfig");
  decodeUpdateConfig(update, service.UpdateConfig);
  const Fields rollback = definition.object("RollbackConfig");
  decodeUpdateConfig(rollback, service.RollbackConfig);
  const Fields endpoint = definition.object("EndpointSpec");
  endpoint.text("Mode", service.EndpointMode);
  endpoint.objects("Ports", [&](const Fields& item) {
    ServicePort& port = service.Ports.emplace_back();
    item.text("Protocol", port.Protocol);
    item.integer("TargetPort", port.TargetPort);
    item.integer("PublishedPort", port.PublishedPort);
    item.text("PublishMode", port.PublishMode);
  });
}

}  // namespace

Result<std::vector<ServiceDetails>> decodeServiceDetails(std::string_view output,
                                                         std::size_t first) {
  return json::decodeArray<ServiceDetails>("docker service inspect", "service", output, first,
                                           decodeService);
}

}  // namespace recompose
