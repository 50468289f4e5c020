#!/usr/bin/env bash
# The CPU time of closing many documents, through the real windows on a
# virtual display: each build's bench_Closes opens N files of the user's own
# (sox noise, 35 s of 44.1 kHz stereo: 6.2 MB each) and closes them with
# File Close; printed per run: the CPU and wall time of the closes, the CPU
# time of the idle time after them, and the resident memory. Each build also
# runs with malloc_trim made a no-op (LD_PRELOAD), the cost of the closes
# without giving memory back. Runs alternate within each round.
#
#   bench/close_cost.sh [-n ROUNDS] [-f FILES] BUILD_BIN_DIR[,BUILD_BIN_DIR...]
set -euo pipefail
rounds=3 files=40
while getopts "n:f:" o; do
    case "$o" in n) rounds="$OPTARG" ;; f) files="$OPTARG" ;; *) exit 2 ;; esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || { echo "usage: $0 [-n ROUNDS] [-f FILES] BIN_DIR[,BIN_DIR...]" >&2; exit 2; }
IFS=, read -r -a builds <<<"$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files"
for i in $(seq -w 1 "$files"); do
    sox -D -r 44100 -c 2 -n -b 16 "$work/files/doc$i.wav" synth 35 whitenoise vol 0.3
done
printf 'int malloc_trim(unsigned long pad) { (void)pad; return 0; }\n' >"$work/notrim.c"
gcc -shared -fPIC -O2 -o "$work/notrim.so" "$work/notrim.c"
for r in $(seq 1 "$rounds"); do
    for b in "${builds[@]}"; do
        for trim in own none; do
            home="$(mktemp -d "$work/home.XXXX")"
            printf '[General]\r\nShowNewUserGuide=0\r\n' >"$home/Zentavo.ini"
            pre=""
            [ "$trim" = none ] && pre="$work/notrim.so"
            line="$(ZENTAVO_HOME="$home" TMPDIR="$work" ZENTAVO_AUDIO=sim ZV_CLOSES_DIR="$work/files" \
                LD_PRELOAD="$pre" xvfb-run -a -s '-screen 0 1600x1000x24' "$b/bench_Closes" 2>/dev/null |
                grep '^files' || echo failed)"
            echo "round $r  $b  trim=$trim  $line  load $(cut -d' ' -f1 /proc/loadavg)"
            rm -rf "$home"
        done
    done
done
