# SPDX-License-Identifier: Apache-2.0
# The image that the tests and the demo run, made from the host's static busybox, with no
# registry. Sourced by engine.sh and podman.sh.
#
#   busybox_import DIR IMAGE IMPORT...
#       import IMAGE by the command IMPORT... (`docker import`, `podman import`), from a root
#       holding busybox as sh and sleep, made in DIR and removed there after. The image's
#       command sleeps until SIGTERM, which it heeds as PID 1 (a bare sleep there ignores it), so
#       that no stop waits out the engine's 10 seconds.

busybox_import() {
  local dir=$1 image=$2 busybox status=0
  shift 2
  busybox=$(command -v busybox) || {
    echo "busybox_import: busybox not found (package busybox-static)" >&2
    return 1
  }
  rm -rf "$dir/rootfs" && mkdir -p "$dir/rootfs/bin" &&
    cp -L "$busybox" "$dir/rootfs/bin/busybox" &&
    ln -s busybox "$dir/rootfs/bin/sh" && ln -s busybox "$dir/rootfs/bin/sleep" &&
    tar -C "$dir/rootfs" -cf "$dir/rootfs.tar" . &&
    "$@" --change 'CMD ["sh", "-c", "trap \"exit 0\" TERM; sleep 86400 & wait"]' \
      "$dir/rootfs.tar" "$image" >/dev/null || status=$?
  rm -rf "$dir/rootfs" "$dir/rootfs.tar"
  return "$status"
}
