#!/usr/bin/env bash
# Installs the Debian packages a task needs, only when some are missing (so a
# ready machine pays nothing).
#   scripts/deps.sh run   building and running the program and the development
#                         server (the printing browser included)
#   scripts/deps.sh test  (the default) everything: also the test tools, the
#                         display server for widget tests, the Windows cross
#                         compiler with wine, and the benchmarks' anchor
set -euo pipefail
run_packages=(
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev qt6-svg-dev qcoro-qt6-dev nlohmann-json3-dev libsimdjson-dev
  libcpp-httplib-dev libssl-dev zlib1g-dev
  chromium fonts-dejavu-core fonts-liberation2
)
test_packages=(
  libgtest-dev libgmock-dev
  qpdf poppler-utils zbar-tools imagemagick xvfb xauth
  g++-mingw-w64-x86-64 wine64 wine python3
  libz-mingw-w64-dev zstd # the hosted Windows program: MinGW's zlib, the Windows Qt's tarball
  xdotool x11-apps # the wine smoke test types through X and reads the window (xwd)
  lld # links the Windows build (windows/CMakeLists.txt)
  clang-format-14 clang-tidy-14 # scripts/check-changes.sh, pinned to Debian's 14
  rapidjson-dev # only the anchor of bench/store_bench
)
case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "deps: unknown set ${1} (run or test)" >&2; exit 2 ;;
esac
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
