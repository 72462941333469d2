#!/bin/sh
# Builds the Debian package from a configured build folder, unpacks it into a temporary root and
# checks what a user gets from it: the files, the control fields, the program and its manual page.
# Usage: tests/package_test.sh BUILD_DIR VERSION [CPACK]
set -eu

build=$1
version=$2
cpack=${3:-cpack}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
fi
set -- "$work"/out/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "FAIL: expected one .deb, got: $*" >&2; exit 1; }
deb=$1

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = recompose ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected '$version'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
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

# Contents: the program and its manual page, nothing else.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort | tr '\n' ' ')
[ "$files" = "./usr/bin/recompose ./usr/share/man/man1/recompose.1.gz " ] ||
  fail "package holds: $files"

root=$work/root
dpkg -x "$deb" "$root"
program=$root/usr/bin/recompose

# The installed program runs; help goes to stderr under the name it was invoked by.
status=0
"$program" -h >"$work/stdout" 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] || fail "recompose -h exited with status $status"
[ ! -s "$work/stdout" ] || fail "recompose -h wrote to stdout"
printf 'Usage of %s:\n  -o string\n    \tSpecify the output file for the YAML. (default "docker-compose.yml")\n  -s string\n    \tSpecify the stack or project name to export.\n' \
  "$program" >"$work/usage"
cmp -s "$work/usage" "$work/stderr" || {
  fail "recompose -h did not write the usage text to stderr:"
  diff "$work/usage" "$work/stderr" >&2 || true
}

# The manual page renders cleanly at 80 columns.
page=$root/usr/share/man/man1/recompose.1.gz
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
