#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# termix-cli export of the largest run (32,767 samples) to a 1920x1080 PNG, whole process,
# side by side with gnuplot's pngcairo terminal drawing the same samples as lines at the same
# size. Target: termix-cli at least 3 times as fast.
#
#   bench/export_vs_gnuplot.sh [RUNS]      (default 20 runs each; build with the default preset)
#
# gnuplot comes from Debian's gnuplot-nox; run as root (or with sudo) the script installs it,
# otherwise it says how. Nothing else of the project needs gnuplot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20}
build=$root/build/default
cli=$build/src/cli/termix-cli
maker=$build/bench/make_largest_run
for f in "$cli" "$maker"; do
    [ -x "$f" ] || { echo "missing $f: cmake --preset default && cmake --build --preset default" >&2; exit 1; }
done

if ! command -v gnuplot >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gnuplot-nox
    elif command -v sudo >/dev/null 2>&1; then
        sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gnuplot-nox
    else
        echo "gnuplot is missing: apt-get install gnuplot-nox (as root)" >&2
        exit 1
    fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$maker" "$work/largest"
export TERMIX_CONFIG_DIR=$work/config # default display settings, the user's file untouched

# Milliseconds of wall time for RUNS runs of the command, one per line.
times() {
    local i start end
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        echo $(((end - start) / 1000))
    done
}

# Median and mean in milliseconds of microsecond samples on stdin.
summary() {
    sort -n | awk '{ v[NR] = $1; s += $1 }
        END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
              printf "%.1f %.1f\n", m / 1000, s / NR / 1000 }'
}

termix=(env -u DISPLAY -u WAYLAND_DISPLAY "$cli" export "$work/largest.rec0" -o "$work/termix.png")
gnuplot_cmd=(gnuplot -e "set terminal pngcairo size 1920,1080; set output '$work/gnuplot.png';
    plot '$work/largest.dat' using 1:2 with lines notitle")

# One untimed run each warms the caches (fonts, libraries).
"${termix[@]}" >/dev/null 2>&1
"${gnuplot_cmd[@]}" >/dev/null 2>&1

read -r t_median t_mean < <(times "${termix[@]}" | summary)
read -r g_median g_mean < <(times "${gnuplot_cmd[@]}" | summary)
printf "%-26s median %8.1f ms   mean %8.1f ms   (%d runs)\n" "termix-cli export PNG" \
    "$t_median" "$t_mean" "$runs"
printf "%-26s median %8.1f ms   mean %8.1f ms   (%d runs)\n" "gnuplot pngcairo" \
    "$g_median" "$g_mean" "$runs"
awk -v g="$g_median" -v t="$t_median" 'BEGIN {
    r = g / t
    verdict = (r >= 3) ? "target 3x met" : "target 3x NOT met"
    printf "gnuplot / termix-cli (medians): %.2fx, %s\n", r, verdict
    exit (r >= 3) ? 0 : 1
}'
