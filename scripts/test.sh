#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds with the given preset (default: default) and runs every test,
# with a private PostgreSQL server for the archive's tests (TERMIX_TEST_PG_URI). The server and
# its folder are gone when the script ends, whether the tests pass, fail or are interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

pg_dir=$(mktemp -d "${TMPDIR:-/tmp}/termix-pg.XXXXXX")
stop_server() { scripts/pg-test-server.sh stop "$pg_dir"; }
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
TERMIX_TEST_PG_URI=$(scripts/pg-test-server.sh start "$pg_dir")
export TERMIX_TEST_PG_URI
ctest --preset "$preset" -j"$(nproc)"
