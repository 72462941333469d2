#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Captures this folder's fixture afresh: brings compose.yml up on a private engine with
# docker-compose, its web image built from the Dockerfile, and saves what the client prints for
# the listing and for the inspections that recreate mode runs. The engine's state folder shows in
# some paths; they are written as /srv/shop. Needs root (see scripts/lib/engine.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../scripts/lib/engine.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/recompose-capture.XXXXXX")
trap 'engine_stop; rm -rf "$work"' EXIT
engine_start "$work/engine"
engine_import_busybox e2e/busybox:1.36
mkdir "$work/context" "$work/out"
cp "$here/Dockerfile" "$work/context/"
cp "$here/compose.yml" "$work/"
docker build -q -t shop/web:1 "$work/context" >/dev/null
(cd "$work" && docker-compose -p shop -f compose.yml up -d)
template='{{.ID}} {{.Names}} {{.Image}} {{.Label "com.docker.compose.project"}} {{.Label "com.docker.stack.namespace"}}'
docker ps --format "$template" >"$work/out/ps.txt"
ids=$(cut -d' ' -f1 "$work/out/ps.txt")
# shellcheck disable=SC2086 # one argument per ID
docker inspect $ids >"$work/out/containers.json"
# shellcheck disable=SC2046
docker image inspect $(docker inspect --format '{{.Image}}' $ids | sort -u) >"$work/out/images.json"
docker network inspect shop_front shop_back >"$work/out/networks.json"
docker volume inspect shop_data >"$work/out/volumes.json"
docker info --format '{"Swarm":{"ControlAvailable":{{json .Swarm.ControlAvailable}}},"LoggingDriver":{{json .LoggingDriver}},"DefaultAddressPools":{{json .DefaultAddressPools}}}' >"$work/out/info.txt"
(cd "$work" && docker-compose -p shop -f compose.yml down -v)
for file in "$work"/out/*; do
  sed "s|$work|/srv/shop|g" "$file" >"$here/$(basename "$file")"
done
