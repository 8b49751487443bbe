#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# termix-cli archive list with a filter over an archive of 10,000 runs, whole process, as a
# user at a terminal waits for it. Target: at most 50 ms.
#
#   bench/archive_list.sh [RUNS [COUNT [SAMPLES]]]   (default 20 runs over 10,000 runs of 288
#                                                    samples; 32767 samples fills a logger;
#                                                    build with the default preset)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20}
count=${2:-10000}
samples=${3:-288}
build=$root/build/default
cli=$build/src/cli/termix-cli
maker=$build/bench/make_archive
for f in "$cli" "$maker"; do
    [ -x "$f" ] || { echo "missing $f: cmake --preset default && cmake --build --preset default" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
archive=$work/archive.sqlite
start=$(date +%s%N)
"$maker" "$archive" "$count" "$samples"
echo "archive of $count runs of $samples samples ($(du -m "$archive" | cut -f1) MB) made in $((($(date +%s%N) - start) / 1000000)) ms"
export XDG_CONFIG_HOME=$work/config TERMIX_ARCHIVE=$archive # the user's settings untouched

filter=(--logger "камера 3" --from 2022-06-01 --to 2022-12-31 --excursions)
found=$("$cli" archive list "${filter[@]}" | tail -n +2 | wc -l)
"$cli" archive list --json >/dev/null # the first run pays for the page cache, not counted

# Wall time is what the user waits for; the processor time beside it shows how much of that
# was this process's own work on a machine that is busy with something else.
TIMEFORMAT='%3R %3U %3S'
wall=()
cpu=()
baseline=()
for ((i = 0; i < runs; i++)); do
    read -r real user sys < <({ time "$cli" archive list "${filter[@]}" >/dev/null; } 2>&1)
    wall+=($(awk '{print int($1 * 1000)}' <<<"$real"))
    cpu+=($(awk '{print int(($1 + $2) * 1000)}' <<<"$user $sys"))
    read -r real user sys < <({ time "$cli" --version >/dev/null; } 2>&1)
    baseline+=($(awk '{print int(($1 + $2) * 1000)}' <<<"$user $sys"))
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
worst() { printf '%s\n' "$@" | sort -n | tail -n1; }
echo "archive list ${filter[*]}: $found runs of $count, $runs runs"
echo "  wall time:      median $(median "${wall[@]}") ms, worst $(worst "${wall[@]}") ms (target 50 ms)"
echo "  processor time: median $(median "${cpu[@]}") ms (termix-cli --version: $(median "${baseline[@]}") ms)"
echo "  load average:   $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$(median "${wall[@]}")" -le 50 ]
