#!/usr/bin/env bash
# First paint and memory of the Tastolix window next to the bare Qt 6 window of the shared
# bench folder (floor/qtfloor), both at QT_SCALE_FACTOR 1 and 2, in one run. At 2 Tastolix
# draws its 2x pictures, which it decodes only then; at 1 it must cost what it did before.
#
# Usage: tools/bench/window/scale.sh [BUILD_DIR]   (default: build; needs app/tastolix there)
# Env: BENCH=<path of the shared bench folder> (default: ../shared/bench beside the checkout),
#      RUNS=<start-up runs per program and scale> (default 9), BENCH_NICE=-10 on a busy machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
bench=${BENCH:-$(cd "$root/.." && pwd)/shared/bench}
runs=${RUNS:-9}
app=$build/app/tastolix
[ -x "$app" ] || { echo "no $app: build the program first" >&2; exit 2; }
[ -d "$bench" ] || { echo "no bench folder $bench (set BENCH)" >&2; exit 2; }

floor=${FLOOR_BUILD:-/tmp/bench-floor}
if [ ! -x "$floor/qtfloor" ]; then
  cmake -S "$bench/floor" -B "$floor" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$floor" >/dev/null
fi

for scale in 1 2; do
  echo "== scale $scale ($runs runs each, bare Qt program first)"
  for program in "$floor/qtfloor" "$app"; do
    QT_SCALE_FACTOR=$scale "$bench/startup.sh" -n "$runs" -l "$(basename "$program") x$scale" \
      "$program" | grep -E '^# (map|rss|mem)|SUMMARY' || true
  done
done
