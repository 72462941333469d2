// SPDX-License-Identifier: Apache-2.0
// healthcheck: what a check changes of its image's, for both recreate files.
#include <string>
#include <vector>

#include "compose/declarations.h"
#include "compose/units.h"

namespace recompose {
namespace {

void addDuration(MappingBuilder& out, std::string_view key, std::int64_t value,
                 std::int64_t inherited) {
  // The engine fills a zero from the image, so a value equal to the image's needs no key.
  if (value > 0 && value != inherited) out.madeText(key, composeDuration(value));
}

}  // namespace

void addHealthcheckKeys(MappingBuilder& out, const HealthConfig& check, const HealthConfig& image) {
  MappingBuilder fields(out.store());
  if (check.Test.size() == 1 && check.Test[0] == "NONE") {
    // docker-compose turns any `disable` key into the test NONE, false included, and refuses
    // one beside other keys; the engine takes the timings from the image.
    if (image.Test != check.Test) fields.boolean("disable", true);
    if (!fields.empty()) out.mapping("healthcheck", std::move(fields));
    return;
  }
  if (!check.Test.empty() && check.Test != image.Test) fields.list("test", check.Test);
  addDuration(fields, "interval", check.Interval, image.Interval);
  addDuration(fields, "timeout", check.Timeout, image.Timeout);
  addDuration(fields, "start_period", check.StartPeriod, image.StartPeriod);
  if (check.Retries > 0 && check.Retries != image.Retries) fields.integer("retries", check.Retries);
  if (!fields.empty()) out.mapping("healthcheck", std::move(fields));
}

}  // namespace recompose
