#!/usr/bin/env bash
# Installs what is missing, builds and starts Zentavo: ./run.sh [audio file]
source "$(dirname "$0")/scripts/common.sh"
install_missing
# Only the program, its server, libraries and tools: the tests are test.sh's.
BUILD_TARGET=zv_program build "$ROOT/build"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found. Zentavo is built in $ROOT/build/bin; start it under a virtual display:"
    # Each argument in single quotes (a quote inside as '\''), so the line
    # can be pasted as it is into any shell.
    printf '    xvfb-run -a'
    for arg in "$ROOT/build/bin/Zentavo" "$@"; do
        printf " '%s'" "${arg//\'/\'\\\'\'}"
    done
    printf '\n'
    exit 1
fi
exec "$ROOT/build/bin/Zentavo" "$@"
