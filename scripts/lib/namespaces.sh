# SPDX-License-Identifier: Apache-2.0
# The private namespaces that engine.sh and podman.sh run their engines in: checks before a start,
# the folder that holds an engine's state, and the end. Each is held by
# `unshare --fork --pid ... --kill-child`, whose child is the namespaces' first process.
#
#   ns_preflight CALLER TOOL...
#                           fail, naming CALLER, unless this is root and every TOOL is found
#   ns_state_dir CALLER KIND [DIR]
#                           print the physical path of DIR (made if missing), or of a fresh folder
#                           recompose-KIND.XXXXXX under ${TMPDIR:-/tmp}; refuse one that the
#                           namespaces hide (/run, /var/run, /dev/shm) or too long for the unix
#                           sockets under it (107 bytes at most)
#   ns_end HOLDER TIMEOUT   end the first process under HOLDER (the unshare's PID): SIGTERM, then
#                           SIGKILL after TIMEOUT seconds; the kernel ends every other process in
#                           the PID namespace with it. Waits for HOLDER; returns 1 if it had to
#                           kill
#   ns_started CALLER DIR   print the physical path of DIR, where an engine was started (it holds
#                           unshare.pid); fail, naming CALLER, where none was
#   cgroup_remove NAME      remove the cgroup NAME (and all below it) from every hierarchy
#   ns_remove DIR           remove the cgroup that DIR/cgroup-parent names, then DIR

ns_preflight() {
  local caller=$1 tool
  shift
  if [ "$(id -u)" != 0 ]; then
    echo "$caller: needs root" >&2
    return 1
  fi
  for tool in "$@"; do
    command -v "$tool" >/dev/null || {
      echo "$caller: $tool not found" >&2
      return 1
    }
  done
}

ns_state_dir() {
  local caller=$1 dir fresh=""
  if [ -n "${3:-}" ]; then
    mkdir -p "$3" && dir=$(cd "$3" && pwd -P) || return 1
  else
    dir=$(mktemp -d "${TMPDIR:-/tmp}/recompose-$2.XXXXXX") && dir=$(cd "$dir" && pwd -P) || return 1
    fresh=$dir
  fi
  local problem=""
  case $dir in
    /run/* | /var/run/* | /dev/shm/*) problem="lies under a folder that the namespaces replace" ;;
  esac
  [ ${#dir} -le 60 ] || problem="is too long a path for the sockets under it"
  if [ -n "$problem" ]; then
    echo "$caller: $dir $problem" >&2
    [ -z "$fresh" ] || rmdir "$fresh"
    return 1
  fi
  echo "$dir"
}

ns_started() {
  local dir
  dir=$(cd "$2" 2>/dev/null && pwd -P) && [ -f "$dir/unshare.pid" ] || {
    echo "$1: nothing was started in $2" >&2
    return 1
  }
  echo "$dir"
}

# PID, as the host sees it, of the first process in HOLDER's namespaces.
_ns_init_pid() {
  local pid=""
  read -r pid _ 2>/dev/null <"/proc/$1/task/$1/children" || true
  [ -n "$pid" ] && echo "$pid"
}

ns_end() {
  local holder=$1 deadline=$((SECONDS + $2)) init status=0
  if init=$(_ns_init_pid "$holder"); then
    kill -TERM "$init" 2>/dev/null || true
  fi
  while kill -0 "$holder" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.05
  done
  if kill -0 "$holder" 2>/dev/null; then
    status=1
    if init=$(_ns_init_pid "$holder"); then
      kill -KILL "$init" 2>/dev/null || true
    fi
    kill -KILL "$holder" 2>/dev/null || true
  fi
  wait "$holder" 2>/dev/null || true
  return "$status"
}

ns_remove() {
  [ ! -f "$1/cgroup-parent" ] || cgroup_remove "$(cat "$1/cgroup-parent")"
  rm -rf "$1" || true
}

cgroup_remove() {
  local dir left
  # cgroup v1 has one tree per controller, v2 a single one; remove the deepest first. A cgroup
  # whose last task was just killed may stay busy for a moment.
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    left=0
    for dir in /sys/fs/cgroup/"$1" /sys/fs/cgroup/*/"$1"; do
      if [ -d "$dir" ]; then
        find "$dir" -depth -type d -exec rmdir {} + 2>/dev/null || true
        [ ! -d "$dir" ] || left=1
      fi
    done
    [ "$left" = 1 ] || return 0
    sleep 0.1
  done
}
