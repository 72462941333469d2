// SPDX-License-Identifier: Apache-2.0
// Fuzzes the decoding of a swarm manager's answers: `docker service inspect` and the manager
// question (docker info). Whatever the bytes, a decoder gives records or one line that names its
// command, and every text it gives is UTF-8. The first byte chooses the decoder. Whatever services
// decode, the stack file is written from them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_support.h"
#include "inventory/engine_info.h"
#include "inventory/swarm_decoding.h"
#include "swarm/swarm_file.h"

namespace {

using fuzz::check;

void checkError(const recompose::Error& error, std::string_view command) {
  check(error.message.starts_with(std::string(command) + ": "), "an error names its command");
  check(error.message.find('\n') == std::string::npos, "an error is one line");
}

void checkTexts(const recompose::ServiceDetails& service) {
  for (std::string_view text : {std::string_view(service.Name), std::string_view(service.Image),
                                std::string_view(service.Hostname), std::string_view(service.User)})
    check(fuzz::isValidUtf8(text), "decoded texts are UTF-8");
  for (const auto* list : {&service.Env, &service.Args, &service.Command, &service.Constraints})
    for (const std::string& text : *list)
      check(fuzz::isValidUtf8(text), "decoded list entries are UTF-8");
  for (const auto& [key, value] : service.Labels)
    check(fuzz::isValidUtf8(key) && fuzz::isValidUtf8(value), "decoded labels are UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with('\x01')) {
    auto engine = recompose::decodeEngineInfo(input.substr(1));
    if (!engine.ok()) checkError(engine.error(), "docker info");
    return 0;
  }
  auto decoded = recompose::decodeServiceDetails(input);
  if (!decoded.ok()) {
    checkError(decoded.error(), "docker service inspect");
    return 0;
  }
  for (const recompose::ServiceDetails& service : decoded.value())
    checkTexts(service);
  recompose::SwarmStackDetails stack;
  stack.Services = std::move(decoded.value());
  auto text = recompose::swarmFileText("full", stack);
  check(text.ok(), "a stack file is written from any decoded services");
  check(fuzz::isValidUtf8(text.value()), "the stack file is UTF-8");
  return 0;
}
