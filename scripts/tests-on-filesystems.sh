#!/usr/bin/env bash
# Runs the tests that touch files with TMPDIR on each kind of file system the
# program treats differently, one after another: tmpfs (memory), FUSE (bindfs
# over a folder: no lease binds there, no unnamed file is made), xfs and btrfs
# (loop-mounted images, reflink on), ext4 (an image too, to compare with) and
# a folder under a 0700 one (a private TMPDIR, as /root is). As root, after a
# build (test.sh or cmake).
#
#   scripts/tests-on-filesystems.sh [-b build] [-t seconds] [-j jobs] [-f "tmpfs fuse ..."] [-g regex] [program...]
#
# Each test runs alone, as ctest runs it, under a time limit (-t, 600 s as
# in test.sh), so a hang is told as one; -g picks the tests whose "program
# Suite.Name" matches. A summary per file system names the tests that
# failed, crashed, hung or skipped (and why) and what was left in TMPDIR;
# each test's output is kept under <build>/fs-sweep/. The exit status is 0
# only when nothing failed, crashed, hung or was left.
#
# Not run by test.sh: it runs those programs once per file system, about 28
# minutes for all six on 8 cores, which on CI's 2 busy cores is more than
# the time left beside test.sh's own run; and it needs FUSE, loop devices
# and mounts, which a CI machine need not grant.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ "$(id -u)" -eq 0 ] || { echo "Run as root: it mounts file systems." >&2; exit 2; }
# Mounts made in a mount namespace of this run's own: no one else sees
# them, and none outlives the run's last process, even one killed outright.
if [ -z "${ZV_SWEEP_OWN_MOUNTS:-}" ]; then
    export ZV_SWEEP_OWN_MOUNTS=1
    exec unshare --mount --propagation private bash "$0" "$@"
fi

BUILD="$ROOT/build" LIMIT=600 JOBS="$(nproc)" KINDS="tmpfs fuse xfs btrfs ext4 private" PICK=""
while getopts b:t:j:f:g: opt; do
    case "$opt" in
    b) BUILD="$(cd "$OPTARG" && pwd)" ;;
    t) LIMIT="$OPTARG" ;;
    j) JOBS="$OPTARG" ;;
    f) KINDS="$OPTARG" ;;
    g) PICK="$OPTARG" ;;
    *) sed -n '9p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
PROGRAMS=("$@")
[ ${#PROGRAMS[@]} -gt 0 ] || PROGRAMS=(test_platform test_platform_ui test_storage test_storage_ui test_formats
                                       test_formats_ui test_filecmds_ui test_app test_app_ui test_view_ui)

source "$ROOT/scripts/common.sh"
install_missing bindfs xfsprogs btrfs-progs

# Mount points and images; open to the second user some tests run as.
WORK="$(mktemp -d /var/tmp/zv-fs-sweep.XXXXXX)"
chmod 0755 "$WORK"
LOGS="$BUILD/fs-sweep"
MOUNTED=()   # mount points, in the order made

# The processes this run started (tests, their time limits, bindfs), by id,
# from one look at the process table; not the look's own.
descendants() {
    ps -e -o pid=,ppid= | awk -v top=$$ -v self="$BASHPID" '
        { parent[$1] = $2 }
        END {
            for (p in parent) {
                q = p
                while (q in parent && q != top && q != self && q > 1) q = parent[q]
                if (q == top && p != top && p != self) print p
            }
        }'
}
unmount_all() {
    local m i
    for ((i = ${#MOUNTED[@]} - 1; i >= 0; i--)); do
        m="${MOUNTED[i]}"
        # Deepest first: a test that died may have left a mount of its own there.
        { findmnt -R -n -l -o TARGET "$m" 2>/dev/null || true; } | tac | while read -r t; do umount -l "$t" 2>/dev/null || true; done
    done
    MOUNTED=()
}
cleanup() {
    local status=$? pids
    trap - EXIT INT TERM
    pids="$(descendants)"
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -TERM $pids 2>/dev/null || true
    unmount_all
    rm -rf --one-file-system "$WORK"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Makes a file system of the kind at $WORK/<kind>, and in it TEST_TMP, a
# folder shared like /tmp, as test.sh makes it.
mount_kind() {
    local kind="$1" m="$WORK/$1"
    mkdir -p "$m"
    case "$kind" in
    tmpfs) mount -t tmpfs -o size=6g,mode=0755 tmpfs "$m" ;;
    fuse) mkdir -p "$WORK/fuse-under" && bindfs "$WORK/fuse-under" "$m" ;;
    xfs | btrfs | ext4)
        truncate -s 6G "$WORK/$kind.img"
        case "$kind" in
        xfs) mkfs.xfs -q -m reflink=1 "$WORK/$kind.img" ;;
        btrfs) mkfs.btrfs -q "$WORK/$kind.img" ;;
        ext4) mkfs.ext4 -q -F "$WORK/$kind.img" ;;
        esac
        mount -o loop "$WORK/$kind.img" "$m" ;;
    private) chmod 0700 "$m" ;;   # no mount: the root file system, behind a 0700 folder
    *) echo "unknown kind: $kind" >&2; return 1 ;;
    esac
    [ "$kind" = private ] || MOUNTED+=("$m")
    TEST_TMP="$m/tmp"
    mkdir -p "$TEST_TMP" && chmod 1777 "$TEST_TMP"
}

# One test, alone: prints "<status>|<program>|<test>|<why>".
run_one() {
    local prog="$1" test="$2" log rc why
    log="$LOGS/$KIND/$prog/${test//\//_}.log"
    mkdir -p "$(dirname "$log")"
    rc=0
    timeout -k 10 "$LIMIT" env TMPDIR="$TEST_TMP" QT_QPA_PLATFORM=offscreen ZENTAVO_AUDIO=sim \
        "$BUILD/bin/$prog" --gtest_filter="$test" >"$log" 2>&1 </dev/null || rc=$?
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
        echo "hung|$prog|$test|no end within $LIMIT s"
    elif [ "$rc" -gt 128 ]; then
        echo "crashed|$prog|$test|signal $((rc - 128))"
    elif [ "$rc" -eq 77 ] || { [ "$rc" -eq 0 ] && grep -q '^\[  SKIPPED \]' "$log"; }; then
        # gtest's reason is the line after "...: Skipped".
        why="$(grep -A1 -m1 ': Skipped$' "$log" | tail -n1 || true)"
        echo "skipped|$prog|$test|${why:-$(head -n1 "$log")}"
    elif [ "$rc" -eq 0 ]; then
        echo "passed|$prog|$test|"
    else
        why="$(grep -A2 -m1 ': Failure$' "$log" | tr '\n' ' ' | cut -c1-300 || true)"
        echo "failed|$prog|$test|${why:-exit status $rc}"
    fi
}
export -f run_one
export BUILD LIMIT LOGS

# The tests of a program, one "program test" a line.
tests_of() {
    "$BUILD/bin/$1" --gtest_list_tests | awk -v p="$1" '
        /^[^ ]/ { suite = $1; next }
        /^  /   { print p, suite $1 }'
}

rm -rf "$LOGS"
mkdir -p "$LOGS"
all=()
for prog in "${PROGRAMS[@]}"; do
    [ -x "$BUILD/bin/$prog" ] || { echo "Not built: $BUILD/bin/$prog" >&2; exit 2; }
done
for prog in "${PROGRAMS[@]}"; do mapfile -t -O "${#all[@]}" all < <(tests_of "$prog" | grep -E -- "${PICK:-.}"); done
echo "${#all[@]} tests, $JOBS at a time, on: $KINDS"

bad=0
for KIND in $KINDS; do
    mount_kind "$KIND"
    export KIND TEST_TMP
    echo
    echo "== $KIND ($(stat -f -c %T "$TEST_TMP"), TMPDIR=$TEST_TMP)"
    start=$SECONDS
    printf '%s\n' "${all[@]}" | xargs -P "$JOBS" -L 1 bash -c 'run_one "$@"' _ >"$LOGS/$KIND.results" || true
    sort -o "$LOGS/$KIND.results" "$LOGS/$KIND.results"
    for status in failed crashed hung skipped; do
        { grep "^$status|" "$LOGS/$KIND.results" || true; } |
            awk -F'|' -v s="$status" '{ printf "%-8s %s %s: %s\n", s, $2, $3, $4 }'
    done
    left="$(ls -A "$TEST_TMP")"
    [ -z "$left" ] || { echo "left in TMPDIR:"; find "$TEST_TMP" -mindepth 1 | head -20 | sed 's/^/    /'; }
    for status in passed failed crashed hung skipped; do
        printf '%s %s, ' "$status" "$(grep -c "^$status|" "$LOGS/$KIND.results" || true)"
    done
    echo "in $((SECONDS - start)) s"
    grep -q '^failed|\|^crashed|\|^hung|' "$LOGS/$KIND.results" && bad=1
    [ -z "$left" ] || bad=1
    unmount_all
    rm -rf --one-file-system "${WORK:?}/$KIND" "$WORK/$KIND.img" "$WORK/fuse-under" || true
done
echo
echo "Each test's output: $LOGS/<file system>/<program>/<test>.log"
exit "$bad"
