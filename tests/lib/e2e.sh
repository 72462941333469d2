# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# What the tests against real engines and clients share (tests/engine, tests/swarm, tests/podman).
# Source it (bash) with E2E_NAME set to the test's name ("engine test"); it gives:
#
#   skip REASON              end the test as skipped, or, under CI=true, as failed: in CI a skip
#                            would hide that the test never ran
#   e2e_setup RECOMPOSE PACKAGES TOOL...
#                            set $program to RECOMPOSE's real path; end the test unless every TOOL
#                            is found (PACKAGES names their packages)
#   fail MESSAGE             count a failed check and go on
#   quiet COMMAND...         run a set-up command with its output kept aside; on failure show it,
#                            run the command in the array quiet_on_failure (if any), and end
#   seconds FROM TO          the time between two ${EPOCHREALTIME/[.,]/} readings, as "1.2"
#   recompose ARG...         run $program in $work/out under the command in the array `via` (if
#                            any), leaving its status, stdout and stderr in $work/last.*
#   expect_run DESCRIPTION STATUS STDOUT-FILE
#                            the last run's status and stdout, and an empty stderr
#   show_diff EXPECTED ACTUAL
#                            the unified diff, indented, on stderr
#   expect_nothing_left CGROUP...
#                            no process naming $work, no mount under it, no $work, no CGROUP in
#                            any hierarchy
#   e2e_finish               end with status 1 when a check failed

failures=0
via=()
quiet_on_failure=()

skip() {
  if [ "${CI:-}" = true ]; then
    echo "$E2E_NAME: FAIL: cannot run in CI: $1" >&2
    exit 1
  fi
  echo "$E2E_NAME: skipped ($1)"
  exit 0
}

e2e_setup() {
  local packages=$2 tool
  program=$1
  if [ ! -x "$program" ]; then
    echo "$E2E_NAME: $program is not an executable; build it first" >&2
    exit 1
  fi
  program=$(realpath "$program")
  shift 2
  for tool in "$@"; do
    command -v "$tool" >/dev/null || {
      echo "$E2E_NAME: $tool not found (packages: $packages)" >&2
      exit 1
    }
  done
}

fail() {
  echo "$E2E_NAME: FAIL: $*" >&2
  failures=$((failures + 1))
}

quiet() {
  if ! timeout 120 "$@" >"$work/step.log" 2>&1; then
    echo "$E2E_NAME: failed: $*" >&2
    cat "$work/step.log" >&2
    [ ${#quiet_on_failure[@]} -eq 0 ] || "${quiet_on_failure[@]}"
    exit 1
  fi
}

seconds() {
  local tenths=$((($2 - $1 + 50000) / 100000))
  echo "$((tenths / 10)).$((tenths % 10))"
}

recompose() {
  local status=0
  (cd "$work/out" && timeout 120 "${via[@]}" "$program" "$@") >"$work/last.out" 2>"$work/last.err" ||
    status=$?
  echo "$status" >"$work/last.status"
}

show_diff() {
  diff -u "$1" "$2" | tail -n +3 | sed 's/^/  /' >&2 || true
}

expect_run() {
  local status
  status=$(cat "$work/last.status")
  [ "$status" = "$2" ] || fail "$1: exit status $status, expected $2"
  if ! cmp -s "$3" "$work/last.out"; then
    fail "$1: standard output differs from the expected (-):"
    show_diff "$3" "$work/last.out"
  fi
  [ ! -s "$work/last.err" ] || fail "$1: standard error: $(cat "$work/last.err")"
}

expect_nothing_left() {
  local pid_dir cmdline parent dir
  for pid_dir in /proc/[0-9]*; do
    cmdline=$(tr '\0' ' ' 2>/dev/null <"$pid_dir/cmdline") || continue
    [[ $cmdline != *"$work"* ]] || fail "left behind: process ${pid_dir#/proc/}: $cmdline"
  done
  ! grep -qF "$work" /proc/mounts || fail "left behind: mounts under $work"
  [ ! -e "$work" ] || fail "left behind: $work"
  for parent in "$@"; do
    for dir in /sys/fs/cgroup/"$parent" /sys/fs/cgroup/*/"$parent"; do
      [ ! -e "$dir" ] || fail "left behind: $dir"
    done
  done
}

e2e_finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$E2E_NAME: $failures check(s) failed" >&2
    exit 1
  fi
}
