// SPDX-License-Identifier: Apache-2.0
// Fuzzes the JSON reader and the decoders of the full inspections on it.
//
// The reader is held to nlohmann-json (tests/unit/json_oracle.h): fed the same bytes, both give the
// same verdict and the same values, but that the reader refuses a value it builds that nests
// deeper than its bound. Read with a list of members to build, the reader gives the same verdict
// too: what it does not build it checks as strictly. Every decoder either reads the text or gives
// one line that names its command; a decoder that reads it was given an array of objects, one
// record each.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "inventory/details_decoding.h"
#include "json_oracle.h"

namespace {

using fuzz::check;
using recompose::json_oracle::Json;

template <typename Records>
void checkDecoded(const recompose::Result<Records>& decoded, std::string_view command,
                  const std::optional<Json>& parsed) {
  if (!decoded.ok()) {
    const std::string& message = decoded.error().message;
    check(message.starts_with(std::string(command) + ": "), "an error names its command");
    check(message.find('\n') == std::string::npos, "an error is one line");
    return;
  }
  check(parsed.has_value(), "only JSON is read");
  check(parsed->is_array() && decoded.value().size() == parsed->size(),
        "one record for each element");
  for (const Json& element : *parsed)
    check(element.is_object(), "only objects are read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace recompose;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const char* disagreement = json_oracle::disagreement(input);
  if (disagreement) fuzz::fail(disagreement);

  // A few members built, the rest only checked, as the decoders read a container.
  static constexpr json::Member kInner[] = {{"b"}, {"Networks"}};
  static constexpr json::Member kKeep[] = {{"a", kInner}, {"Id"}, {"Config"}};
  const std::optional<Json> parsed = json_oracle::libraryParse(input);
  const json_oracle::ArrayRead kept = json_oracle::readArray(input, kKeep);
  if (parsed && parsed->is_array()) {
    check(!kept.refusal || *kept.refusal == json::Refusal::too_deep,
          "an array is read, whatever is not built");
    if (!kept.refusal) check(kept.elements.size() == parsed->size(), "every element is read");
  } else {
    check(kept.refusal.has_value(), "what is not built is checked");
  }

  checkDecoded(decodeContainerDetails(input), "docker inspect", parsed);
  checkDecoded(decodeImageDetails(input), "docker image inspect", parsed);
  checkDecoded(decodeNetworkDetails(input), "docker network inspect", parsed);
  checkDecoded(decodeVolumeDetails(input), "docker volume inspect", parsed);
  return 0;
}
