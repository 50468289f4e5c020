#!/usr/bin/env bash
# test.sh runs a failed test again; a test that passed only then is named at
# the end of the run, one that always fails is not (ctest reports it).
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cat >"$dir/CTestTestfile.cmake" <<END
add_test(Late.Timer "/bin/sh" "-c" "[ -e '$dir/ran' ] || { touch '$dir/ran'; exit 1; }")
add_test(Steady "/bin/true")
add_test(Broken "/bin/false")
END
export RETRIED_LIST="$dir/retried"
(cd "$dir" && ctest_retrying >/dev/null) && { echo "the broken test did not fail the run"; exit 1; }
report="$(report_retried)"
echo "$report"
grep -q "^    Late.Timer$" <<<"$report" || { echo "the test that passed when run again is not named"; exit 1; }
! grep -qE "Steady|Broken" <<<"$report" || { echo "a test that needed no retry is named"; exit 1; }
