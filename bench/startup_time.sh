#!/usr/bin/env bash
# Start-up as the user sees it: the real program is launched with an audio file
# on its command line, on an X display (a virtual one when none is set), and
# the time from the launch to the first painted picture of that file's wave is
# taken, N times per file; the median, the 90th percentile, the lowest and the highest are printed,
# with the program's own CPU time up to that picture. The program reports the
# painted picture itself (ZENTAVO_FIRST_PAINT_MARK). Each file gets one launch
# first that is not counted, so its settings file exists, as for any user.
#
#   bench/startup_time.sh [-n N] build/bin/Zentavo file.wav [file.wav ...]
set -euo pipefail

runs=11
if [ "${1:-}" = "-n" ]; then
    runs="$2"
    shift 2
fi
if [ $# -lt 2 ]; then
    echo "usage: $0 [-n N] path/to/Zentavo file.wav [file.wav ...]" >&2
    exit 2
fi
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1600x1000x24' "$0" -n "$runs" "$@"
fi

program="$(realpath "$1")"
shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One launch: prints "<ms to the first paint> <cpu ms>".
launch() {
    local file="$1" out="$work/out" pid start line="" deadline=$((SECONDS + 120))
    : > "$out"
    start="$EPOCHREALTIME"
    ZENTAVO_FIRST_PAINT_MARK=1 ZENTAVO_AUDIO=sim QT_QPA_PLATFORM=xcb ZENTAVO_HOME="$work/home" \
        "$program" "$file" > "$out" 2>> "$work/stderr" &
    pid=$!
    while [ "$SECONDS" -lt "$deadline" ]; do
        line="$(grep -m1 '^first-paint ' "$out" || true)"
        [ -n "$line" ] && break
        if ! kill -0 "$pid" 2> /dev/null; then
            echo "the program ended before it painted; its messages:" >&2
            cat "$work/stderr" >&2
            exit 1
        fi
        sleep 0.01
    done
    kill -TERM "$pid"
    wait "$pid" || true
    [ -n "$line" ] || { echo "no picture after 120 s" >&2; exit 1; }
    # first-paint <realtime ns> cpu-ms <ms>
    read -r _ painted _ cpu <<< "$line"
    local startNs="${start/./}000"
    echo "$(( (painted - startNs) / 1000000 )) $cpu"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Nearest-rank 90th percentile.
p90() { sort -n | awk '{ v[NR] = $1 } END { r = int(NR * 0.9); if (r < NR * 0.9) r++; print v[r] }'; }

printf '%-40s %5s %10s %8s %8s %8s %12s %9s\n' file runs median-ms p90-ms min-ms max-ms median-cpu-ms p90-cpu
for file in "$@"; do
    file="$(realpath "$file")"
    launch "$file" > /dev/null
    : > "$work/times"
    for _ in $(seq 1 "$runs"); do launch "$file" >> "$work/times"; done
    ms="$(cut -d' ' -f1 "$work/times")"
    printf '%-40s %5s %10s %8s %8s %8s %12s %9s\n' "$(basename "$file")" "$runs" "$(median <<< "$ms")" \
        "$(p90 <<< "$ms")" "$(sort -n <<< "$ms" | head -1)" "$(sort -n <<< "$ms" | tail -1)" \
        "$(cut -d' ' -f2 "$work/times" | median)" "$(cut -d' ' -f2 "$work/times" | p90)"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
