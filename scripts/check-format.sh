#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails on any tracked C++ file that clang-format with the project's style would change, and on
# any source file without its SPDX licence line.
# Needs clang-format (scripts/install-deps.sh installs it); installs nothing itself.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
    echo "check-format: clang-format is missing; scripts/install-deps.sh installs it" >&2
    exit 2
fi
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
unlicensed=$(git ls-files -- '*.cpp' '*.h' '*CMakeLists.txt' '*.sh' | xargs grep -L 'SPDX-License-Identifier: ' || true)
if [ -n "$unlicensed" ]; then
    echo "check-format: no SPDX-License-Identifier line in:" >&2
    echo "$unlicensed" >&2
    exit 1
fi
echo "check-format: every file as clang-format writes it"
