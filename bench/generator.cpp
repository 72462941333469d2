// SPDX-License-Identifier: Apache-2.0
#include "generator.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string_view>

#include "samples.h"

namespace recompose::bench {

namespace {

std::string letters(std::mt19937& random, std::size_t count) {
  std::uniform_int_distribution<int> letter('a', 'z');
  std::string text(count, ' ');
  for (char& c : text)
    c = static_cast<char>(letter(random));
  return text;
}

std::string hexID(std::size_t index) {
  char id[24];
  std::snprintf(id, sizeof id, "%012zx", index);
  return id;
}

std::string serviceName(std::size_t index, std::mt19937& random) {
  return std::string(kStackName) + "_svc" + std::to_string(index + 1) + ".1." + letters(random, 6);
}

std::string imageName(std::size_t index) {
  return "registry.example.com/shop/svc" + std::to_string(index % 50) + ":1." +
         std::to_string(index % 9) + ".0";
}

std::vector<std::size_t> shuffledIndices(std::size_t count, std::mt19937& random) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  return order;
}

}  // namespace

GeneratedStack::GeneratedStack(std::size_t services, std::size_t envEntries) {
  std::mt19937 random(7);
  containers_.reserve(services);
  for (std::size_t index : shuffledIndices(services, random)) {
    Container& container = containers_.emplace_back();
    container.ID = hexID(index);
    container.Name = serviceName(index, random);
    container.Image = imageName(index);
    container.Labels = {{std::string(compose_label::kProject), std::string(kStackName)},
                        {std::string(stack_label::kNamespace), ""}};
    container.Env =
        recompose::TextList(recompose::bench::envEntries(EnvShape::Mix, envEntries, container.ID));
    container.Networks.assign(kNetworkSamples.begin(), kNetworkSamples.end());
  }

  // The shape that the export builds: services by name, each with image, environment, networks.
  YamlMapping serviceMap;
  serviceMap.reserve(containers_.size());
  for (const Container& container : containers_) {
    YamlMapping service;
    service.push_back({"image", {YamlText{container.Image}}});
    service.push_back({"environment", {YamlList(container.Env)}});
    service.push_back({"networks", {YamlList(container.Networks)}});
    serviceMap.push_back({container.Name, {std::move(service)}});
  }
  document_.push_back({"services", {std::move(serviceMap)}});
}

std::vector<std::string> makeKeys(std::size_t count) {
  std::mt19937 random(11);
  std::vector<std::string> keys;
  keys.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string n = std::to_string(i % 9973 + 1);
    switch (i % 6) {
      case 0:
        keys.push_back("shop_web." + n + "." + letters(random, 6));
        break;
      case 1:
        keys.push_back("web" + n);
        break;
      case 2:
        keys.push_back("svc-" + letters(random, 3) + "-" + n);
        break;
      case 3:
        keys.push_back("Caf\xC3\xA9_" + n + "_" + letters(random, 2));
        break;
      case 4:
        keys.push_back(letters(random, 8));
        break;
      default:
        keys.push_back("app_" + n + "_" + std::to_string(i % 97 + 1));
        break;
    }
  }
  std::shuffle(keys.begin(), keys.end(), random);
  return keys;
}

std::string makeListing(std::size_t lines) {
  std::mt19937 random(13);
  std::string listing;
  for (std::size_t i = 0; i < lines; ++i) {
    listing += hexID(i);
    listing += ' ';
    listing += serviceName(i, random);
    listing += ' ';
    listing += imageName(i);
    // A compose project, a swarm stack (its empty project label leaves two blanks), or neither.
    switch (i % 3) {
      case 0:
        listing += " shop \n";
        break;
      case 1:
        listing += "  shop\n";
        break;
      default:
        listing += "  \n";
        break;
    }
  }
  return listing;
}

std::vector<std::string> makeInspections(std::size_t count, std::size_t envEntries,
                                         EnvShape shape) {
  std::vector<std::string> outputs(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string& output = outputs[i];
    output = "[[";
    const std::vector<std::string> entries =
        recompose::bench::envEntries(shape, envEntries, hexID(i));
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (k > 0) output += ',';
      appendJsonString(output, entries[k]);
    }
    output += ']';
    for (std::string_view network : kNetworkSamples) {
      output += ',';
      appendJsonString(output, network);
    }
    output += "]\n";
  }
  return outputs;
}

}  // namespace recompose::bench
