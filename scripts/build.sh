#!/usr/bin/env bash
# Configures and builds the Linux program, tools and tests into build/.
#   QOR_BUILD_TARGETS  optional, blank-separated: build only these targets;
#                      a name this configuration does not define is skipped
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/qor-lab-erp-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# The compile launcher (cmake/CompilerCache.cmake) makes paths relative to the
# checkout, so every clone shares this one cache.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ -z "${QOR_BUILD_TARGETS:-}" ]; then
  cmake --build build -j"$(nproc)"
  exit 0
fi
known="$(ninja -C build -t targets all | sed 's/:.*//')"
targets=()
for t in $QOR_BUILD_TARGETS; do
  if grep -qxF "$t" <<<"$known"; then
    targets+=(--target "$t")
  else
    echo "build: no target $t in this configuration; skipped" >&2
  fi
done
[ ${#targets[@]} -gt 0 ] || { echo "build: none of the targets $QOR_BUILD_TARGETS exists" >&2; exit 1; }
cmake --build build -j"$(nproc)" "${targets[@]}"
