#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks the release folder that scripts/release wrote: exactly the five artifacts and their sums,
# each artifact's listing and contents (through the package tests), lintian clean on both Debian
# packages, and the x86-64 static program at work in an empty root. The arm64 programs run under
# qemu-user; the Windows program is not run here (the Windows build's own tests run it under Wine).
# Usage: tests/system/release_test.sh [DIST]   (default dist)
set -euo pipefail
cd "$(dirname "$0")/../.."
dist=$(realpath "${1:-dist}")

version=$(sed -n 's/^project(recompose VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "FAIL: no project version in CMakeLists.txt" >&2; exit 1; }
deb_version=$version-1
artifacts="recompose-$version-linux-aarch64.tar.gz recompose-$version-linux-x86_64.tar.gz
recompose-$version-win64.zip recompose_${deb_version}_amd64.deb recompose_${deb_version}_arm64.deb"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
check() {  # WHAT COMMAND...
  local what=$1
  shift
  echo "== $what"
  "$@" || fail "$what"
}

found=$(cd "$dist" && LC_ALL=C ls | tr '\n' ' ')
[ "$found" = "SHA256SUMS $(echo $artifacts) " ] || fail "$dist holds: $found"
listed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | tr '\n' ' ')
[ "$listed" = "$(echo $artifacts) " ] || fail "SHA256SUMS lists: $listed"
check "SHA256SUMS" sh -c 'cd "$1" && sha256sum --check --strict SHA256SUMS' sh "$dist"

qemu=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
check "amd64 package" sh tests/package/package_test.sh "$dist/recompose_${deb_version}_amd64.deb" \
  "$deb_version" amd64
check "arm64 package" sh tests/package/package_test.sh "$dist/recompose_${deb_version}_arm64.deb" \
  "$deb_version" arm64 cpack "${qemu[@]}"
# lintian leaves its caches (mldbm-*) in TMPDIR: give it a folder of its own.
lintian_tmp=$(mktemp -d)
trap 'rm -rf "$lintian_tmp"' EXIT
for arch in amd64 arm64; do
  # Overrides, each with its reason, are in packaging/deb/lintian-overrides.
  check "lintian, $arch" env TMPDIR="$lintian_tmp" lintian --fail-on error,warning \
    --display-level '>=warning' "$dist/recompose_${deb_version}_$arch.deb"
done
check "x86-64 tarball" bash tests/package/package_tarball_test.sh \
  "$dist/recompose-$version-linux-x86_64.tar.gz" "$version" x86_64 build/linux/fake-bin/docker
check "aarch64 tarball" bash tests/package/package_tarball_test.sh \
  "$dist/recompose-$version-linux-aarch64.tar.gz" "$version" aarch64 build/linux/fake-bin/docker \
  "${qemu[@]}"
check "Windows archive" sh tests/package/package_zip_test.sh "$dist/recompose-$version-win64.zip" \
  "$version" cmake x86_64-w64-mingw32-objdump

[ "$failures" -eq 0 ] || { echo "$failures release check(s) failed" >&2; exit 1; }
echo "release $version: 5 artifacts, all checked"
