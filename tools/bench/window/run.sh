#!/usr/bin/env bash
# Measures the Tastolix window against the bare Qt 6 program of ../../../../shared/bench
# (floor/qtfloor), in one run: start-up to map and first paint, memory, key press to the
# changed display pixels, and the key click's onset on a null sink of a private PulseAudio.
#
# Usage: tools/bench/window/run.sh [BUILD_DIR]   (default: build; needs app/tastolix there)
# Env: BENCH=<path of the shared bench folder> (default: ../shared/bench beside the checkout),
#      RUNS=<start-up runs> (default 9), SOUND_RUNS=<sound runs of 8 clicks> (default 5),
#      BENCH_NICE=-10 on a busy machine.
# Prints each tool's own lines and a closing summary with medians and ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
bench=${BENCH:-$(cd "$root/.." && pwd)/shared/bench}
runs=${RUNS:-9}
sound_runs=${SOUND_RUNS:-5}
app=$build/app/tastolix
[ -x "$app" ] || { echo "no $app: build the program first" >&2; exit 2; }
[ -d "$bench" ] || { echo "no bench folder $bench (set BENCH)" >&2; exit 2; }

work=$(mktemp -d /tmp/tastolix-bench.XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

floor=${FLOOR_BUILD:-/tmp/bench-floor}
if [ ! -x "$floor/qtfloor" ]; then
  cmake -S "$bench/floor" -B "$floor" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$floor" >/dev/null
fi
probe=$work/clickprobe
cc -O2 -o "$probe" "$(dirname "$0")/clickprobe.c" -lX11 -lXtst

echo "== start-up and memory ($runs runs each, bare Qt program first)"
"$bench/startup.sh" -n "$runs" -l qtfloor "$floor/qtfloor" | tee "$work/floor.txt" | tail -3
"$bench/startup.sh" -n "$runs" -l tastolix "$app" | tee "$work/app.txt" | tail -3

echo "== key press to changed display pixels"
# The display label, in window coordinates.
"$bench/keylatency.sh" -r 3 -R 56,48,161,24 -l tastolix "$app" | tee "$work/keys.txt" | tail -2

echo "== key click onset (left press on T7; $sound_runs runs of 8 clicks)"
for d in $(seq 120 200); do [ -e /tmp/.X$d-lock ] || [ -e /tmp/.X11-unix/X$d ] || break; done
Xvfb :$d -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do DISPLAY=:$d xdpyinfo >/dev/null 2>&1 && break; sleep 0.02; done
: >"$work/clicks.txt"
for r in $(seq 1 "$sound_runs"); do
  # The window's outer corner is at (209, 96) and has no frame without a window manager;
  # T7's centre is (36, 123) inside it.
  DISPLAY=:$d "$bench/soundcheck.sh" "$probe" 8 300 245 219 "$app" >"$work/sound.$r.txt" 2>&1 || true
  python3 - "$work/sound.$r.txt" >>"$work/clicks.txt" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
presses = [float(x) for x in re.findall(r"PRESS ([\d.]+)", text)]
bursts = [float(x) for x in re.findall(r"burst at \+([\d.]+) ms", text)]
for p in presses:
    after = [b - p for b in bursts if b > p]
    if after:
        print("%.1f" % min(after))
PY
  echo "  run $r: $(tr '\n' ' ' <"$work/sound.$r.txt" | grep -o 'PRESS' | wc -l) presses, onsets ms: $(tail -8 "$work/clicks.txt" | tr '\n' ' ')"
done

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR) print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2); else print "-" }'; }
get() { awk -v k="$2" '$1 == "SUMMARY" { for (i = 3; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == k) print kv[2] } }' "$1"; }
fm=$(get "$work/floor.txt" map_med); fp=$(get "$work/floor.txt" paint_med); fr=$(get "$work/floor.txt" hwm_kb)
am=$(get "$work/app.txt" map_med); ap=$(get "$work/app.txt" paint_med); ar=$(get "$work/app.txt" hwm_kb)
keys=$(grep -o 'median [0-9.]*' "$work/keys.txt" | tail -1 | awk '{ print $2 }')
click=$(median <"$work/clicks.txt")
echo "== summary (medians)"
printf "  %-22s %10s %10s %8s\n" "" qtfloor tastolix ratio
printf "  %-22s %10s %10s %8s\n" "map ms" "$fm" "$am" "$(awk -v a="$am" -v b="$fm" 'BEGIN { printf "%.2f", a / b }')"
printf "  %-22s %10s %10s %8s\n" "first paint ms" "$fp" "$ap" "$(awk -v a="$ap" -v b="$fp" 'BEGIN { printf "%.2f", a / b }')"
printf "  %-22s %10s %10s %8s\n" "peak RSS MB" "$(awk -v a="$fr" 'BEGIN { printf "%.1f", a / 1024 }')" "$(awk -v a="$ar" 'BEGIN { printf "%.1f", a / 1024 }')" "+$(awk -v a="$ar" -v b="$fr" 'BEGIN { printf "%.1f MB", (a - b) / 1024 }')"
printf "  %-22s %10s %10s\n" "key -> display ms" "-" "${keys:--}"
printf "  %-22s %10s %10s\n" "click onset ms" "-" "$click"
