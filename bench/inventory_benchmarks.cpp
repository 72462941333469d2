// SPDX-License-Identifier: Apache-2.0
// Reading the client's listing lines and decoding its inspection outputs.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"
#include "inventory/details_decoding.h"
#include "inventory/inspection.h"
#include "inventory/listing.h"
#include "json/json_reader.h"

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
      benchmark::DoNotOptimize(inspection.value());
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

// One `docker inspect` of N containers, made of the ones captured from a real engine, as its
// client prints them: indented, some 8 KiB a container.
std::string makeFullInspection(std::size_t count) {
  std::ifstream in(RECOMPOSE_BENCH_DATA "/engine-containers.json", std::ios::binary);
  const std::string captured{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string_view> elements;
  json::ArrayReader reader(captured, {});
  json::Document element;
  while (reader.next(element) == json::ArrayReader::Next::element)
    elements.push_back(reader.elementText());
  if (elements.empty()) return {};
  std::string output = "[\n    ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) output += ",\n    ";
    output += elements[i % elements.size()];
  }
  return output + "\n]\n";
}

void BM_DecodeContainerDetails(benchmark::State& state) {
  const std::string output = makeFullInspection(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Result<std::vector<ContainerDetails>> details = decodeContainerDetails(output);
    if (!details.ok()) {
      state.SkipWithError(details.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(details.value().data());
  }
  state.SetItemsProcessed(state.range(0) * state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(output.size()) * state.iterations());
}
BENCHMARK(BM_DecodeContainerDetails)->Arg(1000)->Unit(benchmark::kMillisecond);

// The JSON reader alone over the same text, building every member of every element, for no
// decoder.
void BM_ReadFullInspection(benchmark::State& state) {
  const std::string output = makeFullInspection(static_cast<std::size_t>(state.range(0)));
  json::Document element;
  for (auto _ : state) {
    json::ArrayReader reader(output, {});
    while (reader.next(element) == json::ArrayReader::Next::element)
      benchmark::DoNotOptimize(element.nodes.data());
  }
  state.SetItemsProcessed(state.range(0) * state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(output.size()) * state.iterations());
}
BENCHMARK(BM_ReadFullInspection)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace recompose::bench
