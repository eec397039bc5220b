#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent; quick when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase libqt6svg6
  qt6-translations-l10n  # Qt's Russian texts of its standard dialogs (qtbase_ru.qm)
  firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  firebird3.0-server  # the binary of the tests' own server (scripts/test.sh); its service is not used
  libxml2-dev libzip-dev libxlsxwriter-dev libshp-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core
  openbox x11-utils  # the window manager and xprop of the tests in a real window (tests/support/in-window.sh)
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Embedded engines must share a database file with gbak and isql (backup while
# the program is connected), so Firebird runs in SuperClassic mode.
for conf in /etc/firebird/3.0/firebird.conf; do
  [ -f "$conf" ] || continue
  if ! grep -qE '^[[:space:]]*ServerMode[[:space:]]*=[[:space:]]*SuperClassic' "$conf"; then
    $SUDO sed -i -E '/^[[:space:]]*ServerMode[[:space:]]*=/d' "$conf"
    echo "ServerMode = SuperClassic" | $SUDO tee -a "$conf" >/dev/null
  fi
done
