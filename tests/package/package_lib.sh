# SPDX-License-Identifier: Apache-2.0
# What the package tests share; source it with `.` (POSIX sh). It makes $work, a folder removed on
# exit, and fail, which counts a failed check and goes on; a test ends with
# `[ "$failures" -eq 0 ] || exit 1`.
#
#   package_artifact BUILD_DIR|FILE CPACK GENERATOR NAME
#       sets $artifact: FILE itself, or the package NAME that cpack's GENERATOR makes from the
#       configured BUILD_DIR; ends the test when cpack fails or makes no NAME
#   check_gzip_headers DIR|FILE...
#       fails each gzip file, or each *.gz under DIR, whose header holds a file name or a time,
#       either of which would make two builds of the same sources differ

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

package_artifact() {
  if [ -f "$1" ]; then
    artifact=$1
    return 0
  fi
  if ! "$2" --config "$1/CPackConfig.cmake" -G "$3" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack could not build $4" >&2
    exit 1
  fi
  artifact=$work/out/$4
  [ -f "$artifact" ] || { echo "FAIL: no $4 in: $(ls "$work/out")" >&2; exit 1; }
}

check_gzip_headers() {
  for place in "$@"; do
    find "$place" -type f -name '*.gz' | while read -r file; do
      # After the magic number and the method: the flags (FNAME, FCOMMENT and the rest) and MTIME.
      header=$(od -An -tx1 -j3 -N5 "$file" | tr -d ' \n')
      [ "$header" = 0000000000 ] || echo "$file"
    done
  done >"$work/gzip-headers"
  while read -r file; do
    fail "${file#"$work"/} carries a name or a time in its gzip header: $(od -An -tx1 -N10 "$file")"
  done <"$work/gzip-headers"
}
