// SPDX-License-Identifier: Apache-2.0
// Fuzzes the decoders of the full inspections and the array splitter beneath them.
//
// The splitter is held to the JSON parser: a text is one JSON array exactly when it splits and
// each of its elements parses on its own, and the elements it finds are the array's. Every
// decoder either reads the text or gives one line that names its command; a decoder that reads it
// was given an array of objects, one record each.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "inventory/details_decoding.h"
#include "inventory/json_array.h"

namespace {

using fuzz::check;
using nlohmann::json;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The parser takes a NUL byte for the end of its input, whatever follows; no JSON text holds one.
bool accepts(std::string_view text) {
  return text.find('\0') == std::string_view::npos && json::accept(text.begin(), text.end());
}

template <typename Records>
void checkDecoded(const recompose::Result<Records>& decoded, std::string_view command,
                  const json* array) {
  if (!decoded.ok()) {
    const std::string& message = decoded.error().message;
    check(message.starts_with(std::string(command) + ": "), "an error names its command");
    check(message.find('\n') == std::string::npos, "an error is one line");
    return;
  }
  check(array != nullptr, "only JSON is read");
  check(array->is_array() && decoded.value().size() == array->size(),
        "one record for each element");
  for (const json& element : *array)
    check(element.is_object(), "only objects are read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  const bool whole = accepts(input);
  json parsed;
  if (whole) parsed = json::parse(input.begin(), input.end());
  const bool isArray = whole && parsed.is_array();

  auto split = recompose::splitJsonArray(input);
  bool pieces = split.ok();
  if (split.ok()) {
    const std::vector<std::string_view>& elements = split.value();
    const char* last = input.data();
    for (std::string_view element : elements) {
      check(!element.empty() && !isBlank(element.front()) && !isBlank(element.back()),
            "an element has no blanks around it");
      check(element.data() >= last && element.data() + element.size() <= input.data() + size,
            "elements lie in the text, in order");
      last = element.data() + element.size();
      pieces = pieces && accepts(element);
    }
    if (isArray && pieces) {
      check(elements.size() == parsed.size(), "as many elements as the array has");
      for (std::size_t i = 0; i < elements.size(); ++i)
        check(json::parse(elements[i].begin(), elements[i].end()) == parsed[i],
              "each element is the array's");
    }
  }
  check(isArray == pieces, "a text is an array exactly when it splits into JSON elements");

  const json* array = isArray ? &parsed : nullptr;
  checkDecoded(recompose::decodeContainerDetails(input), "docker inspect", array);
  checkDecoded(recompose::decodeImageDetails(input), "docker image inspect", array);
  checkDecoded(recompose::decodeNetworkDetails(input), "docker network inspect", array);
  checkDecoded(recompose::decodeVolumeDetails(input), "docker volume inspect", array);
  return 0;
}
