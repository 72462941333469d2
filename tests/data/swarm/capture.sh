#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Captures the JSON that the swarm decoder's unit tests read: on a private one-node swarm, the
# round trip's stack (tests/system/swarm/recreate.yml) and a minimal one, each service's
# `docker service inspect` and the `docker network inspect` of the networks they use.
# Usage (root): tests/data/swarm/capture.sh   — rewrites the .json files beside it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
source "$root/scripts/lib/engine.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/recompose-capture.XXXXXX")
trap 'engine_stop; rm -rf "$work"' EXIT
engine_start "$work/engine"
engine_import_busybox swarm/busybox:1.36
docker swarm init --advertise-addr 127.0.0.1 >/dev/null
echo secret | docker secret create api-token - >/dev/null
echo settings | docker config create app-settings - >/dev/null
docker network create --driver overlay --attachable shared-net >/dev/null
printf 'version: "3.8"\nservices:\n  app:\n    image: swarm/busybox:1.36\n' >"$work/minimal.yml"
export HOME=$work
docker stack deploy --resolve-image never -c "$work/minimal.yml" minimal >/dev/null
docker stack deploy --resolve-image never -c "$root/tests/system/swarm/recreate.yml" full >/dev/null
for stack in minimal full; do
  mapfile -t ids < <(docker service ls -q --filter "label=com.docker.stack.namespace=$stack")
  docker service inspect "${ids[@]}" >"$here/$stack-services.json"
  # In the order first named, as recompose asks for them.
  mapfile -t networks < <(docker service inspect "${ids[@]}" \
    --format '{{range .Spec.TaskTemplate.Networks}}{{.Target}}{{"\n"}}{{end}}' | awk 'NF && !seen[$0]++')
  docker network inspect "${networks[@]}" >"$here/$stack-networks.json"
done
docker info --format '{"Swarm":{"ControlAvailable":{{json .Swarm.ControlAvailable}}},"LoggingDriver":{{json .LoggingDriver}},"DefaultAddressPools":{{json .DefaultAddressPools}}}' >"$here/manager-info.json"
