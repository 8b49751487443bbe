#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A private PostgreSQL server for the tests, living wholly in one folder:
#   pg-test-server.sh start DIR   makes a cluster in DIR, starts it on a Unix socket in DIR (no
#                                 TCP) and prints the postgresql:// URI of its database
#   pg-test-server.sh stop DIR    stops it and removes DIR; does nothing when nothing is there
# Run as root, the server runs as the unprivileged user "nobody" (PostgreSQL refuses root), and
# DIR is handed to that user. The role "termix" may do anything; the socket lets in whoever can
# reach DIR, so only the caller and that user can.
set -euo pipefail

bin=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)}
role=termix
database=termix_test

usage() {
    echo "usage: $0 start|stop DIR" >&2
    exit 2
}
[ $# -eq 2 ] || usage
action=$1
dir=$2

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

# The socket folder percent-encoded as a URI's host.
uri_host() {
    local s=$1 out= c i
    for ((i = 0; i < ${#s}; i++)); do
        c=${s:i:1}
        case $c in
        [A-Za-z0-9._~-]) out+=$c ;;
        *) out+=$(printf '%%%02X' "'$c") ;;
        esac
    done
    printf '%s' "$out"
}

case $action in
start)
    if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
        echo "pg-test-server: PostgreSQL is not installed (scripts/install-deps.sh)" >&2
        exit 1
    fi
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    if [ "$(id -u)" -eq 0 ]; then
        chown nobody: "$dir"
    fi
    chmod 700 "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -A trust -U "$role" -E UTF8 --locale=C.UTF-8 \
        >"$dir/initdb.log" 2>&1 || {
        cat "$dir/initdb.log" >&2
        exit 1
    }
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-k $dir -c listen_addresses= -c fsync=off -c max_connections=200" start \
        >/dev/null || {
        cat "$dir/server.log" >&2
        exit 1
    }
    as_owner "$bin/createdb" -h "$dir" -U "$role" "$database"
    echo "postgresql://$role@$(uri_host "$dir")/$database"
    ;;
stop)
    [ -d "$dir" ] || exit 0
    if [ -n "$bin" ] && [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null || true
    fi
    rm -rf "$dir"
    ;;
*)
    usage
    ;;
esac
