#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# First paint and memory of the Tastolix window next to the bare Qt 6 window (floor.cpp), both
# at Qt scale factor 1 and 2, each scale in one run of run.sh. At 2 Tastolix draws its 2x
# pictures, which it decodes only then; at 1 it must cost what it did without them.
#
# Usage: tools/bench/window/scale.sh [BUILD_DIR]   (default: build; needs app/tastolix there)
# Env: RUNS (start-up runs of each program and scale, default 9), BENCH_NICE as for run.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for scale in 1 2; do
  SCALE=$scale MEASURE=startup RUNS=${RUNS:-9} "$here/run.sh" "$@"
done
