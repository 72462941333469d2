// SPDX-License-Identifier: Apache-2.0
#pragma once
// What becomes of each setting that `docker inspect` holds for a container, in one table: written
// to the file (as which key), left out (it is always a default, or follows from other settings),
// noted (a line on standard error when it holds what the file cannot carry), or no setting at all
// (state that the engine fills in). The export's notes come from the noted rows, and the tests
// hold every inspection they capture, and every builder, to the table.

#include <span>
#include <string>
#include <string_view>

#include "inventory/details.h"

namespace recompose {

enum class Fate {
  written,      // by the builders, as the row's keys, where it differs from the image and engine
  leftOut,      // never written: always a default, or what other settings give
  noted,        // no key of docker-compose 1.29.2 takes it: a note where it is not the default
  notASetting,  // the engine's state (IDs, paths, times, counters): nothing to recreate
};

// What a noted setting loses for one container: empty where it holds its default, else the text
// that the note gives after the services it names.
using LostSetting = std::string (*)(const ContainerDetails& container, const EngineInfo& engine);

struct SettingFate {
  // A JSON path in an inspection: members joined by ".", "[]" for the items of an array and "*"
  // for every key of an object ("NetworkSettings.Networks.*.Aliases"). A row covers its path and
  // everything under it.
  std::string_view path;
  Fate fate;
  // written: the compose keys; left out, not a setting: why; noted: the flag that set it.
  std::string_view text;
  LostSetting lost = nullptr;  // noted rows whose note the table makes; others have their own
};

// Every row.
std::span<const SettingFate> settingFates();

// The row that covers `path` (the longest), or null.
const SettingFate* settingFateOf(std::string_view path);

// Whether some row lies below `path`: then each member of what `path` holds needs a row of its own.
bool settingFateUnder(std::string_view path);

}  // namespace recompose
