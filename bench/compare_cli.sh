#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# termix-cli compare of 30 runs of 32,767 samples, whole process, as a user at a terminal waits
# for it: to CSV, and to PNG and the study PDF where this build draws them. Targets: PNG at most
# 400 ms, PDF at most 1 s.
#
#   bench/compare_cli.sh [REPEATS [RUNS]]   (default 10 repeats of 30 runs; build with the
#                                           default preset)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
repeats=${1:-10}
count=${2:-30}
build=$root/build/default
cli=$build/src/cli/termix-cli
maker=$build/bench/make_largest_run
for f in "$cli" "$maker"; do
    [ -x "$f" ] || { echo "missing $f: cmake --preset default && cmake --build --preset default" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config TERMIX_ARCHIVE=$work/archive.sqlite # the user's untouched
"$maker" "$work/largest" >/dev/null
runs=()
for ((i = 0; i < count; i++)); do
    # Each copy starts i minutes later: byte 34 is the clock stamp's minute.
    cp "$work/largest.rec0" "$work/run$i.rec0"
    printf "\\x$(printf %02x "$i")" | dd of="$work/run$i.rec0" bs=1 seek=34 conv=notrunc status=none
    runs+=("$work/run$i.rec0")
done
echo "$count runs of 32767 samples made"

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
worst() { printf '%s\n' "$@" | sort -n | tail -n1; }
TIMEFORMAT='%3R %3U %3S'
status=0

# One format: the median and worst wall time against its target, and the processor time.
measure() {
    local extension=$1 target=$2
    local out=$work/study.$extension
    if ! "$cli" compare "${runs[@]}" -o "$out" >/dev/null 2>"$work/err"; then
        echo "compare to .$extension: not made here ($(tail -n1 "$work/err"))"
        return
    fi
    local wall=() cpu=()
    for ((i = 0; i < repeats; i++)); do
        read -r real user sys < <({ time "$cli" compare "${runs[@]}" -o "$out" >/dev/null; } 2>&1)
        wall+=($(awk '{print int($1 * 1000)}' <<<"$real"))
        cpu+=($(awk '{print int(($1 + $2) * 1000)}' <<<"$user $sys"))
    done
    echo "compare of $count runs to .$extension ($(du -k "$out" | cut -f1) kB), $repeats times:"
    echo "  wall time:      median $(median "${wall[@]}") ms, worst $(worst "${wall[@]}") ms${target:+ (target $target ms)}"
    echo "  processor time: median $(median "${cpu[@]}") ms"
    if [ -n "$target" ] && [ "$(median "${wall[@]}")" -gt "$target" ]; then
        status=1
    fi
}

measure csv ""
measure png 400
measure pdf 1000
echo "  load average:   $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
