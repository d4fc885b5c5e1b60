#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Measures the Tastolix window against a bare Qt 6 window that shows one 233x338 picture
# (floor.cpp), in one run, on a private Xvfb (no window manager) and a private PulseAudio with a
# null sink whose monitor is recorded (winprobe.c does the measuring):
#   - exec to the map of the window and to its first paint, and peak memory (VmHWM) 1 s later;
#   - key press to the first changed pixels (Tastolix: its display; the floor: its picture);
#   - key press to the start of the click sound: presses 400 ms apart, presses after 10 s of
#     rest, and fast typing (a key every 80 ms).
# Prints every measurement and a closing table of medians, ratios and differences. Asserts
# nothing.
#
# Usage: tools/bench/window/run.sh [BUILD_DIR]   (default: build; needs app/tastolix there)
# Packages: tools/deps build bench. Env: RUNS (start-up runs of each, default 7),
# PRESSES (key presses, default 20), BENCH_NICE (e.g. -10 on a busy machine, as root),
# SCALE (Qt's scale factor for both programs, default 1), MEASURE (which of "startup keys sound"
# to measure, default all three).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-7}
measure=" ${MEASURE:-startup keys sound} "
want() { [[ $measure == *" $1 "* ]]; }
presses=${PRESSES:-20}
app=$build/app/tastolix
picture=$root/assets/pictures/Faceplate.jpg
[ -x "$app" ] || { echo "no $app: build the program first" >&2; exit 2; }

work=$(mktemp -d /tmp/tastolix-winbench.XXXXXX)
pids=()
cleanup() {
  # the last started first: the silent stream before its server, the server before X
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== building the probe and the floor program"
cc -O2 -o "$work/winprobe" "$here/winprobe.c" -lX11 -lXext -lXdamage -lXfixes -lXtst \
  -lpulse-simple -lpulse -lpthread
# shellcheck disable=SC2046
c++ -O2 -fPIC -std=c++20 -o "$work/floor" "$here/floor.cpp" \
  $(pkg-config --cflags --libs Qt6Widgets libpulse-simple)

mkdir -p -m 700 "$work/rt" "$work/home"
export XDG_RUNTIME_DIR=$work/rt HOME=$work/home LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY PULSE_SERVER
export QT_SCALE_FACTOR=${SCALE:-1}

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1600x1200x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 15 -u "$fd" number || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 2; }
export DISPLAY=:$number

cat >"$work/null.pa" <<'EOF'
load-module module-native-protocol-unix auth-anonymous=1
load-module module-null-sink sink_name=benchsink rate=44100 channels=2
set-default-sink benchsink
EOF
pulseaudio -n -F "$work/null.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --use-pid-file=no --log-target=stderr --log-level=error >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start" >&2; cat "$work/pulse.log" >&2; exit 2; }
# A silent stream keeps the null sink running: an idle one renders late and in large blocks.
pacat --playback --raw --format=s16le --rate=44100 --channels=2 --latency-msec=10 /dev/zero &
pids+=($!)

nice_cmd=()
[ -n "${BENCH_NICE:-}" ] && nice_cmd=(nice -n "$BENCH_NICE")
probe() { "${nice_cmd[@]}" "$work/winprobe" "$@"; }
floor=("$work/floor" "$picture")
tastolix=("$app")
echo "# scale $QT_SCALE_FACTOR, display $DISPLAY, load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, $(date -u +%FT%TZ)"

want startup && echo "== start-up: exec to map and first paint, memory 1 s later ($runs runs each, after one untimed)"
want startup && printf "  %-9s %4s %9s %9s %9s %9s\n" program run map_ms paint_ms hwm_kb rss_kb
want startup && for r in $(seq 0 "$runs"); do
  for who in floor tastolix; do
    declare -n cmd=$who
    out=$(probe start -- "${cmd[@]}" 2>>"$work/$who.err")
    get() { awk -v k="$1" '$1 == k { print $2 }' <<<"$out"; }
    [ "$r" = 0 ] && continue
    printf "  %-9s %4s %9s %9s %9s %9s\n" "$who" "$r" "$(get MAP_MS)" "$(get PAINT_MS)" "$(get HWM_KB)" \
      "$(get RSS_KB)"
    echo "$(get MAP_MS) $(get PAINT_MS) $(get HWM_KB)" >>"$work/$who.start"
    sleep 0.3
  done
done

if want keys; then
echo "== key press to changed pixels ($presses presses each; keys 1, Backspace, 2, Backspace, ...)"
probe keys --rect 0,0,233,338 --keys 1,BackSpace,2,BackSpace --presses "$presses" -- "${floor[@]}" \
  | awk '{ print $2 }' >"$work/floor.keys"
# Tastolix: its display label (56, 48, 161x24)
probe keys --rect 56,48,161,24 --keys 1,BackSpace,2,BackSpace --presses "$presses" -- "${tastolix[@]}" \
  | awk '{ print $2 }' >"$work/tastolix.keys"
echo "  floor ms:    $(tr '\n' ' ' <"$work/floor.keys")"
echo "  tastolix ms: $(tr '\n' ' ' <"$work/tastolix.keys")"
fi

# name, presses, gap ms, rest ms before each press
sound_modes=("prompt 12 400 0" "rested 3 400 10000" "fast 25 80 0")
want sound || sound_modes=()
for mode in "${sound_modes[@]}"; do
  read -r name n gap rest <<<"$mode"
  echo "== key press to sound, $name: $n presses, $gap ms apart, ${rest} ms of rest before each"
  for who in floor tastolix; do
    declare -n cmd=$who
    probe sound --source benchsink.monitor --keys 7,BackSpace --presses "$n" --gap "$gap" \
      --rest "$rest" -- "${cmd[@]}" 2>>"$work/$who.err" | awk '{ print $2 }' >"$work/$who.$name"
    echo "  $who ms: $(tr '\n' ' ' <"$work/$who.$name")"
  done
done

# The median of the numbers on standard input, and how many presses had no answer ("none").
median() {
  [ -n "${1:-}" ] && { [ -f "$1" ] || { printf -- "-"; return; }; exec <"$1"; }
  sort -g | awk '$1 != "none" { a[++n] = $1 } $1 == "none" { miss++ }
    END { if (!n) { printf "-"; } else printf "%.1f", (n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2);
          if (miss) printf " (%d none)", miss }'
}
col() { [ -f "$work/$1.start" ] || { printf -- "-"; return; }; awk -v c="$2" '{ print $c }' "$work/$1.start" | median; }
# A line of the summary: the ratio tastolix / floor, or for times near zero (the sounds) the
# difference, where a ratio would say nothing.
row() {
  local label=$1 a=$2 b=$3 how=${4:-ratio}
  awk -v l="$label" -v a="$a" -v b="$b" -v how="$how" 'BEGIN {
    if (a !~ /^-?[0-9.]+/ || b !~ /^-?[0-9.]+/) r = "-"
    else if (how == "diff") r = sprintf("%+.1f ms", b - a)
    else r = (a + 0 > 0) ? sprintf("x%.2f", b / a) : "-"
    printf "  %-34s %14s %14s %10s\n", l, a, b, r }'
}
echo "== summary: medians; tastolix against the floor as a ratio, for the sounds as a difference"
printf "  %-34s %14s %14s %10s\n" "" floor tastolix "against"
row "exec to map, ms" "$(col floor 1)" "$(col tastolix 1)"
row "exec to first paint, ms" "$(col floor 2)" "$(col tastolix 2)"
row "peak memory (VmHWM), MB" "$(col floor 3 | awk '{ printf "%.1f", $1 / 1024 }')" \
  "$(col tastolix 3 | awk '{ printf "%.1f", $1 / 1024 }')"
row "key to changed pixels, ms" "$(median "$work/floor.keys")" "$(median "$work/tastolix.keys")"
row "key to sound, ms" "$(median "$work/floor.prompt")" "$(median "$work/tastolix.prompt")" diff
row "key to sound after 10 s rest, ms" "$(median "$work/floor.rested")" "$(median "$work/tastolix.rested")" diff
row "key to sound, fast typing, ms" "$(median "$work/floor.fast")" "$(median "$work/tastolix.fast")" diff
for who in floor tastolix; do
  if [ -s "$work/$who.err" ]; then
    echo "# $who wrote on stderr (first lines):"
    sort -u "$work/$who.err" | head -5 | sed 's/^/#   /'
  fi
done
