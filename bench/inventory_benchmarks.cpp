// SPDX-License-Identifier: Apache-2.0
// Reading the client's listing lines and decoding its inspection outputs.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"
#include "inventory/inspection.h"
#include "inventory/listing.h"

namespace recompose::bench {

namespace {

void BM_ParseListing(benchmark::State& state) {
  const std::string listing = makeListing(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<Container> containers;
    LineReader reader(listing);
    while (std::optional<std::string_view> line = reader.next()) {
      if (std::optional<Container> container = parseListingLine(*line)) {
        containers.push_back(std::move(*container));
      }
    }
    benchmark::DoNotOptimize(containers.data());
  }
  state.SetItemsProcessed(state.range(0) * state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(listing.size()) * state.iterations());
}

BENCHMARK(BM_ParseListing)->Arg(10000)->Unit(benchmark::kMillisecond);

void decodeInspections(benchmark::State& state, EnvShape shape) {
  const std::vector<std::string> outputs =
      makeInspections(static_cast<std::size_t>(state.range(0)), 20, shape);
  std::size_t bytes = 0;
  for (const std::string& output : outputs)
    bytes += output.size();
  for (auto _ : state) {
    for (const std::string& output : outputs) {
      Result<Inspection> inspection = decodeInspection("0123456789ab", output);
      if (!inspection.ok()) {
        state.SkipWithError(inspection.error().message.c_str());
        return;
      }
      benchmark::DoNotOptimize(inspection.value().Env.data());
    }
  }
  state.SetItemsProcessed(state.range(0) * state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

void BM_DecodeInspection(benchmark::State& state) {
  decodeInspections(state, EnvShape::Mix);
}
BENCHMARK(BM_DecodeInspection)->Arg(10000)->Unit(benchmark::kMillisecond);

// Outputs that the decoder's fast path takes.
void BM_DecodePlainInspection(benchmark::State& state) {
  decodeInspections(state, EnvShape::Plain);
}
BENCHMARK(BM_DecodePlainInspection)->Arg(10000)->Unit(benchmark::kMillisecond);

// Entries of about 45 bytes in words: plain too, and longer.
void BM_DecodeWordsInspection(benchmark::State& state) {
  decodeInspections(state, EnvShape::Words);
}
BENCHMARK(BM_DecodeWordsInspection)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace recompose::bench
