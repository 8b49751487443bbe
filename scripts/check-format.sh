#!/usr/bin/env bash
# Fails on any tracked C++ file that clang-format with the project's style would change.
# Needs clang-format (scripts/install-deps.sh installs it); installs nothing itself.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
    echo "check-format: clang-format is missing; scripts/install-deps.sh installs it" >&2
    exit 2
fi
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "check-format: every file as clang-format writes it"
