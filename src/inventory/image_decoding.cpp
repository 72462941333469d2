// SPDX-License-Identifier: Apache-2.0
// `docker image inspect`: the defaults that an image gives its containers.

#include "inventory/details_decoding.h"
#include "inventory/details_fields.h"

namespace recompose {

namespace {

using json::Fields;

void decodeImage(const Fields& element, ImageDetails& image) {
  element.text("Id", image.Id);
  const Fields config = element.object("Config");
  config.texts("Env", image.Env);
  readWords(config, "Cmd", image.Cmd);
  readWords(config, "Entrypoint", image.Entrypoint);
  config.text("WorkingDir", image.WorkingDir);
  config.text("User", image.User);
  config.textMap("Labels", image.Labels);
  config.keys("ExposedPorts", image.ExposedPorts);
  config.keys("Volumes", image.Volumes);
  readHealthcheck(config, "Healthcheck", image.Healthcheck);
  readSignal(config, "StopSignal", image.StopSignal);
}

// The members that decodeImage reads: not the ContainerConfig, layers and storage paths that
// make up most of the text.
constexpr json::Member kImageMembers[] = {{"Id"}, {"Config"}};

}  // namespace

Result<std::vector<ImageDetails>> decodeImageDetails(std::string_view output, std::size_t first) {
  return json::decodeArray<ImageDetails>("docker image inspect", "image", output, first,
                                         decodeImage, kImageMembers);
}

}  // namespace recompose
