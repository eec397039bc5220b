#!/usr/bin/env bash
# Installs what is needed, builds the program, prepares its program folder
# (kv.ini naming an embedded database file beside the program; the database is
# created when missing) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="${TAVEN_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVEN_DEBUG_INFO="${TAVEN_DEBUG_INFO:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target taven taven-setup
progdir="${TAVEN_PROGRAM_DIR:-$root/program}"
mkdir -p "$progdir"
cp -f "$build/src/app/taven" "$progdir/taven"
"$build/src/app/taven-setup" "$progdir"
cd "$progdir"
exec ./taven "$@"
