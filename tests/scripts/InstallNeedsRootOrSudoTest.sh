#!/usr/bin/env bash
# Missing packages are installed as root, or through sudo for a user; a user
# with no sudo (a Debian installed with a root password) is told what is
# needed and which packages are missing, and nothing is run.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# Stand-ins: dpkg finds every package missing (or none), id gives the user
# number, sudo and apt-get record their calls. Nothing else is on the path.
mkdir "$dir/bin"
for tool in dirname cat; do ln -s "$(command -v "$tool")" "$dir/bin/$tool"; done
printf '#!/bin/sh\n[ "$MISSING" = none ]\n' >"$dir/bin/dpkg"
printf '#!/bin/sh\necho "$UID_IS"\n' >"$dir/bin/id"
printf '#!/bin/sh\necho "apt-get $*" >>"%s/calls"\n' "$dir" >"$dir/bin/apt-get"
printf '#!/bin/sh\necho "sudo $1" >>"%s/calls"\n' "$dir" >"$dir/sudo"
chmod +x "$dir/bin/dpkg" "$dir/bin/id" "$dir/bin/apt-get" "$dir/sudo"

# case: user number, sudo on the path, packages missing, wanted status, wanted calls
while IFS='|' read -r name uid sudo missing status calls; do
    rm -f "$dir/calls" "$dir/bin/sudo"
    [ "$sudo" = yes ] && ln -s "$dir/sudo" "$dir/bin/sudo"
    got=0
    out="$(env -i PATH="$dir/bin" UID_IS="$uid" MISSING="$missing" "$BASH" -c \
        'source "$0/scripts/common.sh"; install_missing' "$ROOT" 2>&1)" || got=$?
    made="$( { tr "\n" ";" <"$dir/calls"; } 2>/dev/null || true)"
    [ "$got" = "$status" ] || { echo "$name: exit status $got, not $status: $out"; exit 1; }
    [[ "$made" == $calls ]] || { echo "$name: calls '$made', not '$calls'"; exit 1; }
    if [ "$name" = "a user without sudo" ]; then
        for part in "needs root" "set up sudo" "apt-get install cmake g++"; do
            grep -qF "$part" <<<"$out" || { echo "$name: '$part' is not said: $out"; exit 1; }
        done
    fi
done <<'END'
root|0|no|all|0|apt-get update;apt-get install*cmake*
a user with sudo|1000|yes|all|0|sudo apt-get;sudo apt-get;
a user without sudo|1000|no|all|1|
a user without sudo, nothing missing|1000|no|none|0|
END
echo "install_missing: root, sudo and neither as designed"
