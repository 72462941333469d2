// SPDX-License-Identifier: Apache-2.0
// The YAML writer beside libyaml's emitter on the same documents, and the natural key order.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"
#include "libyaml_emitter.h"
#include "yaml/key_order.h"
#include "yaml/yaml_writer.h"

namespace recompose::bench {

namespace {

constexpr std::size_t kEnvEntries = 20;

// Made once per size and kept: generating the larger stacks costs more than writing them.
const GeneratedStack& stackOf(std::size_t services) {
  static std::map<std::size_t, std::unique_ptr<GeneratedStack>> stacks;
  auto& stack = stacks[services];
  if (!stack) stack = std::make_unique<GeneratedStack>(services, kEnvEntries);
  return *stack;
}

template <typename Write>
void writeDocument(benchmark::State& state, Write write) {
  const YamlMapping& document = stackOf(static_cast<std::size_t>(state.range(0))).document();
  std::size_t bytes = 0;
  for (auto _ : state) {
    Result<std::string> text = write(document);
    if (!text.ok()) {
      state.SkipWithError(text.error().message.c_str());
      return;
    }
    bytes = text.value().size();
    benchmark::DoNotOptimize(text.value().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["output_bytes"] = static_cast<double>(bytes);
}

void BM_WriteYaml(benchmark::State& state) {
  writeDocument(state, [](const YamlMapping& document) { return writeYaml(document); });
}
void BM_LibyamlEmit(benchmark::State& state) {
  writeDocument(state, emitWithLibyaml);
}

BENCHMARK(BM_WriteYaml)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibyamlEmit)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NaturalKeySort(benchmark::State& state) {
  const std::vector<std::string> keys = makeKeys(static_cast<std::size_t>(state.range(0)));
  const std::vector<std::string_view> shuffled(keys.begin(), keys.end());
  std::vector<std::string_view> sorted;
  for (auto _ : state) {
    state.PauseTiming();
    sorted = shuffled;
    state.ResumeTiming();
    std::sort(sorted.begin(), sorted.end(), naturalKeyLess);
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(keys.size()) * state.iterations());
}

BENCHMARK(BM_NaturalKeySort)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace recompose::bench
