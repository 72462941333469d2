// SPDX-License-Identifier: Apache-2.0
#pragma once
// The compose file's quantities, written so that docker-compose reads back the engine's exact
// value: durations, byte sizes, CPU counts.

#include <cstdint>
#include <string>

namespace recompose {

// A duration of `nanoseconds` (not negative) as compose writes one: "1m30s", "500ms", "0s".
// A duration finer than a millisecond takes decimal seconds, "1.000000500s": compose adds the
// parts up in floating point, and only these two forms were found to come back exact.
std::string composeDuration(std::int64_t nanoseconds);

// A positive byte count in the largest unit that holds it whole ("512m", "1g", "64k"), or empty
// when none does: the count is then written as a plain integer.
std::string composeByteSize(std::int64_t bytes);

// HostConfig.NanoCpus as the decimal `cpus:` value that docker-compose 1.29.2 turns back into
// the same count, or empty when it has none. It refuses a number whose product with 1e9 is not a
// whole number in floating point ("1.001" is refused), so only some counts can be written here;
// they include every count that it sets itself.
std::string composeCpus(std::int64_t nanoCpus);

// The same count as deploy.resources.limits.cpus, which docker-compose reads without that check
// and truncates after the multiplication: the shortest decimal that survives, and failing that
// one half nanosecond above the count ("1.0010000005").
std::string composeDeployCpus(std::int64_t nanoCpus);

// A CPU count of `nanoCpus` as the exact decimal, "0.25": `docker stack deploy` reads `cpus:` as
// an exact fraction and refuses one finer than a nanosecond CPU.
std::string exactCpus(std::int64_t nanoCpus);

}  // namespace recompose
