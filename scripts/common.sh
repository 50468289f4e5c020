# Shared by run.sh and test.sh: install what is missing, then build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PACKAGES=(cmake g++ make pkg-config qt6-base-dev libasound2-dev libsoxr-dev libgtest-dev libgmock-dev
          libbenchmark-dev fonts-dejavu fonts-liberation sox libsox-fmt-all ffmpeg lame xvfb xauth
          alsa-utils libasound2-plugins unrtf procps)

install_missing() {  # install_missing [more packages...]
    local missing=()
    for p in "${PACKAGES[@]}" "$@"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    # apt-get asks nothing.
    local as=(env DEBIAN_FRONTEND=noninteractive)
    if [ "$(id -u)" -ne 0 ]; then
        # A Debian installed with a root password has no sudo; one that has
        # it may not let this user use it, or ask a password no one can type
        # here (no terminal). A common rule lets a user run apt-get alone, so
        # sudo is tried with apt-get itself, without asking first, and only
        # where a terminal is asks once.
        local why=""
        if ! command -v sudo >/dev/null; then
            why="there is no sudo here"
        elif ! sudo -n apt-get --version >/dev/null 2>&1 &&
            ! { [ -t 0 ] && sudo apt-get --version >/dev/null; }; then
            why="sudo is not set up to let this user install packages here"
            [ -t 0 ] || why="$why (it may ask a password, and there is no terminal to type it in)"
        fi
        if [ -n "$why" ]; then
            echo "These packages are missing: ${missing[*]}" >&2
            echo "Installing them needs root, and $why." >&2
            echo "Run this again as root, or set up sudo for this user," >&2
            echo "or install them as root yourself: apt-get install ${missing[*]}" >&2
            return 1
        fi
        # sudo drops the caller's environment, and takes a setting on its
        # command line only where the rule allows it (SETENV, or every
        # command): elsewhere apt-get runs without it, and -y asks nothing.
        if sudo -n DEBIAN_FRONTEND=noninteractive apt-get --version >/dev/null 2>&1; then
            as=(sudo DEBIAN_FRONTEND=noninteractive)
        else
            as=(sudo)
        fi
    fi
    echo "Installing: ${missing[*]}"
    "${as[@]}" apt-get update
    "${as[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }

# ZV_WERROR=ON in the environment (CI sets it) makes a compiler warning stop
# the build; otherwise a build goes on with one.
build() {  # build <folder> [cmake options...]
    local dir="$1"; shift
    cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_WERROR="${ZV_WERROR:-OFF}" "$@"
    cmake --build "$dir" -j"$(jobs)" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
}

# ctest with each failed test run again up to twice (a late timer on a loaded
# machine can fail a playback test; a real fault fails every time). The names
# of the tests that passed only when run again are added to the file named by
# $RETRIED_LIST, so a test that turns flaky is seen instead of hidden.
ctest_retrying() {  # ctest_retrying [ctest options...], in the build folder
    local out=Testing/ctest-retrying.log status=0
    mkdir -p Testing
    ctest --repeat until-pass:3 "$@" 2>&1 | tee "$out" || status=$?
    # A failed attempt reads "Test #N: name ....***Failed" (or Timeout,
    # Exception); those still failing at the end are listed as "N - name (...)".
    grep -oE 'Test +#[0-9]+: [^ ]+ \.*\*\*\*' "$out" | sed -E 's/^Test +#[0-9]+: ([^ ]+) .*/\1/' | sort -u |
        while read -r name; do
            grep -qF " - $name " "$out" || echo "$name"
        done >>"${RETRIED_LIST:-/dev/null}" || true
    return "$status"
}

# Prints the tests of $RETRIED_LIST, if any.
report_retried() {
    [ -s "${RETRIED_LIST:-}" ] || return 0
    echo
    echo "These tests passed only when run again; look at them before they fail for real:"
    sed 's/^/    /' "$RETRIED_LIST"
}
