# SPDX-License-Identifier: Apache-2.0
# A private rootful podman for tests. Source this file (bash), then:
#
#   podman_start [DIR]   make DIR (default: a fresh folder under ${TMPDIR:-/tmp}) hold every piece
#                        of podman's state and start the namespaces it runs in; puts shims first
#                        on PATH, as `podman` and as `docker`, that run Debian's podman with
#                        these settings; returns once `podman info` answers
#   podman_stop          end every process in the namespaces (containers, conmon, podman itself),
#                        remove their cgroups and DIR; safe to call more than once and from an
#                        EXIT trap, also when podman_start failed half way
#   podman_switch DIR    make the podman started in DIR (by another shell) the current one, for
#                        PATH, podman_stop and the rest
#   podman_service       start podman's Docker-compatible API service in these namespaces, on the
#                        socket DIR/api.sock, and export DOCKER_HOST for it; returns once it
#                        answers to the docker client (DOCKER_CLIENT, default /usr/bin/docker);
#                        podman_stop ends it with the rest
#   podman_import_busybox IMAGE
#                        import IMAGE without any registry: the host's static busybox as sh and
#                        sleep, whose command sleeps until SIGTERM
#
# podman has no daemon: each shim call enters, through nsenter, network, mount and PID
# namespaces that a placeholder process holds. There /run, /dev/shm, /var/lib and /var/cache are
# private tmpfs, since rootful podman keeps its network namespaces in /run/netns, its locks in
# /dev/shm, its image copy cache in /var/lib/containers/cache and the lock of its short-name
# aliases in /var/cache/containers whatever its settings say. Its bridges
# and veth pairs vanish with the network namespace, its mounts never reach the host, and when
# the placeholder ends the kernel ends every process left in there. Its storage (vfs), run root,
# temporary folders, events file (file backend) and network configuration (netavark) lie under
# DIR, set in configuration files of its own (CONTAINERS_CONF, CONTAINERS_STORAGE_CONF,
# CONTAINERS_REGISTRIES_CONF) and given as flags as well; of /etc/containers only the signature
# policy applies. Containers use the cgroupfs manager, under a cgroup parent named after DIR,
# which stop removes. The runtime is runc: crun 1.8 refuses hosts whose cgroups are in hybrid
# mode. Needs root, util-linux (unshare, nsenter), podman, runc, netavark and either iproute2 or
# busybox.
#
# Settings, read by podman_start:
#   PODMAN_BIN            the podman to run (default /usr/bin/podman, the Debian one)
#   PODMAN_RUNTIME        the OCI runtime (default runc)
#   PODMAN_START_TIMEOUT  seconds to wait for `podman info` (default 60)

source "$(dirname "${BASH_SOURCE[0]}")/busybox.sh"
source "$(dirname "${BASH_SOURCE[0]}")/namespaces.sh"

PODMAN_DIR=""
PODMAN_PID=""

podman_start() {
  local podman=${PODMAN_BIN:-/usr/bin/podman} runtime=${PODMAN_RUNTIME:-runc}
  local timeout=${PODMAN_START_TIMEOUT:-60}
  if [ -n "$PODMAN_PID" ]; then
    echo "podman_start: already started (pid $PODMAN_PID)" >&2
    return 1
  fi
  ns_preflight podman_start "$podman" "$runtime" unshare nsenter || return 1
  runtime=$(command -v "$runtime")
  # conmon's attach socket lies under the run root, in this folder.
  PODMAN_DIR=$(ns_state_dir podman_start podman "${1:-}") || return 1
  local d=$PODMAN_DIR
  mkdir -p "$d"/{storage,run,tmp,copy-tmp,networks,bin} || return 1

  local cgroup_parent
  cgroup_parent=recompose-podman-$(echo "$d" | md5sum | cut -c1-12)
  echo "$cgroup_parent" >"$d/cgroup-parent"

  cat >"$d/containers.conf" <<EOF || return 1
[containers]
log_driver = "k8s-file"

[network]
network_backend = "netavark"
network_config_dir = "$d/networks"

[engine]
cgroup_manager = "cgroupfs"
events_logger = "file"
events_logfile_path = "$d/events.log"
runtime = "$runtime"
tmp_dir = "$d/tmp"
image_copy_tmp_dir = "$d/copy-tmp"
static_dir = "$d/storage/libpod"
volume_path = "$d/storage/volumes"
EOF
  cat >"$d/storage.conf" <<EOF || return 1
[storage]
driver = "vfs"
graphroot = "$d/storage"
runroot = "$d/run"
EOF
  # No registry to search: images are only ever local.
  printf 'unqualified-search-registries = []\nshort-name-mode = "disabled"\n' \
    >"$d/registries.conf" || return 1

  # Runs as PID 1 of the new namespaces and holds them until it is told to end.
  cat >"$d/ns-init" <<'EOF'
set -e
mount -n -t tmpfs -o mode=0755 tmpfs /run
mount -n -t tmpfs -o mode=1777 tmpfs /dev/shm
mount -n -t tmpfs -o mode=0755 tmpfs /var/lib
mount -n -t tmpfs -o mode=0755 tmpfs /var/cache
mount -n -t proc proc /proc
ip link set lo up 2>/dev/null || busybox ip link set lo up
: >"$1/ready"
trap 'exit 0' TERM
while :; do
  sleep 3600 &
  wait $! || true
done
EOF
  unshare --fork --pid --net --mount --propagation private --kill-child \
    sh "$d/ns-init" "$d" </dev/null >"$d/ns-init.log" 2>&1 &
  PODMAN_PID=$!
  echo "$PODMAN_PID" >"$d/unshare.pid"

  local deadline=$((SECONDS + timeout)) init
  until [ -e "$d/ready" ] && init=$(_ns_init_pid "$PODMAN_PID"); do
    if ! kill -0 "$PODMAN_PID" 2>/dev/null; then
      echo "podman_start: the namespaces could not be made:" >&2
      cat "$d/ns-init.log" >&2
      return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "podman_start: the namespaces were not ready within ${timeout}s" >&2
      return 1
    fi
    sleep 0.05
  done

  # The shim. The cgroup parent is a flag of run and create only, hence the one rewrite.
  cat >"$d/bin/podman" <<EOF || return 1
#!/bin/sh
# podman with all of its state in $d, in the namespaces of process $init.
export CONTAINERS_CONF="$d/containers.conf"
export CONTAINERS_STORAGE_CONF="$d/storage.conf"
export CONTAINERS_REGISTRIES_CONF="$d/registries.conf"
export TMPDIR="$d/copy-tmp"
case \${1:-} in
  run | create)
    sub=\$1
    shift
    set -- "\$sub" --cgroup-parent=/$cgroup_parent "\$@"
    ;;
esac
exec nsenter --target $init --net --mount --pid -- "$podman" \\
  --root "$d/storage" --runroot "$d/run" --tmpdir "$d/tmp" --storage-driver vfs \\
  --cgroup-manager cgroupfs --events-backend file --runtime "$runtime" \\
  --network-config-dir "$d/networks" "\$@"
EOF
  chmod 755 "$d/bin/podman" && ln -sf podman "$d/bin/docker" || return 1
  export PATH="$d/bin:$PATH"

  until podman info >/dev/null 2>"$d/info.err"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "podman_start: podman info did not answer within ${timeout}s:" >&2
      cat "$d/info.err" >&2
      return 1
    fi
    sleep 0.2
  done
}

podman_switch() {
  PODMAN_DIR=$(ns_started podman_switch "$1") || return 1
  PODMAN_PID=$(cat "$PODMAN_DIR/unshare.pid")
  export PATH="$PODMAN_DIR/bin:$PATH"
}

podman_service() {
  local timeout=${PODMAN_START_TIMEOUT:-60}
  if [ -z "$PODMAN_PID" ]; then
    echo "podman_service: podman is not started" >&2
    return 1
  fi
  local socket=$PODMAN_DIR/api.sock deadline=$((SECONDS + timeout))
  podman system service --time=0 "unix://$socket" </dev/null >"$PODMAN_DIR/service.log" 2>&1 &
  disown
  export DOCKER_HOST=unix://$socket
  until [ -S "$socket" ] && "${DOCKER_CLIENT:-/usr/bin/docker}" version >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "podman_service: the API service did not answer within ${timeout}s:" >&2
      cat "$PODMAN_DIR/service.log" >&2
      return 1
    fi
    sleep 0.2
  done
}

podman_import_busybox() {
  if [ -z "$PODMAN_PID" ]; then
    echo "podman_import_busybox: podman is not started" >&2
    return 1
  fi
  busybox_import "$PODMAN_DIR" "$1" podman import -q
}

podman_stop() {
  if [ -n "$PODMAN_PID" ]; then
    # When the first process ends, the kernel ends every other one in its PID namespace,
    # containers included; the mounts and network interfaces go with the namespaces.
    ns_end "$PODMAN_PID" 10 || true
    PODMAN_PID=""
  fi
  if [ -n "$PODMAN_DIR" ]; then
    export PATH=${PATH#"$PODMAN_DIR/bin:"}
    ns_remove "$PODMAN_DIR"
    PODMAN_DIR=""
  fi
  return 0
}
