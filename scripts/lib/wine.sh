#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Wine prefix of the Windows build's tests, as a CTest fixture: `start` readies the prefix
# named by WINEPREFIX and one booted server that every program of the run shares, the listings of
# the tests included; `stop` ends the server and removes the prefix and the server's folder. The
# server outlives the start, so it ends by itself a while after the last program: an interrupted
# run leaves none.
# Usage: scripts/lib/wine.sh start|stop   (WINEPREFIX set)
set -euo pipefail
: "${WINEPREFIX:?names the prefix}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Debian installs Wine's loader and server outside PATH.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

case ${1:-} in
start)
  # Without its preloader (Debian's package wine64-preloader) the loader at 0x7d000000 is the
  # program the kernel starts, and the kernel puts that program's heap anywhere in the gigabyte
  # above it; now and then the heap covers 0x7ffe0000, where every Windows process must map its
  # shared user data, and the process ends at once with status 1 and no output but Wine's
  # "failed to map the shared user data" (hidden by WINEDEBUG=-all). The preloader reserves
  # Windows' ranges before anything else is placed.
  if [ ! -e "$wine-preloader" ]; then
    echo "wine.sh: $wine-preloader is missing (Debian's package wine64-preloader)" >&2
    exit 1
  fi
  # The server runs in the prefix's folder, which a run whose tests were listed before (and whose
  # last stop removed it) does not have yet.
  mkdir -p "$WINEPREFIX"
  # Debian's wrapper starts the server with -p0, so a server that a program starts itself ends
  # with that program, and the next program starts and boots another. This one stays while
  # programs come and go. Its output goes nowhere: ctest would wait for the server to close the
  # test's own. Status 2: a server of this prefix runs already (a start earlier in this run).
  status=0
  "$wineserver" --persistent=60 </dev/null >/dev/null 2>&1 || status=$?
  case $status in
  0)
    # Boot the new server's session here, making the prefix if there is none, rather than in the
    # first program that meets it: that program would wait on the boot, its output held open by
    # the services that the boot leaves running, until the server ends. wineboot reports a
    # failure for the 32-bit half that a 64-bit-only Wine lacks; that does not matter.
    "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
    ;;
  2) ;;
  *)
    echo "wine.sh: the Wine server did not start (status $status)" >&2
    exit 1
    ;;
  esac
  ;;
stop)
  [ -d "$WINEPREFIX" ] || exit 0
  # The server keeps its socket in /tmp/wine-XXXXXX/server-DEV-INODE, named by the prefix's device
  # and inode (both in hexadecimal); that folder is the fixture's to remove too.
  server_dir="server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  for dir in /tmp/wine-*/"$server_dir"; do
    [ -d "$dir" ] || continue
    rm -rf "$dir"
    rmdir "$(dirname "$dir")" 2>/dev/null || true # unless another server still uses it
  done
  ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
