#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test through CTest:
# all of them embedded, and the data, card and grouping tests a second time on
# a Firebird server that this script starts for the run and stops afterwards.
#
# The server is Debian's Firebird 3 with a folder of its own (configuration,
# security database, lock files) and a port of its own, listening on
# 127.0.0.1 only; the system's Firebird configuration and any server already
# installed are left alone. Its SYSDBA password comes from
# TAVEN_TEST_SERVER_PASSWORD or is made up for the run; it is kept nowhere.
# TAVEN_TEST_SERVER_PORT chooses the port (else a free one is picked).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="${TAVEN_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVEN_DEBUG_INFO="${TAVEN_DEBUG_INFO:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)"

server_dir=""
server_pid=""

stop_test_server() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.2
    done
    kill -9 "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  server_pid=""
  [ -z "$server_dir" ] || rm -rf "$server_dir"
  server_dir=""
}

# Sets up the server's folder for the port and starts it; false when it does
# not answer with our password (another program on the port, for instance).
start_test_server_on() {
  local port=$1 fbroot="" d
  for d in /usr/lib/*/firebird/3.0; do
    [ -d "$d/plugins" ] && fbroot=$d
  done
  if [ -z "$fbroot" ] || [ ! -x /usr/sbin/firebird ]; then
    echo "test.sh: Firebird 3 server is not installed" >&2
    return 1
  fi
  server_dir=$(mktemp -d "${TMPDIR:-/tmp}/taven-test-server.XXXXXX")
  for d in plugins UDF lib firebird.msg plugins.conf; do
    [ -e "$fbroot/$d" ] && ln -s "$fbroot/$d" "$server_dir/$d"
  done
  # The character sets' module is copied: linked, the server may not load
  # it ("CHARACTER SET WIN1251 is not installed").
  cp -a "$fbroot/intl" "$server_dir/intl"
  mkdir "$server_dir/lock" "$server_dir/tmp"
  : >"$server_dir/databases.conf"
  cat >"$server_dir/firebird.conf" <<EOF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
ServerMode = Super
SecurityDatabase = $server_dir/security3.fdb
UdfAccess = None
EOF
  export FIREBIRD="$server_dir" FIREBIRD_LOCK="$server_dir/lock" FIREBIRD_TMP="$server_dir/tmp"
  # The security database with SYSDBA's password, made embedded (the
  # statement goes through standard input, never the command line).
  local quoted=${TAVEN_TEST_SERVER_PASSWORD//\'/\'\'}
  printf "CREATE DATABASE '%s';\nCREATE USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" \
    "$server_dir/security3.fdb" "$quoted" | isql-fb -q -user SYSDBA >"$server_dir/setup.log" 2>&1 || {
    cat "$server_dir/setup.log" >&2
    unset FIREBIRD FIREBIRD_LOCK FIREBIRD_TMP
    return 1
  }
  /usr/sbin/firebird >"$server_dir/server.log" 2>&1 &
  server_pid=$!
  unset FIREBIRD FIREBIRD_LOCK FIREBIRD_TMP
  local _
  for _ in $(seq 150); do
    kill -0 "$server_pid" 2>/dev/null || return 1
    if ISC_USER=SYSDBA ISC_PASSWORD="$TAVEN_TEST_SERVER_PASSWORD" \
       timeout 10 fbsvcmgr "127.0.0.1/$port:service_mgr" -info_server_version >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}

start_test_server() {
  if [ -z "${TAVEN_TEST_SERVER_PASSWORD:-}" ]; then
    TAVEN_TEST_SERVER_PASSWORD=$(head -c 30 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  fi
  local port attempt
  for attempt in 1 2 3 4 5; do
    port=${TAVEN_TEST_SERVER_PORT:-$((20000 + RANDOM % 20000))}
    if start_test_server_on "$port"; then
      export TAVEN_TEST_SERVER="127.0.0.1/$port" TAVEN_TEST_SERVER_PASSWORD
      echo "test.sh: Firebird test server on 127.0.0.1:$port"
      return 0
    fi
    echo "test.sh: no Firebird test server on port $port (attempt $attempt)" >&2
    [ -z "$server_dir" ] || cat "$server_dir/server.log" >&2 2>/dev/null || true
    stop_test_server
    [ -z "${TAVEN_TEST_SERVER_PORT:-}" ] || break
  done
  return 1
}

trap stop_test_server EXIT
trap 'exit 130' INT TERM
start_test_server
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
