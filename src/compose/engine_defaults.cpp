// SPDX-License-Identifier: Apache-2.0
#include "compose/engine_defaults.h"

#include <array>
#include <charconv>
#include <optional>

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

}  // namespace

std::optional<Ipv4Subnet> parseIpv4Subnet(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint32_t> address = parseIpv4(text.substr(0, slash));
  const std::string_view prefixText = text.substr(slash + 1);
  int prefix = 0;
  const auto [next, error] =
      std::from_chars(prefixText.data(), prefixText.data() + prefixText.size(), prefix);
  if (!address || error != std::errc() || next != prefixText.data() + prefixText.size() ||
      prefix < 0 || prefix > 32) {
    return std::nullopt;
  }
  return Ipv4Subnet{*address, prefix};
}

bool isEngineHostname(const ContainerDetails& container) {
  return container.Hostname.size() == 12 && container.Id.starts_with(container.Hostname);
}

bool isFirstAddress(std::string_view subnet, std::string_view gateway) {
  if (const std::optional<Ipv4Subnet> v4 = parseIpv4Subnet(subnet)) {
    const std::optional<std::uint32_t> address = parseIpv4(gateway);
    const std::uint32_t mask = v4->prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - v4->prefix);
    return address && v4->prefix < 31 && *address == (v4->address & mask) + 1;
  }
  const std::size_t slash = subnet.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view prefix = subnet.substr(0, slash);
  return prefix.ends_with("::") && gateway.size() == prefix.size() + 1 &&
         gateway.starts_with(prefix) && gateway.back() == '1';
}

bool isEngineAssignedPool(const IpamPool& pool) {
  if (!pool.IPRange.empty() || !pool.AuxiliaryAddresses.empty()) return false;
  const std::optional<Ipv4Subnet> subnet = parseIpv4Subnet(pool.Subnet);
  if (!subnet || !isFirstAddress(pool.Subnet, pool.Gateway)) return false;
  const std::uint32_t a = subnet->address >> 24;
  const std::uint32_t b = (subnet->address >> 16) & 0xFF;
  const std::uint32_t c = (subnet->address >> 8) & 0xFF;
  const std::uint32_t d = subnet->address & 0xFF;
  if (a == 172 && b >= 17 && b <= 31) return subnet->prefix == 16 && c == 0 && d == 0;
  if (a == 192 && b == 168) return subnet->prefix == 20 && c % 16 == 0 && d == 0;
  return false;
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
