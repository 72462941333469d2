#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Unpacks the zip archive and checks what a Windows user gets: recompose.exe, README.md,
# CHANGELOG.md, LICENSE and THIRD-PARTY-NOTICES, and a program that needs no DLL of the compiler's.
# Given a configured Windows build folder it builds the archive first. With an emulator command
# (such as a Wine wrapper) the unpacked program's -h is run as well.
# Usage: tests/package/package_zip_test.sh BUILD_DIR|ZIP VERSION CPACK OBJDUMP [EMULATOR...]
set -eu

build=$1
version=$2
cpack=$3
objdump=$4
shift 4

. "$(dirname "$0")/package_lib.sh"
package_artifact "$build" "$cpack" ZIP "recompose-$version-win64.zip"
zip=$artifact
[ "$(basename "$zip")" = "recompose-$version-win64.zip" ] || fail "archive named $(basename "$zip")"

mkdir "$work/root"
(cd "$work/root" && cmake -E tar xf "$zip")
top=$work/root/recompose-$version-win64
files=$(cd "$work/root" && find . -type f | sort | tr '\n' ' ')
expected="./recompose-$version-win64/CHANGELOG.md ./recompose-$version-win64/LICENSE ./recompose-$version-win64/README.md ./recompose-$version-win64/THIRD-PARTY-NOTICES ./recompose-$version-win64/recompose.exe "
[ "$files" = "$expected" ] || fail "archive holds: $files"

# Every DLL it imports must come with Windows, none with the compiler (libstdc++, libgcc, pthreads).
dlls=$("$objdump" -p "$top/recompose.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')
echo "imports: $dlls"
[ -n "$dlls" ] || fail "no import table read from recompose.exe"
for dll in $dlls; do
  case $dll in
    lib* | LIB*) fail "recompose.exe needs $dll, which Windows does not have" ;;
  esac
done

if [ $# -gt 0 ]; then
  status=0
  "$@" "$top/recompose.exe" -h >"$work/stdout" 2>"$work/stderr" || status=$?
  [ "$status" -eq 0 ] || fail "recompose.exe -h exited with status $status"
  [ ! -s "$work/stdout" ] || fail "recompose.exe -h wrote to stdout"
  grep -q '^Usage of .*recompose\(\.exe\)\{0,1\}:$' "$work/stderr" ||
    { fail "recompose.exe -h wrote no usage line to stderr:"; cat "$work/stderr" >&2; }
fi

source=$(cd "$(dirname "$0")/../.." && pwd)
for file in LICENSE README.md CHANGELOG.md packaging/THIRD-PARTY-NOTICES; do
  cmp -s "$source/$file" "$top/$(basename "$file")" || fail "the archive's $file is not the source's"
done

[ "$failures" -eq 0 ] || exit 1
echo "archive $(basename "$zip") holds the program, its README, changelog and licence"
