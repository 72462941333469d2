// SPDX-License-Identifier: Apache-2.0
// `docker info`'s default log driver, printed by its template as one JSON string.

#include "inventory/details_decoding.h"
#include "json/json_fields.h"

namespace recompose {

Result<std::string> decodeLogDriver(std::string_view output) {
  constexpr std::string_view kCommand = "docker info";
  json_fields::Document value;
  if (Status read = json_fields::readOutput(kCommand, output, value); !read.ok())
    return read.error();
  const json_fields::Node& root = value.nodes[0];
  if (root.type != json_fields::Node::Type::string)
    return errorIn(kCommand, "LoggingDriver is not a string");
  return std::string(root.text);
}

}  // namespace recompose
