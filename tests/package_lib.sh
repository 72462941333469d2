# SPDX-License-Identifier: Apache-2.0
# What the package tests share; source it with `.` (POSIX sh). It makes $work, a folder removed on
# exit, and fail, which counts a failed check and goes on; a test ends with
# `[ "$failures" -eq 0 ] || exit 1`.
#
#   package_artifact BUILD_DIR|FILE CPACK GENERATOR NAME
#       sets $artifact: FILE itself, or the package NAME that cpack's GENERATOR makes from the
#       configured BUILD_DIR; ends the test when cpack fails or makes no NAME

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
