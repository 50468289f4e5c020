#!/usr/bin/env bash
# Installs what is missing, builds and starts Zentavo: ./run.sh [audio file]
source "$(dirname "$0")/scripts/common.sh"
install_missing
# Only the program, its server, libraries and tools: the tests are test.sh's.
BUILD_TARGET=zv_program build "$ROOT/build"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found. Zentavo is built in $ROOT/build/bin; start it under a virtual display:"
    echo "    xvfb-run -a $ROOT/build/bin/Zentavo ${1:-}"
    exit 1
fi
exec "$ROOT/build/bin/Zentavo" "$@"
