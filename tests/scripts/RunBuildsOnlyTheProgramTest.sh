#!/usr/bin/env bash
# run.sh builds what the program needs to start, and no test, fuzz or
# benchmark program: a newcomer waits for the editor only.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# run.sh asks for the program's target (cmake and dpkg stand-ins record the calls).
mkdir "$dir/stubs"
printf '#!/bin/sh\necho "$*" >>"%s/cmake.calls"\n' "$dir" >"$dir/stubs/cmake"
printf '#!/bin/sh\nexit 0\n' >"$dir/stubs/dpkg"
chmod +x "$dir/stubs/cmake" "$dir/stubs/dpkg"
(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$dir/stubs:$PATH" bash "$ROOT/run.sh" >/dev/null) || true
grep -q -- "--build .* --target zv_program" "$dir/cmake.calls" ||
    { echo "run.sh does not build the program's target:"; cat "$dir/cmake.calls"; exit 1; }

# That target holds the program's pieces and nothing of the tests: the
# targets it needs, read from the generated build plan.
cmake -S "$ROOT" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_BENCH=ON >/dev/null
needed="$(awk -F'[ :]+' '/^[^ #]+\.dir\/all: [^ ]+\.dir\/all$/ {
              sub(/\.dir\/all$/, "", $1); sub(/\.dir\/all$/, "", $2); n = split($1, a, "/"); m = split($2, b, "/")
              dep[a[n]] = dep[a[n]] " " b[m] }
          END { todo["zv_program"] = 1
                while (length(todo)) for (t in todo) { delete todo[t]
                    if (seen[t]++) continue; print t; k = split(dep[t], d, " "); for (i = 1; i <= k; i++) todo[d[i]] = 1 } }' \
          "$dir/build/CMakeFiles/Makefile2")"
for want in Zentavo ZentavoDll WM8EUTIL KorvantaService1 KorvantaService2 KorvantaService3 KorvantaService5 \
            KorvantaService6 zv_help_pages; do
    grep -qx "$want" <<<"$needed" || { echo "the program's target does not build $want"; exit 1; }
done
if grep -E '^(test|fuzz|bench)_' <<<"$needed"; then
    echo "the program's target builds the programs above, which only the tests need"
    exit 1
fi
