#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Captures this folder's fixture afresh: brings compose.yml up with docker-compose through the
# API service of a private podman, then saves, in api/, what the docker client on that socket
# prints for recreate mode's question, listing and inspections, and in podman/ what a `docker`
# that runs podman prints for them (podman's own forms of the question and the listing). The
# state folders show in some paths; they are written as /srv/shop and /srv/podman.
# Needs root, podman, runc, netavark, docker.io, docker-compose, busybox-static.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../scripts/lib/podman.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/recompose-capture.XXXXXX")
trap 'podman_stop; rm -rf "$work"' EXIT
podman_start "$work/podman"
podman_import_busybox e2e/busybox:1.36
podman_service
client=/usr/bin/docker
mkdir -p "$work/site" "$work/out/api" "$work/out/podman"
cp "$here/compose.yml" "$work/"
(cd "$work" && docker-compose -p shop -f compose.yml up -d)
question='{"Swarm":{"ControlAvailable":{{json .Swarm.ControlAvailable}}},"LoggingDriver":{{json .LoggingDriver}},"DefaultAddressPools":{{json .DefaultAddressPools}},"Plugins":{"Log":{{json .Plugins.Log}}}}'
listing='{{.ID}} {{.Names}} {{.Image}} {{.Label "com.docker.compose.project"}} {{.Label "com.docker.stack.namespace"}}'
podman_listing='{{.ID}} {{.Names}} {{.Image}} {{index .Labels "com.docker.compose.project"}} {{index .Labels "com.docker.stack.namespace"}}'
capture() { # FOLDER CLIENT LISTING QUESTION
  local out=$work/out/$1 ids
  "$2" ps -a --format "$3" | sort -k2 >"$out/ps.txt"
  "$2" info --format "$4" >"$out/info.txt"
  ids=$(cut -d' ' -f1 "$out/ps.txt")
  # shellcheck disable=SC2086 # one argument per ID
  "$2" inspect $ids >"$out/containers.json"
  # shellcheck disable=SC2046
  "$2" image inspect $("$2" inspect --format '{{.Image}}' $ids | sort -u) >"$out/images.json"
  "$2" network inspect shop_front shop_back >"$out/networks.json"
  "$2" volume inspect shop_data >"$out/volumes.json"
}
capture api "$client" "$listing" "$question"
capture podman "$PODMAN_DIR/bin/docker" "$podman_listing" '{{json .Host.LogDriver}}'
(cd "$work" && docker-compose -p shop -f compose.yml down -v)
for file in "$work"/out/*/*; do
  sed -e "s|$PODMAN_DIR|/srv/podman|g" -e "s|$work|/srv/shop|g" "$file" \
    >"$here/$(basename "$(dirname "$file")")/$(basename "$file")"
done
