#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/fuzz.sh [SECONDS [TARGET...]]
# Builds the libFuzzer targets (preset fuzz, clang) and runs each (or the TARGETs named) for
# SECONDS (default 60) on a copy of its seeds in fuzz/corpus/<target>/. They run side by side,
# FUZZ_JOBS at a time (default: all at once), so SECONDS is also about the wall time; each
# one's CPU time is reported beside its runs, since they share the cores. Fails when a target
# finds a crash, a sanitizer report, a leak, a hang or a broken property; the input that did it
# is kept in build/fuzz/crashes/<target>/. The tree is never written to.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
shift || true
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mapfile -t targets < <(grep -v '^$' build/fuzz/fuzz-targets.txt)
if [ $# -ne 0 ]; then
    for target in "$@"; do
        if ! printf '%s\n' "${targets[@]}" | grep -qxF -- "$target"; then
            echo "fuzz: no target $target; there are: ${targets[*]}" >&2
            exit 2
        fi
    done
    targets=("$@")
fi
jobs=${FUZZ_JOBS:-${#targets[@]}}

# RAM if there is some: the settings target writes a file at every run.
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$base/termix-fuzz.XXXXXX")
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$scratch"' EXIT

run_target() {
    local target=$1 work=$scratch/$1
    mkdir -p "$work/corpus" "$work/tmp"
    cp "fuzz/corpus/$target/"* "$work/corpus/"
    local TIMEFORMAT='%U %S'
    { time (cd "$work" && TERMIX_FUZZ_TMP="$work/tmp" "$root/build/fuzz/fuzz/$target" \
        -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$work/" corpus >"$work/log" 2>&1); } 2>"$work/cpu"
}

for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_target "$target" &
    echo "$!" >"$scratch/$target.pid"
done

failed=()
for target in "${targets[@]}"; do
    work=$scratch/$target
    if wait "$(cat "$scratch/$target.pid")"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
        cpu=$(awk '{ printf "%.0f", $1 + $2 }' "$work/cpu")
        echo "fuzz: $target: ${runs:-?} runs in $seconds s ($cpu s of CPU)"
    else
        failed+=("$target")
        kept=$root/build/fuzz/crashes/$target
        mkdir -p "$kept"
        find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
            -o -name 'oom-*' \) -exec cp {} "$kept/" \;
        cp "$work/log" "$kept/log"
        echo "fuzz: $target FAILED; input and log in $kept" >&2
        grep -E 'fuzz check failed|ERROR|SUMMARY|runtime error' "$work/log" | head -n 5 >&2 || true
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz: failed: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: every target ran $seconds s without a finding"
