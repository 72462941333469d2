// SPDX-License-Identifier: Apache-2.0
#include "capture/restore_script.h"

#include "compose/engine_defaults.h"

namespace recompose {
namespace {

// The bytes a word may hold unquoted. Bytes beyond ASCII match none of the ranges, so a name
// holding "é" is quoted, and so is one holding "~", "*", "$", "#" or a blank.
bool isPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-_./:=,@%+").find(c) != std::string_view::npos;
}

// Only `value` goes through shellWord. `name` is appended as it stands, so callers must pass
// literal text that the shell reads as one word.
void option(std::string& line, std::string_view name, std::string_view value) {
  line += " ";
  line += name;
  line += " ";
  line += shellWord(value);
}

// Quotes key, "=" and value together as one word: the label a with the value "b c" becomes --label
// 'a=b c'. An empty map adds nothing.
void pairs(std::string& line, std::string_view name, const TextMap& map) {
  for (const auto& [key, value] : map)
    option(line, name, key + "=" + value);
}

std::string networkCommand(const NetworkDetails& network,
                           const std::vector<AddressPool>& enginePools) {
  std::string line = "docker network create";
  option(line, "--driver", network.Driver.empty() ? "bridge" : network.Driver);
  if (network.Scope == "swarm") option(line, "--scope", "swarm");
  if (network.Internal) line += " --internal";
  if (network.Attachable) line += " --attachable";
  if (network.EnableIPv6) line += " --ipv6";
  // "default" names the engine's built-in address management, which it uses without the option
  // too.
  if (!network.IpamDriver.empty() && network.IpamDriver != "default")
    option(line, "--ipam-driver", network.IpamDriver);
  pairs(line, "--ipam-opt", network.IpamOptions);
  // A pool is skipped or written as a whole, because a gateway or range whose subnet is absent
  // from the command has no subnet to belong to.
  for (const IpamPool& pool : network.IpamConfig) {
    // A block that the engine picked from its pools is its to pick again.
    if (engine_default::isEngineAssignedPool(pool, enginePools)) continue;
    if (!pool.Subnet.empty()) option(line, "--subnet", pool.Subnet);
    if (!pool.IPRange.empty()) option(line, "--ip-range", pool.IPRange);
    if (!pool.Gateway.empty()) option(line, "--gateway", pool.Gateway);
    pairs(line, "--aux-address", pool.AuxiliaryAddresses);
  }
  pairs(line, "--opt", network.Options);
  pairs(line, "--label", network.Labels);
  // Must stay the last option: after "--" docker reads only positional arguments, so a name that
  // begins with "-" is not taken for a flag. Passing "--" through option() also gets the name
  // quoted.
  option(line, "--", network.Name);
  return line + "\n";
}

std::string volumeCommand(const VolumeDetails& volume) {
  std::string line = "docker volume create";
  option(line, "--driver", volume.Driver.empty() ? "local" : volume.Driver);
  pairs(line, "--opt", volume.Options);
  pairs(line, "--label", volume.Labels);
  option(line, "--", volume.Name);
  return line + "\n";
}

}  // namespace

std::string shellWord(std::string_view text) {
  // Starts false for empty text, which then comes out as '' and still counts as an argument.
  // Returned bare, it would vanish and the next word would take its place.
  bool plain = !text.empty();
  for (const char c : text)
    plain = plain && isPlain(c);
  if (plain) return std::string(text);
  std::string out = "'";
  for (const char c : text) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one is added
    // and a new one opened: it's becomes 'it'\''s'.
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string restoreScript(const RestorePlan& plan) {
  // "set -e" ends the script at the first failing step, so later steps can rely on the networks
  // and volumes made before them. The "cd" to the script's own folder is what makes the relative
  // file paths below resolve wherever it is started.
  std::string text =
      "#!/bin/sh\n"
      "# Brings the captured host back on an empty engine, one step a line: the networks and\n"
      "# volumes that no file here creates, then each compose project in an order that works,\n"
      "# then each swarm stack (on a manager). Run it with sh from anywhere; COMPOSE names the\n"
      "# compose command (default: docker-compose). The images are not in this folder: a "
      "registry,\n"
      "# or docker save and docker load, bring them.\n"
      "set -eu\n"
      "cd \"$(dirname \"$0\")\"\n"
      "COMPOSE=${COMPOSE:-docker-compose}\n";
  if (!plan.networks.empty()) {
    text += "\n# Networks\n";
    for (const NetworkDetails& network : plan.networks)
      text += networkCommand(network, plan.enginePools);
  }
  if (!plan.volumes.empty()) {
    text += "\n# Volumes\n";
    for (const VolumeDetails& volume : plan.volumes)
      text += volumeCommand(volume);
  }
  if (!plan.projects.empty()) {
    text += "\n# Compose projects\n";
    for (const RestoredProject& project : plan.projects) {
      // $COMPOSE stays unquoted so that the shell splits it: COMPOSE="docker compose" runs as a
      // command and its subcommand.
      text += "$COMPOSE -p " + shellWord(project.name) + " -f " + shellWord(project.file) + " up";
      text += project.anyRunning ? " -d\n" : " --no-start\n";
      // "up -d" starts every service of the file, so the containers that were not running are
      // stopped again afterwards: with web running and job exited, the lines are "up -d" and then
      // "docker stop job". A project with nothing running needs no stop, since --no-start only
      // creates its containers.
      if (project.anyRunning && !project.stopped.empty()) {
        text += "docker stop";
        for (const std::string& name : project.stopped) {
          text += ' ';
          text += shellWord(name);
        }
        text += "\n";
      }
    }
  }
  if (!plan.stacks.empty()) {
    text += "\n# Swarm stacks\n";
    for (const RestoredStack& stack : plan.stacks)
      text +=
          "docker stack deploy -c " + shellWord(stack.file) + " " + shellWord(stack.name) + "\n";
  }
  // Everything in this block is written as shell comments: the script itself copies no data, and
  // the reader runs the commands by hand with VOLUME replaced.
  if (!plan.volumesWithData.empty()) {
    text += "\n# The data of these named volumes is not in this folder:\n";
    for (const std::string& volume : plan.volumesWithData)
      text += "#   " + volume + "\n";
    text +=
        "# To copy one, VOLUME, run on the old host:\n"
        "#   docker run --rm -v VOLUME:/from -v \"$PWD\":/to busybox tar -C /from -cf "
        "/to/VOLUME.tar .\n"
        "# then, on the new host, after this script and before the data is needed:\n"
        "#   docker run --rm -v VOLUME:/to -v \"$PWD\":/from busybox tar -C /to -xf "
        "/from/VOLUME.tar\n";
  }
  return text;
}

}  // namespace recompose
