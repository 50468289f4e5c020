#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then builds
# the code without windows under AddressSanitizer and UndefinedBehaviorSanitizer
# (with clang, also as libFuzzer programs), runs its tests again and fuzzes every
# reader of outside input for a few seconds. A test run must leave nothing in
# the temporary folder, and must not write the user's file-dialog history.
source "$(dirname "$0")/scripts/common.sh"
# clang builds the sanitizer build as libFuzzer programs.
install_missing clang libclang-rt-dev
export QT_QPA_PLATFORM=offscreen ZENTAVO_AUDIO=sim
FUZZ_SECONDS="${FUZZ_SECONDS:-10}"
# The playback tests run a simulated sound device against real-time timers, so
# a failed test is run again (ctest_retrying); the ones that needed it are
# named at the end of the run, however it ends.
RETRIED_LIST="$(mktemp)"
export RETRIED_LIST
# The temporary folder of the tests running now, removed however the run ends,
# also where a failed test left a folder it had made unwritable (which a
# user, unlike root, cannot empty as it is); the exit status stays the run's.
# Not across file systems: one a failed test left mounted there keeps its
# files, and its modes.
RUN_TMP=""
remove_run_tmp() {
    local dev
    dev="$(stat -c %d "$RUN_TMP")" || return 1
    find "$RUN_TMP" -xdev -type d ! -perm -u=rwx \
        -exec sh -c '[ "$(stat -c %d "$1")" != "$0" ] || chmod u+rwx "$1"' "$dev" {} \; 2>/dev/null || true
    rm -rf --one-file-system "$RUN_TMP"
}
# The tests running now: a process group of their own (job control gives the
# background job one), so that a run ended by a signal (TERM, Ctrl-C, a
# closed terminal) ends ctest and the test it runs too, before their folder
# goes. Ended processes not yet reaped (zombies) count as gone.
TESTS_GROUP=""
tests_gone() {
    ! ps -e -o pgid=,stat= 2>/dev/null | awk -v g="$TESTS_GROUP" '$1 == g && $2 !~ /^Z/ { n++ } END { exit !n }'
}
stop_tests() {
    [ -n "$TESTS_GROUP" ] || return 0
    kill -TERM -- "-$TESTS_GROUP" 2>/dev/null || true
    wait "$TESTS_GROUP" 2>/dev/null || true
    # What the tests started may take a moment to end; then it is killed.
    local i
    for i in $(seq 100); do tests_gone && break; sleep 0.1; done
    tests_gone || kill -KILL -- "-$TESTS_GROUP" 2>/dev/null || true
    for i in $(seq 100); do tests_gone && break; sleep 0.1; done
    TESTS_GROUP=""
}
on_signal() {  # on_signal <number>
    stop_tests
    exit $((128 + $1))
}
on_exit() {
    local status=$?
    stop_tests
    report_retried
    rm -f "$RETRIED_LIST"
    if [ -n "$RUN_TMP" ] && ! remove_run_tmp; then
        echo "The tests' temporary folder could not be removed whole: $RUN_TMP" >&2
    fi
    exit "$status"
}
trap on_exit EXIT

# The user's own file-dialog history, which Qt writes; the tests keep theirs
# in a home of their own.
QT_CONF="${XDG_CONFIG_HOME:-${HOME:-}/.config}/QtProject.conf"
qt_conf_stamp() { stat -c '%i %y' "$QT_CONF" 2>/dev/null || echo none; }

# Runs ctest in <folder> with a temporary folder of its own, which must be
# empty afterwards. Shared like /tmp, so the test that runs a second user works.
tests_in() {
    local dir="$1"; shift
    local conf
    RUN_TMP="$(mktemp -d)"
    chmod 1777 "$RUN_TMP"
    conf="$(qt_conf_stamp)"
    # In the background, so a signal's trap runs at once rather than after ctest.
    trap 'on_signal 15' TERM
    trap 'on_signal 2' INT
    trap 'on_signal 1' HUP
    set -m
    (cd "$dir" && TMPDIR="$RUN_TMP" ctest_retrying --output-on-failure -j"$(jobs)" "$@") &
    TESTS_GROUP=$!
    set +m
    local status=0
    wait "$TESTS_GROUP" || status=$?
    TESTS_GROUP=""
    trap - TERM INT HUP
    [ "$status" = 0 ] || exit "$status"
    if [ "$(qt_conf_stamp)" != "$conf" ]; then
        echo "The tests wrote the user's $QT_CONF"
        exit 1
    fi
    if [ -n "$(ls -A "$RUN_TMP")" ]; then
        echo "The tests left files in the temporary folder:"
        find "$RUN_TMP" | head -20
        exit 1
    fi
    rmdir "$RUN_TMP"
    RUN_TMP=""
}

build "$ROOT/build"
tests_in "$ROOT/build" --timeout 600

SANITIZE=(-DZV_WITH_UI=OFF -DZV_SANITIZE=ON -DZV_BENCH=OFF)
if command -v clang++ >/dev/null; then
    CC=clang CXX=clang++ build "$ROOT/build-asan" "${SANITIZE[@]}" -DZV_FUZZ=ON
else
    build "$ROOT/build-asan" "${SANITIZE[@]}"
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
tests_in "$ROOT/build-asan" --timeout 900
if grep -q '^ZV_FUZZ:BOOL=ON' "$ROOT/build-asan/CMakeCache.txt"; then
    "$ROOT/scripts/fuzz.sh" -b "$ROOT/build-asan" -j "$(jobs)" "$FUZZ_SECONDS"
fi
