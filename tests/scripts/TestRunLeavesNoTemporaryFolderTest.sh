#!/usr/bin/env bash
# test.sh gives the tests a temporary folder of their own and removes it
# however the run ends: after a failed test (the run still fails), after
# tests that left files there (which still fails the run), and after a run
# that passed.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# test.sh in a tree of its own, with stand-ins for dpkg (nothing missing),
# cmake (builds nothing) and ctest (as the case says).
mkdir -p "$dir/repo/scripts" "$dir/repo/build" "$dir/repo/build-asan" "$dir/stubs" "$dir/tmp" "$dir/config"
cp "$ROOT/test.sh" "$dir/repo/"
cp "$ROOT/scripts/common.sh" "$dir/repo/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$dir/stubs/dpkg"
printf '#!/bin/sh\nexit 0\n' >"$dir/stubs/cmake"
cat >"$dir/stubs/ctest" <<'END'
#!/bin/sh
case "$CTEST_CASE" in
failed) touch "$TMPDIR/left-by-a-test"; exit 8 ;;
left) touch "$TMPDIR/left-by-a-test" ;;
esac
exit 0
END
chmod +x "$dir/stubs/"*

# case, whether the run passes, what it says
while IFS='|' read -r name ctest passes says; do
    got=0
    out="$(env PATH="$dir/stubs:$PATH" TMPDIR="$dir/tmp" XDG_CONFIG_HOME="$dir/config" CTEST_CASE="$ctest" \
        FUZZ_SECONDS=0 bash "$dir/repo/test.sh" 2>&1)" || got=$?
    if [ "$passes" = yes ]; then
        [ "$got" = 0 ] || { echo "$name: the run failed ($got): $out"; exit 1; }
    else
        [ "$got" != 0 ] || { echo "$name: the run passed"; exit 1; }
    fi
    [ -z "$says" ] || grep -qF "$says" <<<"$out" || { echo "$name: '$says' is not said: $out"; exit 1; }
    left="$(ls -A "$dir/tmp")"
    [ -z "$left" ] || { echo "$name: left in the temporary folder: $left"; exit 1; }
done <<'END'
a test failed|failed|no|
a test left a file|left|no|The tests left files in the temporary folder
every test passed|passed|yes|
END
echo "test.sh: its temporary folder goes however the run ends"
