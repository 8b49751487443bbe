#!/usr/bin/env bash
# Fails on any tracked C++ file that clang-format with the project's style would change.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "check-format: every file as clang-format writes it"
