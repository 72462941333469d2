// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a swarm manager says of a stack's services (`docker service inspect`): the records that a
// stack file is written from. Each field names the JSON it comes from, under Spec. As in
// details.h, a JSON null or an absent key reads as empty or as the field's default, and an
// optional field as no value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inventory/details.h"

namespace recompose {

// TaskTemplate.RestartPolicy. Delay and Window are optional: the client leaves them out when they
// were not given.
struct ServiceRestartPolicy {
  std::string Condition;              // "none", "on-failure", "any"
  std::optional<std::int64_t> Delay;  // nanoseconds
  std::optional<std::int64_t> MaxAttempts;
  std::optional<std::int64_t> Window;
};

// UpdateConfig and RollbackConfig.
struct ServiceUpdateConfig {
  std::int64_t Parallelism = 0;
  std::int64_t Delay = 0;     // nanoseconds
  std::string FailureAction;  // "pause", "continue", "rollback"
  std::int64_t Monitor = 0;
  double MaxFailureRatio = 0;
  std::string Order;  // "stop-first", "start-first"
};

// TaskTemplate.Resources.Limits or .Reservations.
struct ServiceResources {
  std::int64_t NanoCPUs = 0;
  std::int64_t MemoryBytes = 0;
};

// One entry of EndpointSpec.Ports.
struct ServicePort {
  std::string Protocol;  // "tcp", "udp", "sctp"
  std::int64_t TargetPort = 0;
  std::int64_t PublishedPort = 0;  // 0: none
  std::string PublishMode;         // "ingress", "host"
};

// One entry of TaskTemplate.Networks: networks are named by ID.
struct ServiceNetwork {
  std::string Target;
  std::vector<std::string> Aliases;
};

// One entry of ContainerSpec.Secrets or .Configs.
struct ServiceFileReference {
  std::string FileName;  // File.Name: the target path
  std::string UID;
  std::string GID;
  std::int64_t Mode = 0;
  std::string Id;    // SecretID or ConfigID
  std::string Name;  // SecretName or ConfigName: the object's own name
};

// One service of `docker service inspect`.
struct ServiceDetails {
  std::string Id;    // ID
  std::string Name;  // Spec.Name, with its stack's "NAMESPACE_" in front
  TextMap Labels;    // Spec.Labels: the service's, com.docker.stack.* included

  // TaskTemplate.ContainerSpec
  std::string Image;        // the reference, pinned "@sha256:..." when the client resolved it
  TextMap ContainerLabels;  // Labels
  std::vector<std::string> Command;  // the entrypoint
  std::vector<std::string> Args;     // the command
  std::string Hostname;
  std::vector<std::string> Env;
  std::string Dir;
  std::string User;
  std::optional<bool> Init;
  std::string StopSignal;
  bool TTY = false;
  bool OpenStdin = false;
  bool ReadOnly = false;
  std::vector<MountRequest> Mounts;
  std::optional<std::int64_t> StopGracePeriod;  // nanoseconds
  std::optional<HealthConfig> Healthcheck;
  std::vector<std::string> Hosts;        // "IP name"
  std::vector<std::string> Nameservers;  // DNSConfig
  std::vector<std::string> Search;
  std::vector<std::string> Options;
  std::vector<ServiceFileReference> Secrets;
  std::vector<ServiceFileReference> Configs;
  TextMap Sysctls;
  std::vector<std::string> CapabilityAdd;  // "CAP_NET_ADMIN"
  std::vector<std::string> CapabilityDrop;

  // TaskTemplate
  ServiceResources Limits;
  ServiceResources Reservations;
  ServiceRestartPolicy RestartPolicy;
  std::vector<std::string> Constraints;  // Placement
  std::vector<std::string> Preferences;  // Placement.Preferences[].Spread.SpreadDescriptor
  std::int64_t MaxReplicas = 0;          // Placement.MaxReplicas; 0: no limit
  std::vector<ServiceNetwork> Networks;

  bool Global = false;  // Mode.Global, else Mode.Replicated
  std::int64_t Replicas = 0;
  ServiceUpdateConfig UpdateConfig;
  ServiceUpdateConfig RollbackConfig;
  std::string EndpointMode;  // EndpointSpec.Mode: "vip", "dnsrr"
  std::vector<ServicePort> Ports;
};

// Everything a manager tells of one swarm stack.
struct SwarmStackDetails {
  std::vector<ServiceDetails> Services;  // in the client's order
  std::vector<NetworkDetails> Networks;  // those the services use
};

}  // namespace recompose
