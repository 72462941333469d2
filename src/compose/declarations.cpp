// SPDX-License-Identifier: Apache-2.0
#include "compose/declarations.h"

#include "compose/engine_defaults.h"

namespace recompose {

MappingBuilder externalDeclaration(TextStore& store, std::string_view name) {
  MappingBuilder out(store);
  out.boolean("external", true);
  out.text("name", name);
  return out;
}

void keptLabels(MappingBuilder& out, const TextMap& labels, bool (*isOwn)(std::string_view key)) {
  MappingBuilder kept(out.store());
  for (const auto& [key, value] : labels) {
    if (!isOwn(key)) kept.text(key, value);
  }
  if (!kept.empty()) out.mapping("labels", std::move(kept));
}

void addDriverSettings(MappingBuilder& out, const NetworkDetails& network,
                       const std::function<bool(const IpamPool& pool)>& isAssigned,
                       bool subnetsAskedFor) {
  TextStore& store = out.store();
  MappingBuilder options(store);
  for (const auto& [key, value] : network.Options) {
    if (!engine_default::isEngineNetworkOption(key)) options.text(key, value);
  }
  if (!options.empty()) out.mapping("driver_opts", std::move(options));

  MappingBuilder ipam(store);
  if (!network.IpamDriver.empty() && network.IpamDriver != "default") {
    ipam.text("driver", network.IpamDriver);
  }
  YamlSequence pools;
  for (const IpamPool& pool : network.IpamConfig) {
    if (isAssigned(pool)) continue;
    MappingBuilder config(store);
    if (!pool.Subnet.empty()) config.text("subnet", pool.Subnet);
    if (!pool.IPRange.empty()) config.text("ip_range", pool.IPRange);
    if (!pool.Gateway.empty() && (subnetsAskedFor || !engine_default::isEngineGateway(pool))) {
      config.text("gateway", pool.Gateway);
    }
    config.textMap("aux_addresses", pool.AuxiliaryAddresses);
    if (!config.empty()) pools.push_back({config.take()});
  }
  if (!pools.empty()) ipam.node("config", {std::move(pools)});
  ipam.textMap("options", network.IpamOptions);
  if (!ipam.empty()) out.mapping("ipam", std::move(ipam));
}

void addMountOptions(MappingBuilder& item, const MountRequest& mount) {
  item.text("target", mount.Target);
  if (mount.ReadOnly) item.boolean("read_only", true);
  if (!mount.Consistency.empty() && mount.Consistency != "default")
    item.text("consistency", mount.Consistency);
  if (!mount.BindPropagation.empty()) {
    MappingBuilder bind(item.store());
    bind.text("propagation", mount.BindPropagation);
    item.mapping("bind", std::move(bind));
  }
  if (mount.VolumeNoCopy) {
    MappingBuilder volume(item.store());
    volume.boolean("nocopy", true);
    item.mapping("volume", std::move(volume));
  }
  if (mount.TmpfsSize > 0) {
    MappingBuilder tmpfs(item.store());
    tmpfs.integer("size", mount.TmpfsSize);
    item.mapping("tmpfs", std::move(tmpfs));
  }
}

}  // namespace recompose
