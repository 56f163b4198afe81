#!/usr/bin/env bash
# Prints the folder of a Windows Qt (MinGW-w64) prefix for the hosted Windows
# program, or nothing when there is none. Looked for, in order:
#   QOR_WIN_QT   a prefix (a folder with lib/cmake/Qt6) or a .tar.zst of one
#   ../shared/toolchains/qt6.4.2-mingw64.tar.zst beside the checkout, when
#                its SHA256SUMS agrees
# A tarball is unpacked once into ~/.cache/qor-lab-erp-winqt/<its sha256> and
# taken from there by every later run and every clone.
set -euo pipefail
cd "$(dirname "$0")/.."
cache="${QOR_WIN_QT_CACHE:-$HOME/.cache/qor-lab-erp-winqt}"

prefix_in() {
  # The prefix is the folder holding lib/cmake/Qt6, the given one or one below it.
  local dir
  for dir in "$1" "$1"/*; do
    if [ -f "$dir/lib/cmake/Qt6/Qt6Config.cmake" ]; then
      (cd "$dir" && pwd)
      return 0
    fi
  done
  return 1
}

unpacked() {
  local tarball="$1" sha="$2" target="$cache/$2"
  if [ ! -f "$target/.unpacked" ]; then
    command -v zstd >/dev/null || { echo "windows-qt: zstd is needed to unpack $tarball" >&2; return 1; }
    rm -rf "$target.part"
    mkdir -p "$target.part"
    tar -I zstd -xf "$tarball" -C "$target.part"
    rm -rf "$target"
    mv "$target.part" "$target"
    : >"$target/.unpacked"
  fi
  prefix_in "$target"
}

if [ -n "${QOR_WIN_QT:-}" ]; then
  if [ -d "$QOR_WIN_QT" ]; then
    prefix_in "$QOR_WIN_QT" || { echo "windows-qt: QOR_WIN_QT=$QOR_WIN_QT holds no lib/cmake/Qt6" >&2; exit 1; }
  elif [ -f "$QOR_WIN_QT" ]; then
    sha="$(sha256sum "$QOR_WIN_QT" | cut -c1-64)"
    unpacked "$QOR_WIN_QT" "$sha"
  else
    echo "windows-qt: QOR_WIN_QT=$QOR_WIN_QT is neither a folder nor a file" >&2
    exit 1
  fi
  exit 0
fi

shared="../shared/toolchains"
tarball="$shared/qt6.4.2-mingw64.tar.zst"
[ -f "$tarball" ] || exit 0
expected="$(awk '$2 == "qt6.4.2-mingw64.tar.zst" { print $1 }' "$shared/SHA256SUMS" 2>/dev/null || true)"
sha="$(sha256sum "$tarball" | cut -c1-64)"
if [ -z "$expected" ] || [ "$sha" != "$expected" ]; then
  echo "windows-qt: $tarball does not match its SHA256SUMS; not used" >&2
  exit 1
fi
unpacked "$tarball" "$sha"
