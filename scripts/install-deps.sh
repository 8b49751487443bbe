#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package that building, testing and benchmarking Termix needs.
# Packages already present are skipped; nothing is asked.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-format ccache
    clang libclang-rt-dev
    qt6-base-dev libgl-dev qt6-translations-l10n libcups2-dev libx11-dev
    libusb-1.0-0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    umockdev libumockdev-dev libglib2.0-dev
    fonts-dejavu-core qt6-translations-l10n
    desktop-file-utils appstream shared-mime-info dpkg-dev file
    poppler-utils lintian
    # The lock-key test runs a virtual X server and presses keys on it.
    xvfb xauth xdotool
    # The run archive's database drivers, and a private server for its tests.
    libqt6sql6-sqlite libqt6sql6-psql libpq-dev postgresql
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "install-deps: missing packages (${missing[*]}) and neither root nor sudo" >&2
    exit 1
fi

echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
