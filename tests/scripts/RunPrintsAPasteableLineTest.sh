#!/usr/bin/env bash
# Without a display, run.sh prints the line that starts the program under a
# virtual display: pasted into a shell as it is, it gives the program every
# argument run.sh was given, spaces, quotes and all.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

mkdir "$dir/stubs"
printf '#!/bin/sh\nexit 0\n' >"$dir/stubs/cmake"
printf '#!/bin/sh\nexit 0\n' >"$dir/stubs/dpkg"
# Stands in for xvfb-run when the line is pasted: lists what it was given.
printf '#!/bin/sh\nfor a; do printf "[%%s]\\n" "$a"; done\n' >"$dir/stubs/xvfb-run"
chmod +x "$dir/stubs/"*
args=("$dir/a newcomer's take.wav" 'two  spaces' '$HOME `x` "q" \' '-n' '*')
line="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$dir/stubs:$PATH" \
        bash "$ROOT/run.sh" "${args[@]}" | tail -n 1)" || true
want="$(printf '[%s]\n' -a "$ROOT/build/bin/Zentavo" "${args[@]}")"
for shell in bash sh; do
    got="$(cd "$dir" && PATH="$dir/stubs:$PATH" "$shell" -c "$line")"
    if [ "$got" != "$want" ]; then
        printf 'Pasted into %s, the line\n%s\ngives\n%s\ninstead of\n%s\n' "$shell" "$line" "$got" "$want"
        exit 1
    fi
done
