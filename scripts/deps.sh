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
  # an X server and window manager of the tests' own (window activation)
  xvfb openbox
  locales tzdata
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests check that number and date texts do not follow the process
# locale, so the Brazilian locale must exist beside C.
if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
  $SUDO sed -i 's/^# *\(pt_BR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
