// SPDX-License-Identifier: Apache-2.0
#pragma once
// A made-up engine's compose project, as the docker client shows it: its listing, and the full
// inspections of its containers, images, networks and volumes, laid out as a 20.10 engine's are
// (every field, four blanks a level, overlay2's paths) for a container of docker-compose 1.29.2.
// Container i (its ID the 12 hex digits of i, then more) is service svc<i+1> of project shop, on
// the networks shop_default and shop_back, with the named volume shop_data<i % 20> and a bind
// mount, a published port on every tenth; its image is one of 450, named as in the listing. A
// network's object names every container on it, as the engine's does. The fake client and the
// in-process benchmarks share it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "samples.h"

namespace recompose::bench {

struct FakeEngine {
  std::size_t containers = 10;
  std::size_t envEntries = 20;
  EnvShape shape = EnvShape::Mix;
  std::size_t wordsBytes = 0;  // for EnvShape::Words; 0: their own size
};

// `docker ps` with the listing template: newest first, the IDs counting down.
std::string fakeListing(std::size_t containers);

// Appends what `docker KIND inspect NAME...` prints, KIND one of container, image, network and
// volume; false at the first name that the engine does not know, left in `unknown`.
bool fakeInspect(const FakeEngine& engine, std::string_view kind,
                 const std::vector<std::string_view>& names, std::string& out,
                 std::string_view& unknown);

// What a full export of the whole project asks of each kind, in the order it first meets them.
struct FakeStackQuestions {
  std::vector<std::string> containers, images, networks, volumes;
};
FakeStackQuestions fakeStackQuestions(const FakeEngine& engine);

}  // namespace recompose::bench
