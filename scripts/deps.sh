#!/usr/bin/env bash
# Installs the Debian 12 packages the till needs to build, run and test.
# Non-interactive and idempotent: packages already present are left alone.
set -euo pipefail

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config lld
  # libraries
  libssl-dev zlib1g-dev libzip-dev libcurl4-openssl-dev libqrencode-dev
  nlohmann-json3-dev libxml2-dev
  libsoci-dev libboost-dev libsqlite3-dev
  firebird3.0-server-core libfbclient2 firebird-dev
  libmariadb-dev
  libusb-1.0-0-dev libcups2-dev
  # the order module's window brought to the front on an X11 desktop
  libxcb1-dev
  qt6-base-dev qt6-qpa-plugins libfontconfig-dev
  # the fonts of the receipt and report templates
  fonts-dejavu-core fonts-dejavu-extra
  # the till program's run command (prepares a new till's database)
  sqlite3
  # the sanitizer pass and its fuzz targets (scripts/sanitize)
  clang libclang-rt-14-dev
  # tests and their independent checks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  openssl gzip zip unzip xmlsec1 libxml2-utils zbar-tools poppler-utils openssh-client
  mariadb-server softhsm2 libengine-pkcs11-openssl
  # an FTP server of the tests' own, on loopback (the self-updater), with FTPS
  python3-pyftpdlib python3-openssl
  # a print server of the tests' own (report printing)
  cups-daemon cups-client
  # an X server and window manager of the tests' own (window activation),
  # and the keys typed there as a cashier or a scanner types them
  xvfb openbox xdotool
  # the other cores kept busy while tests run on two (scripts/sob-carga)
  stress-ng
  # where a test's child program stood when it never ended
  gdb
  locales tzdata
)

instalado() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
for p in "${PACKAGES[@]}"; do
  instalado "$p" || missing+=("$p")
done

export DEBIAN_FRONTEND=noninteractive
if ((${#missing[@]})); then
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The Firebird server the tests start, each of their own (its folder,
# configuration, port on 127.0.0.1 and security database), run as the
# tests' user; with it, isql-fb. The package's system-wide service is
# neither started nor enabled when this script installs it: while it
# installs, a policy that refuses every service start stands where the
# system has none (a container usually has one already).
if ! instalado firebird3.0-server; then
  politica=/usr/sbin/policy-rc.d
  if [[ ! -e $politica ]]; then
    trap '$SUDO rm -f "$politica"' EXIT
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$politica" >/dev/null
    $SUDO chmod 755 "$politica"
  fi
  ((${#missing[@]})) || $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends firebird3.0-server
  $SUDO deb-systemd-helper disable firebird3.0.service >/dev/null 2>&1 || true
  $SUDO update-rc.d firebird3.0 disable >/dev/null 2>&1 || true
fi

# The tests check that number and date texts do not follow the process
# locale, so the Brazilian locale must exist beside C.
if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
  $SUDO sed -i 's/^# *\(pt_BR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
