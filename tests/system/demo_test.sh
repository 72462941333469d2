#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs scripts/demo twice: where no engine answers, it must list the sample project, print a
# compose file holding its services, print recreate mode's file with what the first leaves out,
# bring the project back from it, and show it back: the data stored before in the volume, read
# from it and through the published port, and a second export of the same bytes; list it again,
# and leave nothing behind. Where an engine answers, it must list that engine's stacks and change
# nothing there.
# Usage: tests/system/demo_test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

# Skips where no engine can run; in CI a skip would hide that the test never ran.
skip() {
  if [ "${CI:-}" = true ]; then
    echo "demo test: FAIL: cannot run in CI: $1" >&2
    exit 1
  fi
  echo "demo test: skipped ($1)"
  exit 0
}
[ "$(uname -s)" = Linux ] || skip "needs Linux"
[ "$(id -u)" = 0 ] || skip "needs root to run a Docker engine"

# The demo's temporary files go under $work too, so that whatever it leaves behind shows there.
work=$(mktemp -d "${TMPDIR:-/tmp}/demo-test.XXXXXX")
work=$(cd "$work" && pwd -P)
source "$root/scripts/lib/engine.sh"
cleanup() {
  engine_stop
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "demo test: FAIL: $*" >&2
  failures=$((failures + 1))
}
demo() { # NAME: runs the demo; leaves its output in $work/NAME.out and $work/NAME.err
  local status=0
  TMPDIR=$work/tmp timeout 240 "$root/scripts/demo" </dev/null >"$work/$1.out" 2>"$work/$1.err" ||
    status=$?
  if [ "$status" != 0 ] || [ -s "$work/$1.err" ]; then
    fail "demo ($1): exit status $status; its output:"
    cat "$work/$1.out" "$work/$1.err" >&2
  fi
}
has_line() { # NAME LINE
  grep -qxF -- "$2" "$work/$1.out" || fail "demo ($1) did not print the line: $2"
}
mkdir "$work/tmp"

# No engine answers at this address, so the demo starts its own.
DOCKER_HOST=unix://$work/no-engine.sock DOCKER_CONTEXT='' demo private
has_line private "Available stacks or Docker Compose projects to export:"
has_line private "- shop"
# printed_after HEADING: what the demo printed after the progress line "==> HEADING", up to the
# next progress line.
printed_after() {
  awk -v heading="==> $1" '$0 == heading { inside = 1; next } /^==> / { inside = 0 } inside' \
    "$work/private.out"
}
# line_of LINE: the number of the demo's first output line LINE, or 0.
line_of() {
  grep -nxF -m1 -- "$1" "$work/private.out" | cut -d: -f1 | grep . || echo 0
}
# printed_file PATH: the file PATH as the demo printed it.
printed_file() {
  printed_after "$1:"
}

# has_services FILE WHAT SERVICE...: fails for each SERVICE that FILE (called WHAT) lacks.
has_services() {
  local file=$1 what=$2 service
  shift 2
  for service in "$@"; do
    grep -qx "  $service:" "$file" || fail "$what has no service $service"
  done
}

# The default export's file, then recreate mode's.
mapfile -t files < <(sed -n "s/^docker-compose.yml generated successfully for stack 'shop' in \(.*\)$/\1/p" \
  "$work/private.out")
out=${files[0]:-}
if [ -z "$out" ]; then
  fail "demo (private) did not export the project"
else
  printed_file "$out" >"$work/printed.yml"
  has_services "$work/printed.yml" "the printed compose file" shop_web_1 shop_api_1 shop_db_1
  grep -qx -- "    - SHOP_TITLE=The Corner Shop" "$work/printed.yml" ||
    fail "the printed compose file lacks the environment value with blanks"
  [ "$(head -n 1 "$work/printed.yml")" = services: ] ||
    fail "the printed compose file does not begin with services:"
fi
full=${files[1]:-}
if [ -z "$full" ]; then
  fail "demo (private) did not export the project with -full"
else
  printed_file "$full" >"$work/printed-full.yml"
  has_services "$work/printed-full.yml" "recreate mode's printed file" web api db
  has_line private "Note: the start order was not recorded by the tool that made this project: add depends_on by hand where a service needs another first"
  grep -qx "==> docker-compose -p shop down, then up -d from $full alone" "$work/private.out" ||
    fail "demo (private) did not bring the project back from recreate mode's file"
  # The listing once before the exports and once after the project came back from the file.
  [ "$(grep -cx -- "- shop" "$work/private.out")" = 2 ] ||
    fail "demo (private) did not list the project again after bringing it back"

  # What the demo says -full adds is in that file, and not in the default one.
  for line in "    - 8080:80" "    - orders:/var/lib/shop" "    restart: always" "    healthcheck:" \
    "        - catalog" "        ipv4_address: 10.77.0.10" "      - subnet: 10.77.0.0/24" \
    "  orders: {}"; do
    grep -qxF -- "$line" "$work/printed-full.yml" || fail "recreate mode's printed file lacks: $line"
    ! grep -qxF -- "$line" "$work/printed.yml" || fail "the printed compose file has: $line"
  done
  grep -qx "==> -full adds what brings the project back: .*" "$work/private.out" ||
    fail "demo (private) did not say what -full adds"

  # After the round trip: the data stored before it, read from the volume and through the
  # published port, and a second export whose bytes are those of the printed file.
  stored=$(sed -n "s/^==> storing the shop's data in its volume: //p" "$work/private.out")
  [ -n "$stored" ] || fail "demo (private) did not store data in the volume"
  checks=(
    "the data in the volume, read by the service db that came back:"
    "GET http://127.0.0.1:8080/ in the engine's network namespace (the status line and the page):"
    "the second export is the same file, byte for byte (sha256sum):")
  sum=$(sha256sum <"$work/printed-full.yml" | cut -d' ' -f1)
  expected=("$stored" "HTTP/1.1 200 OK"$'\n'"$stored" "$sum  shop-full.yml"$'\n'"$sum  shop-again.yml")
  round_trip=$(line_of "==> docker-compose -p shop down, then up -d from $full alone")
  for i in "${!checks[@]}"; do
    [ "$(printed_after "${checks[i]}")" = "${expected[i]}" ] ||
      fail "demo (private) printed after '${checks[i]}': $(printed_after "${checks[i]}")"
    [ "$(line_of "==> ${checks[i]}")" -gt "$round_trip" ] ||
      fail "demo (private) did not print '${checks[i]}' after the round trip"
  done
fi
# Nothing left behind: no files, processes, mounts or cgroups of its engine.
leftovers=$(ls -A "$work/tmp")
[ -z "$leftovers" ] || fail "demo (private) left behind in its temporary folder: $leftovers"
for pid_dir in /proc/[0-9]*; do
  cmdline=$(tr '\0' ' ' 2>/dev/null <"$pid_dir/cmdline") || continue
  [[ $cmdline != *"$work/tmp"* ]] || fail "demo (private) left behind process ${pid_dir#/proc/}: $cmdline"
done
! grep -qF "$work/tmp" /proc/mounts || fail "demo (private) left behind mounts under $work/tmp"
engine_dir=$(sed -n 's/^==> .*; starting a private one in \(.*\)$/\1/p' "$work/private.out")
if [ -n "$engine_dir" ]; then
  cgroup_parent=recompose-engine-$(echo "$engine_dir" | md5sum | cut -c1-12)
  for dir in /sys/fs/cgroup/"$cgroup_parent" /sys/fs/cgroup/*/"$cgroup_parent"; do
    [ ! -e "$dir" ] || fail "demo (private) left behind $dir"
  done
else
  fail "demo (private) did not say where it started its engine"
fi

# An engine that answers, with one container of a compose project on it.
engine_start "$work/engine"
engine_import_busybox demo-test/busybox:1
docker run -d --name visitor --label com.docker.compose.project=visiting demo-test/busybox:1 \
  >/dev/null
state() {
  docker ps -a --no-trunc --format '{{.ID}} {{.Names}} {{.Image}} {{.State}}'
  docker images -a --no-trunc --format '{{.ID}} {{.Repository}}:{{.Tag}}'
  docker network ls --no-trunc --format '{{.ID}} {{.Name}}'
  docker volume ls -q
}
state >"$work/before"
demo reachable
grep -q "^==> a Docker engine answers" "$work/reachable.out" ||
  fail "demo (reachable) did not say that an engine answers"
has_line reachable "- visiting"
! grep -q "^==> .*private" "$work/reachable.out" ||
  fail "demo (reachable) started a private engine beside the one that answers"
! grep -q "^docker-compose.yml generated" "$work/reachable.out" ||
  fail "demo (reachable) exported a stack"
state >"$work/after"
cmp -s "$work/before" "$work/after" || fail "demo (reachable) changed the engine: $(diff "$work/before" "$work/after")"

if [ "$failures" -ne 0 ]; then
  echo "demo test: $failures check(s) failed" >&2
  exit 1
fi
echo "demo test: ok: listed and exported the sample project on a private engine, brought it back from recreate mode's file with its data, port and the same export, listed it again, left nothing behind; listed an engine that answers, changed nothing there"
