#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Captures the full inspections that the inventory's decoder tests read, from a private Docker
# engine: containers with as many settings as a compose file can hold, the images they run, their
# networks and volumes, and recreate mode's question to the engine (engine-info.json), also of an
# engine with address pools of its own (engine-pools-info.json). Writes tests/data/engine-*.json.
# The decoder tests (tests/unit/details_decoding_test.cpp) expect what these files hold, IDs included:
# a new capture means new expectations there.
# Needs root, docker.io, busybox-static. Usage: tests/data/capture-engine.sh [STATE-DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/scripts/lib/engine.sh"
trap engine_stop EXIT
engine_start "${1:-}"

engine_import_busybox capture/busybox:1.36
build=$(mktemp -d "${TMPDIR:-/tmp}/recompose-capture.XXXXXX")
trap 'engine_stop; rm -rf "$build"' EXIT
# An image with defaults of its own, built offline from the imported one.
cat >"$build/Dockerfile" <<'EOF'
FROM capture/busybox:1.36
ENV APP_HOME=/srv/app PATH=/usr/local/bin:/usr/bin:/bin
WORKDIR /srv/app
EXPOSE 8080 9090/udp
VOLUME ["/srv/data", "/srv/cache"]
LABEL org.example.role="web" org.example.tier=front
USER 1000:1000
STOPSIGNAL SIGINT
HEALTHCHECK --interval=30s --timeout=5s --start-period=10s --retries=4 CMD ["sh", "-c", "test -d /srv"]
CMD ["sh", "-c", "trap \"exit 0\" TERM INT; sleep 86400 & wait"]
EOF
DOCKER_BUILDKIT=0 docker build -t capture/app:1 "$build" >"$build/build.log" || { cat "$build/build.log"; exit 1; }
docker image inspect capture/app:1 >/dev/null

docker network create --driver bridge --subnet 172.28.0.0/16 --ip-range 172.28.5.0/24 \
  --gateway 172.28.5.254 --aux-address host1=172.28.1.5 --label org.example.net=back \
  --opt com.docker.network.bridge.name=capback --attachable capture_back >/dev/null
docker network create --internal --ipv6 --subnet fd00:dead:beef::/48 --subnet 10.77.0.0/24 \
  capture_internal >/dev/null
docker network create capture_plain >/dev/null
docker volume create --label org.example.vol=data capture_data >/dev/null
docker volume create --driver local --opt type=tmpfs --opt device=tmpfs --opt o=size=1m \
  capture_tmp >/dev/null
mkdir -p "$build/bind" "$build/conf"

# Everything at once, on a user network with a static address and aliases.
docker run -d --name capture_full_1 --hostname fullhost --domainname example.org \
  --user 0:0 --workdir /work -t -i \
  --env 'A=1' --env 'DOLLAR=$HOME and $$' --env 'MULTI=line1
line2' --env APP_HOME=/srv/app \
  --label com.docker.compose.project=capture --label com.docker.compose.service=full \
  --label 'org.example.note=quote " and \ backslash' \
  --network capture_back --ip 172.28.5.10 --network-alias api --network-alias api.local \
  --publish 8080:80 --publish 127.0.0.1:9000-9001:9000-9001/udp --publish 53 \
  --expose 7000 \
  --volume capture_data:/data --volume "$build/bind:/bind:ro" --volume /anon \
  --mount type=volume,src=capture_tmp,dst=/vtmp,volume-nocopy \
  --mount "type=bind,src=$build/conf,dst=/conf,readonly,bind-propagation=rprivate" \
  --mount type=tmpfs,dst=/scratch,tmpfs-size=1048576,tmpfs-mode=1770 \
  --tmpfs /run/app:rw,size=65536k,mode=1777 \
  --health-cmd 'test -e /tmp || exit 1' --health-interval 15s --health-timeout 3s \
  --health-start-period 5s --health-retries 2 \
  --ulimit nofile=1024:2048 --ulimit nproc=512 \
  --device /dev/null:/dev/mynull:rwm --device-cgroup-rule 'c 1:3 mr' \
  --restart on-failure:3 --memory 64m --memory-reservation 32m --memory-swap 128m \
  --cpus 0.5 --cpuset-cpus 0 --cpu-shares 512 --pids-limit 100 --oom-score-adj 100 \
  --shm-size 32m --sysctl net.ipv4.ip_unprivileged_port_start=0 --sysctl net.core.somaxconn=1024 \
  --cap-add NET_ADMIN --cap-add SYS_TIME --cap-drop MKNOD \
  --security-opt no-new-privileges --security-opt label=disable \
  --dns 1.1.1.1 --dns-search example.org --dns-opt ndots:2 \
  --add-host db.example:10.0.0.5 --group-add 10 --group-add 2000 \
  --init --read-only --stop-signal SIGTERM --stop-timeout 20 \
  --log-driver json-file --log-opt max-size=10m --log-opt max-file=3 \
  --entrypoint sh capture/busybox:1.36 -c 'trap "exit 0" TERM; sleep 86400 & wait' >/dev/null
docker network connect --alias second --ip 10.77.0.20 capture_internal capture_full_1
docker network connect capture_plain capture_full_1

# The image's own defaults, with a replica, on the engine's default bridge.
docker run -d --name capture_app_1 --restart unless-stopped --label com.docker.compose.project=capture \
  --label com.docker.compose.service=app --mac-address 02:42:ac:11:00:99 capture/app:1 >/dev/null
# Network modes that take no user network.
docker run -d --name capture_store_1 --volume capture_data:/data --volume /anon2 capture/busybox:1.36 \
  >/dev/null
docker run -d --name capture_side_1 --network container:capture_full_1 --restart always \
  --pid container:capture_full_1 --ipc shareable --volumes-from capture_store_1:ro capture/busybox:1.36 >/dev/null
docker run -d --name capture_host_1 --network host --uts host capture/busybox:1.36 >/dev/null
# Created only: this machine's capability bounding set may lack some of what privileged asks for.
docker create --name capture_priv_1 --privileged --cgroupns private capture/busybox:1.36 >/dev/null
docker run -d --name capture_none_1 --network none --no-healthcheck capture/app:1 >/dev/null
# Legacy links on the default bridge; a disabled healthcheck of an image that has one.
docker run -d --name capture_link_1 --link capture_app_1:appalias --no-healthcheck \
  --memory-swappiness 10 --oom-kill-disable --blkio-weight 300 capture/app:1 >/dev/null || \
  docker run -d --name capture_link_1 --link capture_app_1:appalias --no-healthcheck capture/app:1 \
    >/dev/null

ids=$(docker ps -aq --no-trunc | tac)
# shellcheck disable=SC2086
docker inspect $ids >"$here/engine-containers.json"
images=$(docker inspect --format '{{.Image}}' $ids | awk '!seen[$0]++')
# shellcheck disable=SC2086
docker image inspect $images >"$here/engine-images.json"
docker network inspect capture_back capture_internal capture_plain bridge >"$here/engine-networks.json"
docker volume inspect capture_data capture_tmp >"$here/engine-volumes.json"
info='{"Swarm":{"ControlAvailable":{{json .Swarm.ControlAvailable}}},"LoggingDriver":{{json .LoggingDriver}},"DefaultAddressPools":{{json .DefaultAddressPools}}}'
docker info --format "$info" >"$here/engine-info.json"
# The same question to an engine given address pools of its own, IPv4 and IPv6.
engine_stop
# shellcheck disable=SC2034 # read by engine_start
ENGINE_DAEMON_ARGS=(--default-address-pool base=172.30.0.0/16,size=24
  --default-address-pool base=fd00:30::/48,size=64)
engine_start "${1:+$1-pools}"
docker info --format "$info" >"$here/engine-pools-info.json"
