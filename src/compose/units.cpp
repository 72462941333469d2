// SPDX-License-Identifier: Apache-2.0
#include "compose/units.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <utility>

namespace recompose {
namespace {

constexpr std::int64_t kMillisecond = 1'000'000;
constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;

// `value` / 10^digits written with `digits` decimals, trailing zeros and a bare point dropped.
std::string decimal(std::int64_t value, int digits) {
  if (digits == 0) return std::to_string(value);
  std::int64_t scale = 1;
  for (int i = 0; i < digits; ++i)
    scale *= 10;
  std::string out = std::to_string(value / scale);
  std::string fraction = std::to_string(value % scale);
  fraction.insert(0, static_cast<std::size_t>(digits) - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0')
    fraction.pop_back();
  if (!fraction.empty()) out += '.' + fraction;
  return out;
}

// Python's float(text), which like from_chars rounds to the nearest double.
double parseDouble(std::string_view text) {
  double number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

// The shortest plain decimal that reads back as `number`.
std::string shortestDecimal(double number) {
  std::array<char, 64> buffer{};
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, std::chars_format::fixed);
  return error == std::errc() ? std::string(buffer.data(), end) : std::string();
}

}  // namespace

std::string composeDuration(std::int64_t nanoseconds) {
  if (nanoseconds <= 0) return "0s";
  std::string out;
  const auto part = [&out, &nanoseconds](std::int64_t size, std::string_view unit) {
    if (nanoseconds < size) return;
    out += std::to_string(nanoseconds / size);
    out += unit;
    nanoseconds %= size;
  };
  part(kHour, "h");
  part(kMinute, "m");
  if (nanoseconds % kMillisecond == 0) {
    part(kSecond, "s");
    part(kMillisecond, "ms");
  } else {
    out += decimal(nanoseconds, 9) + "s";
  }
  return out;
}

std::string composeByteSize(std::int64_t bytes) {
  constexpr std::array<std::pair<std::int64_t, char>, 3> kUnits{
      {{1024 * 1024 * 1024, 'g'}, {1024 * 1024, 'm'}, {1024, 'k'}}};
  if (bytes <= 0) return {};
  for (const auto& [size, unit] : kUnits) {
    if (bytes % size == 0) return std::to_string(bytes / size) + unit;
  }
  return {};
}

std::string exactCpus(std::int64_t nanoCpus) {
  return decimal(nanoCpus, 9);
}

std::string composeCpus(std::int64_t nanoCpus) {
  // The doubles next to the quotient are the only ones whose product can be the count.
  constexpr int kNeighbours = 8;
  double candidate = static_cast<double>(nanoCpus) / 1e9;
  for (int i = 0; i < kNeighbours; ++i)
    candidate = std::nextafter(candidate, 0.0);
  std::string best;
  for (int i = 0; i <= 2 * kNeighbours; ++i, candidate = std::nextafter(candidate, 1e300)) {
    const double product = candidate * 1e9;
    if (product != static_cast<double>(nanoCpus) || candidate <= 0) continue;
    std::string text = shortestDecimal(candidate);
    // The text must read back as the same double, whose product was checked.
    if (!text.empty() && parseDouble(text) == candidate &&
        (best.empty() || text.size() < best.size())) {
      best = std::move(text);
    }
  }
  return best;
}

std::string composeDeployCpus(std::int64_t nanoCpus) {
  const auto survives = [nanoCpus](std::string_view text) {
    return static_cast<std::int64_t>(parseDouble(text) * 1e9) == nanoCpus;
  };
  std::int64_t scale = kSecond;
  for (int digits = 0; digits <= 9; ++digits, scale /= 10) {
    // Rounded half up to `digits` decimals.
    std::string text = decimal((nanoCpus + scale / 2) / scale, digits);
    if (survives(text)) return text;
  }
  std::string fraction = std::to_string(nanoCpus % kSecond);
  fraction.insert(0, 9 - fraction.size(), '0');
  return std::to_string(nanoCpus / kSecond) + '.' + fraction + '5';
}

}  // namespace recompose
