#!/usr/bin/env bash
# Runs the fuzz targets under AddressSanitizer and UndefinedBehaviorSanitizer.
#   scripts/fuzz.sh [-b build-folder] [-j parallel] SECONDS [target ...]
# Every target (or each one named) runs SECONDS, up to 'parallel' at once. The
# build folder (default build-fuzz) is configured with clang and ZV_FUZZ when it
# is not yet. Each target's growing corpus stays in <build>/fuzz-corpus/<target>;
# an input that finds a fault is copied to fuzz/regressions/<target>/, where it
# runs as a test from then on: commit it with the mend.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-fuzz"
PARALLEL=1
while getopts "b:j:" o; do
    case "$o" in
    b) BUILD="$(cd "$(dirname "$OPTARG")" && pwd)/$(basename "$OPTARG")" ;;
    j) PARALLEL="$OPTARG" ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
SECONDS_EACH="${1:?how many seconds for each target}"
shift
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
    # The list may run over several lines, up to its closing parenthesis.
    TARGETS=($(awk '/^set\(ZV_FUZZ_TARGETS/ { on = 1; sub(/^set\(ZV_FUZZ_TARGETS/, "") }
                    on { done = sub(/\).*$/, ""); print; if (done) exit }' "$ROOT/fuzz/CMakeLists.txt"))
fi

if ! grep -q '^ZV_FUZZ:BOOL=ON' "$BUILD/CMakeCache.txt" 2>/dev/null; then
    command -v clang++ >/dev/null || { echo "fuzzing needs clang"; exit 2; }
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZV_WITH_UI=OFF -DZV_SANITIZE=ON -DZV_FUZZ=ON -DZV_BENCH=OFF
fi
cmake --build "$BUILD" -j"$(nproc 2>/dev/null || echo 2)" --target $(printf 'fuzz_%s ' "${TARGETS[@]}") >"$BUILD/fuzz-build.log" 2>&1 ||
    { tail -30 "$BUILD/fuzz-build.log"; exit 1; }

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
LOGS="$BUILD/fuzz-logs"
mkdir -p "$LOGS"

run_one() {
    local t="$1" corpus="$BUILD/fuzz-corpus/$1" found="$BUILD/fuzz-findings/$1/"
    mkdir -p "$corpus" "$found" "$ROOT/fuzz/regressions/$t"
    if "$BUILD/bin/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix="$found" \
        "$corpus" "$ROOT/fuzz/corpus/$t" "$ROOT/fuzz/regressions/$t" >"$LOGS/$t.log" 2>&1; then
        echo "fuzz $t: clean, $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$LOGS/$t.log" | grep -o '[0-9]*$') runs in ${SECONDS_EACH}s"
        return 0
    fi
    echo "fuzz $t: FAULT FOUND, see $LOGS/$t.log"
    for f in "$found"*; do
        [ -f "$f" ] && cp "$f" "$ROOT/fuzz/regressions/$t/" && echo "  kept as fuzz/regressions/$t/$(basename "$f")"
    done
    grep -m3 -E 'ERROR|SUMMARY|runtime error' "$LOGS/$t.log" | sed 's/^/  /'
    return 1
}

failed=0
running=0
for t in "${TARGETS[@]}"; do
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$PARALLEL" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
exit "$failed"
