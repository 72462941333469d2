#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Checks what a user gets from the Debian package: the files, the control fields, the copyright
# and changelog, the program and its manual page. Given a configured build folder it builds the
# package first; a cross build's program runs under the EMULATOR command.
# Usage: tests/package/package_test.sh BUILD_DIR|DEB VERSION ARCH [CPACK [EMULATOR...]]
set -eu

build=$1
version=$2
arch=$3
cpack=${4:-cpack}
shift 3
[ $# -eq 0 ] || shift

. "$(dirname "$0")/package_lib.sh"
package_artifact "$build" "$cpack" DEB "recompose_${version}_$arch.deb"
deb=$artifact

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = recompose ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected '$version'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', expected '$arch'"
# The project, not a person, maintains the package.
case $(field Maintainer) in
  "recompose developers <"*@*">") ;;
  *) fail "Maintainer is '$(field Maintainer)', not the project's 'recompose developers <ADDRESS>'" ;;
esac
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"
case ", $depends," in
  *", libc6 "*) ;;
  *) fail "Depends does not name libc6 (did dpkg-shlibdeps run?): '$depends'" ;;
esac
for name in $(printf '%s\n' "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//'); do
  case $name in
    libc6 | libstdc++6 | libgcc-s1) ;;
    *) fail "Depends names '$name', which is not a C or C++ runtime" ;;
  esac
done
case $(field Recommends) in
  *docker*) ;;
  *) fail "Recommends does not name the docker client: '$(field Recommends)'" ;;
esac

# Contents: modes, owners and names of every entry, in the order of the archive.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $NF }' >"$work/listing"
cat >"$work/expected" <<LIST
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/recompose
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/bash-completion/
drwxr-xr-x root/root ./usr/share/bash-completion/completions/
-rw-r--r-- root/root ./usr/share/bash-completion/completions/recompose
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/recompose/
-rw-r--r-- root/root ./usr/share/doc/recompose/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/recompose/copyright
drwxr-xr-x root/root ./usr/share/fish/
drwxr-xr-x root/root ./usr/share/fish/vendor_completions.d/
-rw-r--r-- root/root ./usr/share/fish/vendor_completions.d/recompose.fish
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/recompose
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/recompose.1.gz
drwxr-xr-x root/root ./usr/share/zsh/
drwxr-xr-x root/root ./usr/share/zsh/vendor-completions/
-rw-r--r-- root/root ./usr/share/zsh/vendor-completions/_recompose
LIST
diff -u "$work/expected" "$work/listing" >&2 || fail "the package's listing differs (- expected, + found)"

root=$work/root
dpkg -x "$deb" "$root"
# The manual page and the changelog come out the same from every build.
check_gzip_headers "$root"
program=$root/usr/bin/recompose
case $arch in
  amd64) machine=x86-64 ;;
  arm64) machine="ARM aarch64" ;;
  *) machine=$arch ;;
esac
file -b "$program" | grep -q "ELF 64-bit .*$machine.*dynamically linked" ||
  fail "usr/bin/recompose is not a $arch program: $(file -b "$program")"

# The installed program runs; help goes to stderr under the name it was invoked by.
status=0
"$@" "$program" -h >"$work/stdout" 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] || fail "recompose -h exited with status $status"
[ ! -s "$work/stdout" ] || fail "recompose -h wrote to stdout"
printf 'Usage of %s:\n  -all\n    \tWith -full, capture the whole host into the folder that -o names.\n  -full\n    \tWrite everything needed to recreate the stack.\n  -o string\n    \tSpecify the output file for the YAML. (default "docker-compose.yml")\n  -s string\n    \tSpecify the stack or project name to export.\n  -version\n    \tPrint the version and exit.\nWith -full, the arguments after the options name the containers to\nexport, by name, ID or unique ID prefix ("--" before a name that\nbegins with "-"):\n  %s -full [-o file] NAME...\nWith -all, every compose project, swarm stack and container, and a\nrestore.sh that brings them back on an empty engine:\n  %s -full -all -o DIR\n' \
  "$program" "$program" "$program" >"$work/usage"
cmp -s "$work/usage" "$work/stderr" || {
  fail "recompose -h did not write the usage text to stderr:"
  diff "$work/usage" "$work/stderr" >&2 || true
}

# The copyright file is machine-readable and names the licence; the changelog is of this version.
doc=$root/usr/share/doc/recompose
[ "$(head -n 1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Apache-2.0' "$doc/copyright" || fail "the copyright file names no Apache-2.0 licence"
gzip -dc "$doc/changelog.Debian.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's latest entry is not of version $version"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)" = "$(field Maintainer)" ] ||
  fail "the changelog's latest entry is not signed by the Maintainer"
# It tells what CHANGELOG.md tells: the same releases, each with the same items, word for word.
source=$(cd "$(dirname "$0")/../.." && pwd)
awk '/^## / { version = $2; next }
  /^- / { if (item != "") print item; sub(/^- /, ""); item = version ":" $0; next }
  /^  [^ ]/ && item != "" { sub(/^ +/, ""); item = item " " $0; next }
  { if (item != "") print item; item = "" }
  END { if (item != "") print item }' "$source/CHANGELOG.md" >"$work/changelog.md.items"
awk '/^recompose \(/ { version = $2; gsub(/^\(|-[^-]*\)$/, "", version); next }
  /^  \* / { if (item != "") print item; sub(/^  \* /, ""); item = version ":" $0; next }
  /^    [^ ]/ && item != "" { sub(/^ +/, ""); item = item " " $0; next }
  { if (item != "") print item; item = "" }
  END { if (item != "") print item }' "$work/changelog" >"$work/changelog.items"
[ -s "$work/changelog.items" ] || fail "the changelog has no items"
diff -u "$work/changelog.md.items" "$work/changelog.items" >&2 ||
  fail "the changelog differs from CHANGELOG.md (- CHANGELOG.md, + changelog.Debian)"

# The completions are the source's, each where its shell looks.
for pair in recompose.bash:bash-completion/completions/recompose \
  _recompose:zsh/vendor-completions/_recompose recompose.fish:fish/vendor_completions.d/recompose.fish; do
  cmp -s "$source/completions/${pair%%:*}" "$root/usr/share/${pair#*:}" ||
    fail "usr/share/${pair#*:} is not the source's completions/${pair%%:*}"
done

# The manual page shows the upstream version and renders cleanly at 80 columns.
page=$root/usr/share/man/man1/recompose.1.gz
gzip -dc "$page" | grep -q "^\.TH RECOMPOSE 1 .* \"recompose ${version%-*}\" " ||
  fail "the manual page's header does not show version ${version%-*}"
gzip -dc "$page" | groff -man -ww -z 2>"$work/groff.err" || fail "groff failed"
[ ! -s "$work/groff.err" ] || { fail "groff warns:"; cat "$work/groff.err" >&2; }
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err" ||
  fail "man -l failed"
[ ! -s "$work/man.err" ] || { fail "man -l warns:"; cat "$work/man.err" >&2; }
grep -q '^RECOMPOSE(1)' "$work/man.txt" || fail "man -l rendered no RECOMPOSE(1) header"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' ENVIRONMENT EXAMPLES DIAGNOSTICS; do
  grep -qx "$section" "$work/man.txt" || fail "the manual page has no $section section"
done
awk 'length > 80 { print FILENAME ":" FNR ": " $0; bad = 1 } END { exit bad }' "$work/man.txt" >&2 ||
  fail "the rendered manual page has lines past column 80"

[ "$failures" -eq 0 ] || exit 1
echo "package $(basename "$deb") installs and runs"
