// SPDX-License-Identifier: Apache-2.0
// `docker volume inspect`: a named volume's driver, options and labels.

#include "inventory/details_decoding.h"
#include "json/json_fields.h"

namespace recompose {

namespace {

using json::Fields;

void decodeVolume(const Fields& element, VolumeDetails& volume) {
  element.text("Name", volume.Name);
  element.text("Driver", volume.Driver);
  element.text("Scope", volume.Scope);
  element.textMap("Labels", volume.Labels);
  element.textMap("Options", volume.Options);
}

}  // namespace

Result<std::vector<VolumeDetails>> decodeVolumeDetails(std::string_view output, std::size_t first) {
  return json::decodeArray<VolumeDetails>("docker volume inspect", "volume", output, first,
                                          decodeVolume);
}

}  // namespace recompose
