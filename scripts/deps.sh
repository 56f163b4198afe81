#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# only when some are missing (so a ready machine pays nothing).
set -euo pipefail
packages=(
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev qt6-svg-dev qcoro-qt6-dev nlohmann-json3-dev libsimdjson-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev zlib1g-dev
  qpdf poppler-utils zbar-tools imagemagick xvfb xauth chromium fonts-dejavu-core fonts-liberation2
  g++-mingw-w64-x86-64 wine64 wine python3
  rapidjson-dev # only the anchor of bench/store_bench
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
