# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# What the fixtures of the tests against real engines share (tests/lib/engine-fixture,
# tests/system/swarm/swarm-fixture). Source it (bash) with E2E_NAME set to the fixture's name ("engine
# fixture"); it gives:
#
#   skip REASON              end as skipped, or, under CI=true, as failed: in CI a skip would
#                            hide that the tests never ran
#   fail MESSAGE             count a failed check and go on
#   expect_nothing_left CGROUP...
#                            no process naming $work, no mount under it, no $work, no CGROUP in
#                            any hierarchy
#   e2e_finish               end with status 1 when a check failed

failures=0

skip() {
  if [ "${CI:-}" = true ]; then
    echo "$E2E_NAME: FAIL: cannot run in CI: $1" >&2
    exit 1
  fi
  echo "$E2E_NAME: skipped ($1)"
  exit 0
}

fail() {
  echo "$E2E_NAME: FAIL: $*" >&2
  failures=$((failures + 1))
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
