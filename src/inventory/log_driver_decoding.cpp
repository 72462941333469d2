// SPDX-License-Identifier: Apache-2.0
// `docker info`'s default log driver, printed by its template as one JSON string.

#include "inventory/details_decoding.h"
#include "inventory/json_fields.h"

namespace recompose {

Result<std::string> decodeLogDriver(std::string_view output) {
  constexpr std::string_view kCommand = "docker info";
  const Result<json_fields::Json> value = json_fields::parseValue(output);
  if (!value.ok()) return errorIn(kCommand, value.error().message);
  if (!value.value().is_string()) return errorIn(kCommand, "LoggingDriver is not a string");
  return value.value().get<std::string>();
}

}  // namespace recompose
