#!/usr/bin/env bash
# Cross-builds the Windows-only code (windows/CMakeLists.txt) into build-win/
# with MinGW-w64 and runs its tests under wine in a fresh wine prefix inside
# the build folder. Nothing is downloaded; console tests need no display.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$root/build-win"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/qor-lab-erp-ccache}"
cmake -S windows -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)"

# A prefix of our own, made anew for every run, so no state of an earlier run
# (or of the user's own wine) leaks into the tests.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko: their installers would try to download and ask questions.
export WINEDLLOVERRIDES="mscoree=;mshtml="
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"

wineboot_bin="$(command -v wineboot || echo /usr/lib/wine/wineboot)"
wineserver_bin="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
[ -x /usr/lib/wine/wineserver ] && wineserver_bin=/usr/lib/wine/wineserver

xvfb_pid=""
cleanup() {
  "$wineserver_bin" -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# Tests of the Windows host (label "runner") open windows and need a display.
# WIN_TEST_DISPLAY names one to use; otherwise an Xvfb of our own starts on
# :87 (the next free number when another run holds it), large enough that a
# 2040 x 1260 window at 144 DPI is not clipped, and stops at the end.
if (cd "$build" && ctest -N -L runner 2>/dev/null | grep -q "Total Tests: [1-9]"); then
  if [ -n "${WIN_TEST_DISPLAY:-}" ]; then
    export DISPLAY="$WIN_TEST_DISPLAY"
  else
    for number in $(seq 87 99); do
      [ -e "/tmp/.X${number}-lock" ] && continue
      Xvfb ":$number" -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$number" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
      done
      if kill -0 "$xvfb_pid" 2>/dev/null; then
        export DISPLAY=":$number"
        break
      fi
      xvfb_pid=""
    done
    [ -n "$xvfb_pid" ] || { echo "test-windows: no Xvfb display could be started"; exit 1; }
  fi
else
  unset DISPLAY
fi

"$wineboot_bin" -i >/dev/null 2>&1
"$wineserver_bin" -w

cd "$build"
ctest --output-on-failure --timeout 300 "$@"
