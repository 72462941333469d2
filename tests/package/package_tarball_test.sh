#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks a tarball of the static program as a user gets it: its listing, a program that needs no
# loader or library, and the files beside it. Without an emulator (a native build) it also runs the
# program in a root that holds nothing but the program, the static fake docker, the fake's scenario
# and /dev/null, in both modes, and compares every output byte for byte.
# Usage: tests/package/package_tarball_test.sh TARBALL VERSION ARCH FAKE_DOCKER [EMULATOR...]
set -euo pipefail

tarball=$1
version=$2
arch=$3
fake_docker=$4
shift 4
source=$(cd "$(dirname "$0")/../.." && pwd)

. "$(dirname "$0")/package_lib.sh"

name=recompose-$version-linux-$arch
[ "$(basename "$tarball")" = "$name.tar.gz" ] || fail "tarball named $(basename "$tarball")"

# Modes, owners and names of every entry, in the order of the archive: files only, no folder.
tar -tvzf "$tarball" | awk '{ print $1, $2, $NF }' >"$work/listing"
cat >"$work/expected" <<LIST
-rwxr-xr-x 0/0 $name/bin/recompose
-rw-r--r-- 0/0 $name/share/bash-completion/completions/recompose
-rw-r--r-- 0/0 $name/share/doc/recompose/CHANGELOG.md
-rw-r--r-- 0/0 $name/share/doc/recompose/LICENSE
-rw-r--r-- 0/0 $name/share/doc/recompose/README.md
-rw-r--r-- 0/0 $name/share/doc/recompose/THIRD-PARTY-NOTICES
-rw-r--r-- 0/0 $name/share/fish/vendor_completions.d/recompose.fish
-rw-r--r-- 0/0 $name/share/man/man1/recompose.1.gz
-rw-r--r-- 0/0 $name/share/zsh/site-functions/_recompose
LIST
diff -u "$work/expected" "$work/listing" >&2 || fail "the tarball's listing differs (- expected, + found)"

mkdir "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
top=$work/unpacked/$name
program=$top/bin/recompose
# The tarball and the manual page in it come out the same from every build.
check_gzip_headers "$tarball" "$top"

# Static: no interpreter and no library to load; stripped, for the tarball's architecture.
case $arch in
  x86_64) machine=x86-64 ;;
  aarch64) machine="ARM aarch64" ;;
  *) machine=$arch ;;
esac
description=$(file -b "$program")
echo "file: $description"
for word in "ELF 64-bit" "$machine" "statically linked" ", stripped"; do
  case $description in
    *"$word"*) ;;
    *) fail "file does not say '$word' of bin/recompose" ;;
  esac
done
case $description in
  *interpreter* | *"dynamically linked"*) fail "bin/recompose needs a loader" ;;
esac

for pair in LICENSE:share/doc/recompose/LICENSE README.md:share/doc/recompose/README.md \
  CHANGELOG.md:share/doc/recompose/CHANGELOG.md \
  packaging/THIRD-PARTY-NOTICES:share/doc/recompose/THIRD-PARTY-NOTICES \
  completions/recompose.bash:share/bash-completion/completions/recompose \
  completions/_recompose:share/zsh/site-functions/_recompose \
  completions/recompose.fish:share/fish/vendor_completions.d/recompose.fish; do
  cmp -s "$source/${pair%%:*}" "$top/${pair#*:}" || fail "${pair#*:} is not the source's ${pair%%:*}"
done
gzip -dc "$top/share/man/man1/recompose.1.gz" | grep -q "^\.TH RECOMPOSE 1 .* \"recompose $version\" " ||
  fail "the manual page's header does not show version $version"

# Unpacked over a prefix as the README says, it leaves the mode and owner of the folders already
# there alone; the README's uninstall command then removes every file it put there.
prefix=$work/prefix
mkdir -p "$prefix/bin" "$prefix/share/man"
chmod 0710 "$prefix/bin"
[ "$(id -u)" -ne 0 ] || chown 1234:1234 "$prefix/bin"
before=$(stat -c '%a %u:%g' "$prefix/bin" "$prefix/share/man" | tr '\n' ' ')
tar -xzf "$tarball" -C "$prefix" --strip-components=1
after=$(stat -c '%a %u:%g' "$prefix/bin" "$prefix/share/man" | tr '\n' ' ')
[ "$after" = "$before" ] || fail "unpacking over a prefix changed bin/ and share/man/ from $before to $after"
cmp -s "$program" "$prefix/bin/recompose" || fail "unpacking over a prefix gave no bin/recompose"
tar -tzf "$tarball" | sed "s|^[^/]*/|$prefix/|" | xargs rm -f
rmdir "$prefix/share/doc/recompose" || fail "the uninstall command left share/doc/recompose/ in use"
left=$(cd "$prefix" && find . ! -type d | sort | tr '\n' ' ')
[ -z "$left" ] || fail "the uninstall command left: $left"
# The README lists every file that it installs, for those who remove them by hand.
tar -tzf "$tarball" | sed 's|^[^/]*/||' | while read -r path; do
  case $path in
    share/doc/recompose/*) grep -q "^    share/doc/recompose/.*${path##*/}" "$source/README.md" ;;
    *) grep -qx "    $path" "$source/README.md" ;;
  esac || echo "$path"
done >"$work/unlisted"
[ ! -s "$work/unlisted" ] || fail "the README's list of installed files lacks: $(tr '\n' ' ' <"$work/unlisted")"

usage() {
  printf 'Usage of %s:\n  -all\n    \tWith -full, capture the whole host into the folder that -o names.\n  -full\n    \tWrite everything needed to recreate the stack.\n  -o string\n    \tSpecify the output file for the YAML. (default "docker-compose.yml")\n  -s string\n    \tSpecify the stack or project name to export.\n  -version\n    \tPrint the version and exit.\nWith -full, the arguments after the options name the containers to\nexport, by name, ID or unique ID prefix ("--" before a name that\nbegins with "-"):\n  %s -full [-o file] NAME...\nWith -all, every compose project, swarm stack and container, and a\nrestore.sh that brings them back on an empty engine:\n  %s -full -all -o DIR\n' "$1" "$1" "$1"
}
status=0
"$@" "$program" -h >"$work/stdout" 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] || fail "recompose -h exited with status $status"
[ ! -s "$work/stdout" ] || fail "recompose -h wrote to stdout"
usage "$program" | cmp -s - "$work/stderr" || fail "recompose -h wrote: $(cat "$work/stderr")"

if [ $# -gt 0 ]; then
  [ "$failures" -eq 0 ] || exit 1
  echo "tarball $(basename "$tarball") holds a static program that runs under $1"
  exit 0
fi

# The empty root: the program, the (static) fake docker, its scenario, a folder to write to, and
# /dev/null, which the program opens for the standard input and error of the docker it starts.
case $(file -b "$fake_docker") in
  *"statically linked"*) ;;
  *) echo "FAIL: $fake_docker is not statically linked" >&2; exit 1 ;;
esac
root=$work/root
mkdir -p "$root/bin" "$root/out" "$root/dev"
touch "$root/dev/null"
cp "$program" "$root/bin/recompose"
cp "$fake_docker" "$root/bin/docker"
cat >"$root/scenario" <<'SCENARIO'
ps print a1 shop-web-1 nginx:1.25 shop \n
ps print b2 shop-db-1 postgres:16 shop \n
ps print c3 infra_proxy.1.x traefik:3  infra\n
inspect a1 print [["PORT=80","MODE=prod"],"shop_default"]\n
inspect b2 print [["POSTGRES_PASSWORD=secret"],"shop_default","shop_back"]\n
inspect c3 print [null,"infra_net"]\n
SCENARIO
# A mount namespace of its own lends the root the host's /dev/null and takes it back on exit;
# without root a user namespace maps the caller to root for it.
if [ "$(id -u)" -eq 0 ]; then
  enter=("$(command -v unshare)" --mount)
elif unshare -rm true 2>/dev/null; then
  enter=("$(command -v unshare)" -rm)
else
  [ "${CI:-}" != true ] || { echo "FAIL: neither root nor a user namespace for chroot" >&2; exit 1; }
  echo "SKIP: the empty root needs root or user namespaces"
  [ "$failures" -eq 0 ] || exit 1
  exit 0
fi
enter+=("$(command -v sh)" -c "$(command -v mount) --bind /dev/null \"\$0/dev/null\" &&
  exec $(command -v chroot) \"\$0\" \"\$@\"" "$root")
run_in_root() {
  status=0
  env -i PATH=/bin FAKE_DOCKER_SCENARIO=/scenario "${enter[@]}" /bin/recompose "$@" \
    >"$work/stdout" 2>"$work/stderr" || status=$?
}
check_run() {  # WHAT STATUS STDOUT
  [ "$status" -eq "$2" ] || fail "$1: exit status $status, expected $2"
  printf '%s' "$3" | cmp -s - "$work/stdout" || fail "$1 wrote to stdout: $(cat "$work/stdout")"
  [ ! -s "$work/stderr" ] || fail "$1 wrote to stderr: $(cat "$work/stderr")"
}

run_in_root
check_run "listing in the empty root" 0 'Available stacks or Docker Compose projects to export:
- infra
- shop
'
run_in_root -s shop -o /out/compose.yml
check_run "export in the empty root" 0 "docker-compose.yml generated successfully for stack 'shop' in /out/compose.yml
"
cat >"$work/compose.yml" <<'YAML'
services:
  shop-db-1:
    environment:
    - POSTGRES_PASSWORD=secret
    image: postgres:16
    networks:
    - shop_default
    - shop_back
  shop-web-1:
    environment:
    - PORT=80
    - MODE=prod
    image: nginx:1.25
    networks:
    - shop_default
YAML
cmp -s "$work/compose.yml" "$root/out/compose.yml" || {
  fail "the exported file differs (- expected, + written):"
  diff -u "$work/compose.yml" "$root/out/compose.yml" >&2 || true
}
leftover=$(cd "$root" && find . | sort | tr '\n' ' ')
[ "$leftover" = ". ./bin ./bin/docker ./bin/recompose ./dev ./dev/null ./out ./out/compose.yml ./scenario " ] ||
  fail "the root holds afterwards: $leftover"

[ "$failures" -eq 0 ] || exit 1
echo "tarball $(basename "$tarball") holds a static program that works in an empty root"
