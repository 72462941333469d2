// SPDX-License-Identifier: Apache-2.0
// Recreate mode in process, on the full inspections of the fake client's project: decoding them
// into the stack's records, building its compose file from those, and, as the measure of what
// decoding costs at least, the JSON library reading the same text while keeping nothing.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "full_json.h"
#include "inventory/details_decoding.h"
#include "recreate/recreate_file.h"

namespace recompose::bench {

namespace {

// What the stack's four inspections print.
struct StackOutputs {
  std::string containers, images, networks, volumes;
  std::size_t bytes() const {
    return containers.size() + images.size() + networks.size() + volumes.size();
  }
};

std::string answer(const FakeEngine& engine, std::string_view kind,
                   const std::vector<std::string>& names) {
  const std::vector<std::string_view> views(names.begin(), names.end());
  std::string out;
  std::string_view unknown;
  fakeInspect(engine, kind, views, out, unknown);
  return out;
}

// Made once per size and kept.
const StackOutputs& outputsOf(std::size_t containers) {
  static std::map<std::size_t, std::unique_ptr<StackOutputs>> made;
  auto& outputs = made[containers];
  if (!outputs) {
    FakeEngine engine;
    engine.containers = containers;
    const FakeStackQuestions questions = fakeStackQuestions(engine);
    outputs = std::make_unique<StackOutputs>(StackOutputs{
        answer(engine, "container", questions.containers),
        answer(engine, "image", questions.images), answer(engine, "network", questions.networks),
        answer(engine, "volume", questions.volumes)});
  }
  return *outputs;
}

Result<ProjectDetails> decodeStack(const StackOutputs& outputs) {
  ProjectDetails stack;
  Result<std::vector<ContainerDetails>> containers = decodeContainerDetails(outputs.containers);
  if (!containers.ok()) return containers.error();
  Result<std::vector<ImageDetails>> images = decodeImageDetails(outputs.images);
  if (!images.ok()) return images.error();
  Result<std::vector<NetworkDetails>> networks = decodeNetworkDetails(outputs.networks);
  if (!networks.ok()) return networks.error();
  Result<std::vector<VolumeDetails>> volumes = decodeVolumeDetails(outputs.volumes);
  if (!volumes.ok()) return volumes.error();
  stack.Containers = std::move(containers.value());
  stack.Images = std::move(images.value());
  stack.Networks = std::move(networks.value());
  stack.Volumes = std::move(volumes.value());
  stack.Engine.DefaultLogDriver = "json-file";
  return stack;
}

void reportSize(benchmark::State& state, std::size_t bytes) {
  state.SetItemsProcessed(state.range(0) * state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

void BM_DecodeFullInspections(benchmark::State& state) {
  const StackOutputs& outputs = outputsOf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Result<ProjectDetails> stack = decodeStack(outputs);
    if (!stack.ok()) {
      state.SkipWithError(stack.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(stack.value().Containers.data());
  }
  reportSize(state, outputs.bytes());
}
BENCHMARK(BM_DecodeFullInspections)->Arg(1000)->Unit(benchmark::kMillisecond);

// The library's lexer and parser over the same four outputs, building nothing.
void BM_AcceptFullInspections(benchmark::State& state) {
  const StackOutputs& outputs = outputsOf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    bool valid = true;
    for (const std::string* text :
         {&outputs.containers, &outputs.images, &outputs.networks, &outputs.volumes}) {
      valid = nlohmann::json::accept(*text) && valid;
    }
    if (!valid) {
      state.SkipWithError("not JSON");
      return;
    }
  }
  reportSize(state, outputs.bytes());
}
BENCHMARK(BM_AcceptFullInspections)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BuildFullCompose(benchmark::State& state) {
  const StackOutputs& outputs = outputsOf(static_cast<std::size_t>(state.range(0)));
  Result<ProjectDetails> stack = decodeStack(outputs);
  if (!stack.ok()) {
    state.SkipWithError(stack.error().message.c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    Result<std::string> text = recreateComposeText("shop", stack.value());
    if (!text.ok()) {
      state.SkipWithError(text.error().message.c_str());
      return;
    }
    bytes = text.value().size();
    benchmark::DoNotOptimize(text.value().data());
  }
  reportSize(state, bytes);
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildFullCompose)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace recompose::bench
