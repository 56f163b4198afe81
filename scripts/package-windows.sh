#!/usr/bin/env bash
# Makes the zip a lab copies to its Windows 11 machines:
#   build-win-qt/Qor_Lab_ERP-<version>-windows-x64.zip
# holding one folder, Qor_Lab_ERP-<version>, with orvanta.exe and everything
# it needs (cmake --install of the hosted Windows build). Builds that first
# with the Windows Qt that scripts/windows-qt.sh finds (QOR_WIN_QT, or the
# toolchain tarball in ../shared/toolchains).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$root/build-win-qt"
jobs="${QOR_JOBS:-$(nproc)}"
qt_prefix="$(scripts/windows-qt.sh)"
if [ -z "$qt_prefix" ]; then
  echo "package-windows: no Windows Qt: set QOR_WIN_QT to a Qt 6 MinGW prefix or its .tar.zst" >&2
  exit 1
fi
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/qor-lab-erp-ccache}"
cmake -S windows -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$qt_prefix" \
  -DORVANTA_WITH_QT=ON >/dev/null
cmake --build "$build" -j"$jobs" --target orvanta orvanta_network
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="Qor_Lab_ERP-${version}"
stage="$build/package"
rm -rf "$stage"
cmake --install "$build" --prefix "$stage/$name" | grep -E '^-- install:' || true
zip="$build/${name}-windows-x64.zip"
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip "$name")
rm -rf "$stage"
echo "package-windows: $zip ($(du -h "$zip" | cut -f1))"
