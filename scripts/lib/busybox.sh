# SPDX-License-Identifier: Apache-2.0
# The image that the tests and the demo run, made from the host's static busybox, with no
# registry. Sourced by engine.sh and podman.sh.
#
#   busybox_rootfs_tar DIR   write DIR/rootfs.tar: a root holding busybox as sh and sleep
#   BUSYBOX_IMAGE_CMD        the image's command (for `import --change`): it sleeps until SIGTERM,
#                            which it heeds as PID 1 (a bare sleep there ignores it), so that no
#                            stop waits out the engine's 10 seconds

BUSYBOX_IMAGE_CMD='CMD ["sh", "-c", "trap \"exit 0\" TERM; sleep 86400 & wait"]'

busybox_rootfs_tar() {
  local dir=$1 busybox status=0
  busybox=$(command -v busybox) || {
    echo "busybox_rootfs_tar: busybox not found (package busybox-static)" >&2
    return 1
  }
  rm -rf "$dir/rootfs" && mkdir -p "$dir/rootfs/bin" &&
    cp -L "$busybox" "$dir/rootfs/bin/busybox" &&
    ln -s busybox "$dir/rootfs/bin/sh" && ln -s busybox "$dir/rootfs/bin/sleep" &&
    tar -C "$dir/rootfs" -cf "$dir/rootfs.tar" . || status=$?
  rm -rf "$dir/rootfs"
  return "$status"
}
