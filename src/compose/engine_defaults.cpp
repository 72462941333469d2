// SPDX-License-Identifier: Apache-2.0
#include "compose/engine_defaults.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

namespace recompose::engine_default {
namespace {

std::optional<std::uint32_t> parseIpv4(std::string_view text) {
  std::uint32_t address = 0;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at == end || *at != '.') return std::nullopt;
      ++at;
    }
    unsigned value = 0;
    const auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc() || next == at || value > 255) return std::nullopt;
    address = address << 8 | value;
    at = next;
  }
  if (at != end) return std::nullopt;
  return address;
}

// An address of either family, most significant byte first: IPv4 in the first 4 bytes.
struct Address {
  std::array<std::uint8_t, 16> bytes{};
  int width = 32;  // in bits: 32 or 128

  bool operator==(const Address&) const = default;
};

// IPv6 in its usual forms: up to eight groups of hexadecimal digits, one "::" for a run of zero
// groups. The IPv4-mapped tail ("::ffff:1.2.3.4") is not read: such a subnet is never assigned.
std::optional<Address> parseIpv6(std::string_view text) {
  std::array<std::uint16_t, 8> groups{};
  int count = 0;
  int gap = -1;  // where "::" stands, in groups
  std::size_t at = 0;
  if (text.starts_with("::")) {
    gap = 0;
    at = 2;
  }
  while (at < text.size()) {
    unsigned value = 0;
    const auto [next, error] =
        std::from_chars(text.data() + at, text.data() + text.size(), value, 16);
    const std::size_t digits = static_cast<std::size_t>(next - (text.data() + at));
    if (error != std::errc() || digits == 0 || digits > 4 || count == 8) return std::nullopt;
    groups[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(value);
    at += digits;
    if (at == text.size()) break;
    if (text[at] != ':') return std::nullopt;
    ++at;
    if (at < text.size() && text[at] == ':') {
      if (gap >= 0) return std::nullopt;
      gap = count;
      ++at;
    } else if (at == text.size()) {
      return std::nullopt;
    }
  }
  if (gap < 0 ? count != 8 : count == 8) return std::nullopt;
  Address address;
  address.width = 128;
  const int shift = gap < 0 ? 0 : 8 - count;
  for (int i = 0; i < count; ++i) {
    const int place = i < gap || gap < 0 ? i : i + shift;
    address.bytes[static_cast<std::size_t>(2 * place)] = static_cast<std::uint8_t>(groups[i] >> 8);
    address.bytes[static_cast<std::size_t>(2 * place + 1)] =
        static_cast<std::uint8_t>(groups[i] & 0xFF);
  }
  return address;
}

std::optional<Address> parseAddress(std::string_view text) {
  if (const std::optional<std::uint32_t> v4 = parseIpv4(text)) {
    Address address;
    for (int i = 0; i < 4; ++i)
      address.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*v4 >> (24 - 8 * i));
    return address;
  }
  return parseIpv6(text);
}

// "address/prefix" of either family, its address as written.
struct Network {
  Address address;
  int prefix = 0;
};

std::optional<Network> parseNetwork(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<Address> address = parseAddress(text.substr(0, slash));
  const std::string_view prefixText = text.substr(slash + 1);
  int prefix = 0;
  const auto [next, error] =
      std::from_chars(prefixText.data(), prefixText.data() + prefixText.size(), prefix);
  if (!address || error != std::errc() || prefixText.empty() ||
      next != prefixText.data() + prefixText.size() || prefix < 0 || prefix > address->width) {
    return std::nullopt;
  }
  return Network{*address, prefix};
}

// `address` with every bit from `prefix` on cleared.
Address masked(Address address, int prefix) {
  for (int byte = 0; byte < 16; ++byte) {
    const int kept = std::clamp(prefix - 8 * byte, 0, 8);
    address.bytes[static_cast<std::size_t>(byte)] &= static_cast<std::uint8_t>(0xFF00 >> kept);
  }
  return address;
}

Address next(Address address) {
  for (int byte = address.width / 8 - 1; byte >= 0; --byte) {
    if (++address.bytes[static_cast<std::size_t>(byte)] != 0) break;
  }
  return address;
}

// The first address that the engine hands out of `network`: the one past its own address, which
// it keeps back; none in a network of one or two addresses.
std::optional<Address> firstAddress(const Network& network) {
  if (network.prefix >= network.address.width - 1) return std::nullopt;
  return next(masked(network.address, network.prefix));
}

// Whether `subnet` is one of the blocks that `pool` hands out.
bool isBlockOf(const Network& subnet, const AddressPool& pool) {
  const std::optional<Network> base = parseNetwork(pool.Base);
  return base && base->address.width == subnet.address.width && subnet.prefix == pool.Size &&
         pool.Size >= base->prefix &&
         masked(subnet.address, base->prefix) == masked(base->address, base->prefix) &&
         masked(subnet.address, subnet.prefix) == subnet.address;
}

// The engine's own default pools, which it uses unless it is given others.
constexpr std::array<std::pair<std::string_view, int>, 7> kStockPools{{{"172.17.0.0/16", 16},
                                                                       {"172.18.0.0/16", 16},
                                                                       {"172.19.0.0/16", 16},
                                                                       {"172.20.0.0/14", 16},
                                                                       {"172.24.0.0/14", 16},
                                                                       {"172.28.0.0/14", 16},
                                                                       {"192.168.0.0/16", 20}}};

}  // namespace

std::optional<Ipv4Subnet> parseIpv4Subnet(std::string_view text) {
  const std::optional<Network> network = parseNetwork(text);
  if (!network || network->address.width != 32) return std::nullopt;
  std::uint32_t address = 0;
  for (int i = 0; i < 4; ++i)
    address = address << 8 | network->address.bytes[static_cast<std::size_t>(i)];
  return Ipv4Subnet{address, network->prefix};
}

bool isEngineHostname(const ContainerDetails& container) {
  return container.Hostname.size() == 12 && container.Id.starts_with(container.Hostname);
}

bool isFirstAddress(std::string_view subnet, std::string_view gateway) {
  const std::optional<Network> network = parseNetwork(subnet);
  const std::optional<Address> address = parseAddress(gateway);
  if (!network || !address) return false;
  const std::optional<Address> first = firstAddress(*network);
  return first && *first == *address;
}

bool isInDynamicRange(const IpamPool& pool, std::string_view address) {
  const std::optional<Address> parsed = parseAddress(address);
  const std::optional<Network> subnet = parseNetwork(pool.Subnet);
  if (!parsed || !subnet || parsed->width != subnet->address.width) return false;
  const auto contains = [&](const Network& network) {
    return masked(*parsed, network.prefix) == masked(network.address, network.prefix);
  };
  if (!contains(*subnet)) return false;
  if (pool.IPRange.empty()) return true;
  const std::optional<Network> range = parseNetwork(pool.IPRange);
  return range && range->address.width == parsed->width && contains(*range);
}

bool isEngineGateway(const IpamPool& pool) {
  if (pool.IPRange.empty()) return isFirstAddress(pool.Subnet, pool.Gateway);
  const std::optional<Network> subnet = parseNetwork(pool.Subnet);
  const std::optional<Network> range = parseNetwork(pool.IPRange);
  const std::optional<Address> gateway = parseAddress(pool.Gateway);
  if (!subnet || !range || !gateway || range->address.width != subnet->address.width) return false;
  Address first = masked(range->address, range->prefix);
  if (first == masked(subnet->address, subnet->prefix)) first = next(first);
  return first == *gateway;
}

bool isEngineAssignedPool(const IpamPool& pool, std::span<const AddressPool> enginePools) {
  if (!pool.IPRange.empty() || !pool.AuxiliaryAddresses.empty()) return false;
  const std::optional<Network> subnet = parseNetwork(pool.Subnet);
  if (!subnet || !isFirstAddress(pool.Subnet, pool.Gateway)) return false;
  if (enginePools.empty()) {
    return std::any_of(kStockPools.begin(), kStockPools.end(), [&](const auto& stock) {
      return isBlockOf(*subnet, AddressPool{std::string(stock.first), stock.second});
    });
  }
  return std::any_of(enginePools.begin(), enginePools.end(),
                     [&](const AddressPool& engine) { return isBlockOf(*subnet, engine); });
}

bool isEngineSecurityOpt(const ContainerDetails& container, std::string_view option) {
  const bool disablesLabels =
      container.Privileged || container.PidMode == "host" || container.IpcMode == "host";
  return disablesLabels && (option == "label=disable" || option == "label:disable");
}

bool isEngineNetworkOption(std::string_view key) {
  constexpr std::array<std::string_view, 3> kAssigned{
      "com.docker.network.driver.overlay.vxlanid_list", "com.docker.network.windowsshim.hnsid",
      "com.docker.network.windowsshim.networkname"};
  for (const std::string_view assigned : kAssigned) {
    if (key == assigned) return true;
  }
  return false;
}

}  // namespace recompose::engine_default
