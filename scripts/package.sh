#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package: the default build without tests (preset "package"), then cpack -G DEB, which
# leaves build/package/termix_<version>_<arch>.deb. Install it with
#   sudo apt-get install ./build/package/termix_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset package >/dev/null
# At most one job per core: the build shares the machine with whatever else runs on it.
cmake --build --preset package --parallel "$(nproc)"
cd build/package
cpack -G DEB
ls -1 "$PWD"/termix_*.deb
