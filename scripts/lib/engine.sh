# SPDX-License-Identifier: Apache-2.0
# A private Docker engine for tests and demos. Source this file (bash), then:
#
#   engine_start [DIR]   start dockerd with every piece of its state under DIR (default: a fresh
#                        folder under ${TMPDIR:-/tmp}); exports DOCKER_HOST and puts the Debian
#                        client first on PATH as `docker`; returns once `docker info` answers
#   engine_stop          stop the engine and remove DIR; safe to call more than once and from
#                        an EXIT trap, also when engine_start failed half way
#   engine_log           print the end of the engine's log to standard error
#   engine_switch [DIR]  make the engine started in DIR the current one (for DOCKER_HOST, PATH,
#                        engine_stop and the rest), or with no DIR none, so that engine_start may
#                        start another: one shell can run several engines this way
#   engine_netns         print the path of the current engine's network namespace, for
#                        `nsenter --net=PATH` (not `ip netns exec`, whose fresh /sys hides the
#                        cgroup mounts from the engine)
#   engine_import_busybox IMAGE
#                        import IMAGE into the running engine, without any registry: the host's
#                        static busybox as sh and sleep, whose command sleeps until SIGTERM
#
# The engine runs in network, mount and PID namespaces of its own: its bridges, veth pairs,
# swarm ports (127.0.0.1:2377) and overlay interfaces live in a network namespace that vanishes
# with it, its mounts never reach the host, /run is a private tmpfs (so a system containerd at
# /run/containerd is neither used nor disturbed), and when the engine's process ends the kernel
# ends every process it left (containerd, shims, containers). Its cgroups sit under a parent
# named after DIR and are removed on stop. Needs root, util-linux's unshare, docker.io and
# either iproute2 or busybox.
#
# Settings, read by engine_start:
#   ENGINE_CLIENT         the docker client to use (default /usr/bin/docker, the Debian one)
#   ENGINE_DOCKERD        the engine (default /usr/sbin/dockerd)
#   ENGINE_START_TIMEOUT  seconds to wait for the engine to answer (default 60)
#   ENGINE_STOP_TIMEOUT   seconds to wait for it to end before it is killed (default 20)
#   ENGINE_DAEMON_ARGS    further dockerd arguments (an array), e.g. (--log-level=debug)

source "$(dirname "${BASH_SOURCE[0]}")/busybox.sh"
source "$(dirname "${BASH_SOURCE[0]}")/namespaces.sh"

ENGINE_DIR=""
ENGINE_PID=""

engine_log() {
  [ -n "$ENGINE_DIR" ] && [ -f "$ENGINE_DIR/dockerd.log" ] || return 0
  echo "--- last lines of $ENGINE_DIR/dockerd.log:" >&2
  tail -n 30 "$ENGINE_DIR/dockerd.log" >&2
}

engine_start() {
  local client=${ENGINE_CLIENT:-/usr/bin/docker} dockerd=${ENGINE_DOCKERD:-/usr/sbin/dockerd}
  local timeout=${ENGINE_START_TIMEOUT:-60}
  if [ -n "$ENGINE_PID" ]; then
    echo "engine_start: an engine is already running (pid $ENGINE_PID)" >&2
    return 1
  fi
  ns_preflight engine_start "$client" "$dockerd" unshare || return 1
  # The engine's /run is a private tmpfs, so its state must live elsewhere.
  ENGINE_DIR=$(ns_state_dir engine_start engine "${1:-}") || return 1
  mkdir -p "$ENGINE_DIR"/{data,exec,bin,client} || return 1

  # Cgroups go under a parent of this engine's own name, which stop removes.
  local cgroup_parent
  cgroup_parent=recompose-engine-$(echo "$ENGINE_DIR" | md5sum | cut -c1-12)
  echo "$cgroup_parent" >"$ENGINE_DIR/cgroup-parent"
  # Its own configuration file, so that /etc/docker/daemon.json does not apply, and its
  # identity key here rather than in /etc/docker.
  printf '{"deprecated-key-path": "%s/key.json"}\n' "$ENGINE_DIR" >"$ENGINE_DIR/daemon.json"

  # Runs as PID 1 of the new namespaces, then becomes dockerd.
  cat >"$ENGINE_DIR/ns-init" <<'EOF'
set -e
mount -n -t tmpfs -o mode=0755 tmpfs /run
mount -n -t proc proc /proc
ip link set lo up 2>/dev/null || busybox ip link set lo up
exec "$@"
EOF

  unshare --fork --pid --net --mount --propagation private --kill-child \
    sh "$ENGINE_DIR/ns-init" "$dockerd" \
    --data-root "$ENGINE_DIR/data" \
    --exec-root "$ENGINE_DIR/exec" \
    --pidfile "$ENGINE_DIR/dockerd.pid" \
    --host "unix://$ENGINE_DIR/docker.sock" \
    --config-file "$ENGINE_DIR/daemon.json" \
    --storage-driver=vfs \
    --iptables=false --ip6tables=false \
    --exec-opt native.cgroupdriver=cgroupfs \
    --cgroup-parent="/$cgroup_parent" \
    --shutdown-timeout=2 \
    "${ENGINE_DAEMON_ARGS[@]}" \
    </dev/null >"$ENGINE_DIR/dockerd.log" 2>&1 &
  ENGINE_PID=$!
  echo "$ENGINE_PID" >"$ENGINE_DIR/unshare.pid"

  # The client: the Debian package's, whatever else is on PATH, talking to this engine only.
  ln -sf "$(command -v "$client")" "$ENGINE_DIR/bin/docker"
  export PATH="$ENGINE_DIR/bin:$PATH"
  export DOCKER_HOST="unix://$ENGINE_DIR/docker.sock"
  export DOCKER_CONFIG="$ENGINE_DIR/client"
  unset DOCKER_CONTEXT DOCKER_TLS_VERIFY DOCKER_CERT_PATH

  local deadline=$((SECONDS + timeout))
  until docker info >/dev/null 2>&1; do
    if ! kill -0 "$ENGINE_PID" 2>/dev/null; then
      echo "engine_start: the engine ended during its start" >&2
      engine_log
      return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "engine_start: the engine did not answer within ${timeout}s" >&2
      engine_log
      return 1
    fi
    sleep 0.2
  done
}

engine_switch() {
  if [ -n "$ENGINE_DIR" ]; then
    export PATH=${PATH#"$ENGINE_DIR/bin:"}
  fi
  ENGINE_DIR="" ENGINE_PID=""
  unset DOCKER_HOST DOCKER_CONFIG
  [ -n "${1:-}" ] || return 0
  ENGINE_DIR=$(ns_started engine_switch "$1") || return 1
  ENGINE_PID=$(cat "$ENGINE_DIR/unshare.pid")
  export PATH="$ENGINE_DIR/bin:$PATH"
  export DOCKER_HOST="unix://$ENGINE_DIR/docker.sock"
  export DOCKER_CONFIG="$ENGINE_DIR/client"
}

engine_netns() {
  [ -n "$ENGINE_PID" ] && [ -e "/proc/$ENGINE_PID/ns/net" ] || {
    echo "engine_netns: no engine is running" >&2
    return 1
  }
  # unshare made the namespaces for itself before it started the engine as its child.
  echo "/proc/$ENGINE_PID/ns/net"
}

engine_import_busybox() {
  if [ -z "$ENGINE_PID" ]; then
    echo "engine_import_busybox: no engine is running" >&2
    return 1
  fi
  busybox_import "$ENGINE_DIR" "$1" docker import
}

engine_stop() {
  local timeout=${ENGINE_STOP_TIMEOUT:-20}
  if [ -n "$ENGINE_PID" ]; then
    # dockerd would give each container 10 seconds to heed SIGTERM (a shell or sleep as PID 1
    # never does), and a swarm would restart killed tasks, so leave the swarm and remove the
    # containers first. Everything is thrown away anyway.
    if [ -n "${DOCKER_HOST:-}" ] && timeout 10 docker info >/dev/null 2>&1; then
      timeout 20 docker swarm leave --force >/dev/null 2>&1 || true
      local ids=()
      mapfile -t ids < <(timeout 10 docker ps -aq 2>/dev/null)
      if [ ${#ids[@]} -gt 0 ]; then
        timeout 30 docker rm -f "${ids[@]}" >/dev/null 2>&1 || true
      fi
    fi
    # dockerd stops its containerd; when it ends, the kernel ends whatever is left in its PID
    # namespace.
    ns_end "$ENGINE_PID" "$timeout" ||
      echo "engine_stop: the engine did not end within ${timeout}s; it was killed" >&2
    ENGINE_PID=""
  fi
  if [ -n "$ENGINE_DIR" ]; then
    export PATH=${PATH#"$ENGINE_DIR/bin:"}
    ns_remove "$ENGINE_DIR"
    ENGINE_DIR=""
  fi
  unset DOCKER_HOST DOCKER_CONFIG
  return 0
}
