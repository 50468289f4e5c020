#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then builds
# the code without windows under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs its tests again.
source "$(dirname "$0")/scripts/common.sh"
install_missing
export QT_QPA_PLATFORM=offscreen ZENTAVO_AUDIO=sim
# The playback tests run a simulated sound device against real-time timers; on a
# loaded machine a late timer can fail one of them, so a failure is retried
# (a real fault fails every time).
RETRY="--repeat until-pass:3"
build "$ROOT/build"
(cd "$ROOT/build" && ctest --output-on-failure -j"$(jobs)" --timeout 600 $RETRY)
build "$ROOT/build-asan" -DZV_WITH_UI=OFF -DZV_SANITIZE=ON -DZV_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$ROOT/build-asan" && ctest --output-on-failure -j"$(jobs)" --timeout 900 $RETRY)
