#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Captures podman's answers to the full inspections, through its `docker` shim, for the decoder
# tests: where podman's JSON differs from the engine's. Writes tests/data/podman-*.json, and
# podman-info.txt with what recreate mode's `info --format` template gives.
# The decoder tests expect what these files hold, IDs included.
# Needs root, podman, runc, netavark, busybox-static. Usage: tests/data/capture-podman.sh [STATE-DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/scripts/lib/podman.sh"
trap podman_stop EXIT
podman_start "${1:-}"
podman_import_busybox localhost/capture/busybox:1.36

docker network create --subnet 172.29.0.0/16 --ip-range 172.29.5.0/24 --gateway 172.29.5.254 \
  --label org.example.net=back --opt mtu=1400 capture_back >/dev/null
docker network create --internal capture_internal >/dev/null
docker volume create --label org.example.vol=data capture_data >/dev/null
docker volume create --opt type=tmpfs --opt device=tmpfs capture_tmp >/dev/null
bind=$PODMAN_DIR/bind
mkdir -p "$bind"

docker run -d --name capture_full_1 --hostname fullhost --user 0:0 --workdir /bin -t -i \
  --env A=1 --env 'DOLLAR=$HOME and $$' \
  --label com.docker.compose.project=capture --label com.docker.compose.service=full \
  --network capture_back --ip 172.29.5.10 --network-alias api \
  --publish 8080:80 --publish 127.0.0.1:9000-9001:9000-9001/udp --expose 7000 \
  --volume capture_data:/data --volume "$bind:/bind:ro" --volume /anon \
  --mount type=volume,src=capture_tmp,dst=/vtmp \
  --tmpfs /run/app:rw,size=65536k,mode=1777 \
  --health-cmd 'test -e /tmp || exit 1' --health-interval 15s --health-timeout 3s \
  --health-start-period 5s --health-retries 2 \
  --device /dev/null:/dev/mynull:rwm \
  --restart on-failure:3 --memory 64m --memory-reservation 32m --memory-swap 128m \
  --cpus 0.5 --cpu-shares 512 --pids-limit 100 --oom-score-adj 100 --shm-size 32m \
  --sysctl net.core.somaxconn=1024 --cap-add NET_ADMIN --cap-drop MKNOD \
  --security-opt no-new-privileges --dns 1.1.1.1 --dns-search example.org --dns-opt ndots:2 \
  --add-host db.example:10.0.0.5 --group-add 10 --read-only --stop-signal SIGTERM \
  --stop-timeout 20 --entrypoint sh localhost/capture/busybox:1.36 \
  -c 'trap "exit 0" TERM; sleep 86400 & wait' >/dev/null
docker network connect capture_internal capture_full_1
docker run -d --name capture_plain_1 localhost/capture/busybox:1.36 >/dev/null
docker run -d --name capture_side_1 --network container:capture_full_1 \
  localhost/capture/busybox:1.36 >/dev/null
docker run -d --name capture_host_1 --network host localhost/capture/busybox:1.36 >/dev/null
docker run -d --name capture_none_1 --network none --restart always \
  localhost/capture/busybox:1.36 >/dev/null

ids=$(docker ps -q --no-trunc | tac)
# shellcheck disable=SC2086
docker inspect $ids >"$here/podman-containers.json"
images=$(docker inspect --format '{{.Image}}' $ids | awk '!seen[$0]++')
# shellcheck disable=SC2086
docker image inspect $images >"$here/podman-images.json"
docker network inspect capture_back capture_internal podman >"$here/podman-networks.json"
docker volume inspect capture_data capture_tmp >"$here/podman-volumes.json"
{ docker info --format '{"Swarm":{"ControlAvailable":{{json .Swarm.ControlAvailable}}},"LoggingDriver":{{json .LoggingDriver}},"DefaultAddressPools":{{json .DefaultAddressPools}},"Plugins":{"Log":{{json .Plugins.Log}}}}' 2>&1 || echo "exit status $?"; } \
  >"$here/podman-info.txt"
