// SPDX-License-Identifier: Apache-2.0
// `docker info`'s default log driver, printed by its template as one JSON string.

#include <nlohmann/json.hpp>

#include "inventory/details_decoding.h"

namespace recompose {

Result<std::string> decodeLogDriver(std::string_view output) {
  constexpr std::string_view kCommand = "docker info";
  // The parser takes a NUL byte for the end of its input; no JSON text holds one.
  if (output.find('\0') != std::string_view::npos) return errorIn(kCommand, "output is not JSON");
  const nlohmann::json value =
      nlohmann::json::parse(output.begin(), output.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return errorIn(kCommand, "output is not JSON");
  if (!value.is_string()) return errorIn(kCommand, "LoggingDriver is not a string");
  return value.get<std::string>();
}

}  // namespace recompose
