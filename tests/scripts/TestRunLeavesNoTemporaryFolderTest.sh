#!/usr/bin/env bash
# test.sh gives the tests a temporary folder of their own and removes it
# however the run ends: after a failed test (the run ends with the tests'
# status), also one that left a folder it could not write (a user's rm
# cannot empty it as it is), after tests that left files there (which still
# fails the run), after a run that passed, and after a run ended by SIGTERM
# while a test runs, which ends ctest and that test first. As root the runs
# are a second user's, for whom modes count as they do for every user.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
dir="$(mktemp -d)"
standins=""   # the stand-in ctest and test of the run ended by a signal
trap 'for p in $standins; do kill -KILL "$p" 2>/dev/null || true; done; chmod -R u+rwx "$dir" 2>/dev/null; rm -rf "$dir"' EXIT
as=()
if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || { echo "setpriv is needed to run test.sh as a second user"; exit 1; }
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

# test.sh in a tree of its own, with stand-ins for dpkg (nothing missing),
# cmake (builds nothing) and ctest (as the case says). A running test stands
# in a test that runs until it is ended: it tells its process group and its
# own, its child's and ctest's process numbers through the fifo "ready", and
# when it is ended, whether its temporary folder was still there.
mkdir -p "$dir/repo/scripts" "$dir/repo/build" "$dir/repo/build-asan" "$dir/stubs" "$dir/tmp" "$dir/config"
cp "$ROOT/test.sh" "$dir/repo/"
cp "$ROOT/scripts/common.sh" "$dir/repo/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$dir/stubs/dpkg"
printf '#!/bin/sh\nexit 0\n' >"$dir/stubs/cmake"
cat >"$dir/stubs/ctest" <<'END'
#!/bin/sh
case "$CTEST_CASE" in
failed) touch "$TMPDIR/left-by-a-test"; exit 8 ;;
unwritable) mkdir -p "$TMPDIR/song/inner"; touch "$TMPDIR/song/inner/take.wav"; chmod 0555 "$TMPDIR/song/inner" "$TMPDIR/song"; exit 8 ;;
left) touch "$TMPDIR/left-by-a-test" ;;
running) "$(dirname "$0")/running-test"; exit $? ;;
esac
exit 0
END
cat >"$dir/stubs/running-test" <<END
#!/bin/sh
trap '[ -d "\$TMPDIR" ] && echo "ended with its folder there" >>"$dir/ended"; exit 143' TERM
sleep 600 &
echo "\$(ps -o pgid= -p \$\$) \$\$ \$! \$PPID" >"$dir/ready"
wait
END
mkfifo "$dir/ready"
chmod +x "$dir/stubs/"*
chmod -R a+rwX "$dir"

# case, the run's exit status (or "failed": not 0), what it says
while IFS='|' read -r name ctest status says; do
    got=0
    out="$(env PATH="$dir/stubs:$PATH" TMPDIR="$dir/tmp" XDG_CONFIG_HOME="$dir/config" CTEST_CASE="$ctest" \
        FUZZ_SECONDS=0 ${as[@]+"${as[@]}"} bash "$dir/repo/test.sh" 2>&1)" || got=$?
    if [ "$status" = failed ]; then
        [ "$got" != 0 ] || { echo "$name: the run passed"; exit 1; }
    else
        [ "$got" = "$status" ] || { echo "$name: the run ended with $got, not $status: $out"; exit 1; }
    fi
    [ -z "$says" ] || grep -qF "$says" <<<"$out" || { echo "$name: '$says' is not said: $out"; exit 1; }
    left="$(ls -A "$dir/tmp")"
    [ -z "$left" ] || { echo "$name: left in the temporary folder: $left"; exit 1; }
done <<'END'
a test failed|failed|8|
a failed test left a folder it could not write|unwritable|8|
a test left a file|left|failed|The tests left files in the temporary folder
every test passed|passed|0|
END
# SIGTERM to test.sh alone while a test runs: ctest and the test (and what
# it started) are ended before the folder goes, and nothing of the run is left.
exec {ready}<>"$dir/ready"   # read and write: opening it waits for no writer
env PATH="$dir/stubs:$PATH" TMPDIR="$dir/tmp" XDG_CONFIG_HOME="$dir/config" CTEST_CASE=running FUZZ_SECONDS=0 \
    ${as[@]+"${as[@]}"} bash "$dir/repo/test.sh" >"$dir/out" 2>&1 &
run=$!
read -r -t 600 -u "$ready" group standins || { echo "SIGTERM: the stand-in test never ran: $(cat "$dir/out")"; exit 1; }
[ -n "$(ls -A "$dir/tmp")" ] || { echo "SIGTERM: the test runs without its folder"; exit 1; }
kill -TERM "$run"
got=0
wait "$run" || got=$?
[ "$got" = 143 ] || { echo "SIGTERM: the run ended with $got, not 143: $(cat "$dir/out")"; exit 1; }
# Ended and not yet reaped (a zombie) is ended.
for p in $standins; do
    state="$(sed -E 's/^.*\) ([A-Z]).*$/\1/' "/proc/$p/stat" 2>/dev/null || echo gone)"
    [ "$state" = gone ] || [ "$state" = Z ] || { echo "SIGTERM: process $p of the run is left ($state)"; exit 1; }
done
alive="$(ps -e -o pgid=,pid=,stat=,args= | awk -v g="$group" '$1 == g && $3 !~ /^Z/')"
[ -z "$alive" ] || { echo "SIGTERM: the tests' processes are left: $alive"; exit 1; }
grep -qF "ended with its folder there" "$dir/ended" 2>/dev/null ||
    { echo "SIGTERM: the test was not ended before its folder went: $(cat "$dir/out")"; exit 1; }
left="$(ls -A "$dir/tmp")"
[ -z "$left" ] || { echo "SIGTERM: left in the temporary folder: $left"; exit 1; }
echo "test.sh: its temporary folder goes however the run ends, and a run ended by SIGTERM ends its tests first"
