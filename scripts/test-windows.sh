#!/usr/bin/env bash
# Cross-builds the Windows-only code (windows/CMakeLists.txt) into build-win/
# with MinGW-w64 and runs its tests under wine in a fresh wine prefix inside
# the build folder. Nothing is downloaded; console tests need no display.
#
# With a Windows Qt (scripts/windows-qt.sh finds one: QOR_WIN_QT, or the
# toolchain tarball in ../shared/toolchains) it then builds the hosted
# program into build-win-qt/, installs it into build-win-qt/installed, checks
# the installed executable, runs the program's own test binaries under wine
# and the smoke test of the installed program (tests/windows/smoke). Without
# one it says so in one line and stops after the host's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$root/build-win"
jobs="${QOR_JOBS:-$(nproc)}"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/qor-lab-erp-ccache}"
cmake -S windows -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$build" -j"$jobs"

# A prefix of our own, made anew for every run, so no state of an earlier run
# (or of the user's own wine) leaks into the tests.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko: their installers would try to download and ask questions.
export WINEDLLOVERRIDES="mscoree=;mshtml="
rm -rf "$WINEPREFIX"

wineboot_bin="$(command -v wineboot || echo /usr/lib/wine/wineboot)"
wineserver_bin="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
[ -x /usr/lib/wine/wineserver ] && wineserver_bin=/usr/lib/wine/wineserver
wine_bin="$(command -v wine64 || echo /usr/lib/wine/wine64)"

# Making a prefix (wineboot -i) costs about 20 s of CPU; an untouched one is
# made once for each wine version and these settings, kept in the cache
# folder, and every run starts from a copy of it.
pristine_root="${QOR_WINE_PREFIX_CACHE:-$HOME/.cache/qor-lab-erp-wineprefix}"
pristine="$pristine_root/$("$wine_bin" --version 2>/dev/null | tr -c 'A-Za-z0-9.\n' '_')-$WINEARCH"
if [ ! -f "$pristine/.made" ]; then
  rm -rf "$pristine.part"
  mkdir -p "$pristine.part"
  WINEPREFIX="$pristine.part" "$wineboot_bin" -i >/dev/null 2>&1
  WINEPREFIX="$pristine.part" "$wineserver_bin" -w
  rm -rf "$pristine"
  mv "$pristine.part" "$pristine"
  : >"$pristine/.made"
fi
cp -a "$pristine" "$WINEPREFIX"
rm -f "$WINEPREFIX/.made"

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

# One wine server for all the tests, with wine's own programs (services,
# the desktop window's explorer) started here, their output going nowhere: a
# test that started them would hand them its output pipe, and CTest waits for
# that pipe until the server ends (each test then took as long as the server
# stayed up). A window made once starts the desktop.
"$wineserver_bin" -p
"$wineboot_bin" </dev/null >/dev/null 2>&1
"$wine_bin" rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 || true

(cd "$build" && ctest --output-on-failure --timeout 300 "$@")

# The hosted program.
qt_prefix="$(scripts/windows-qt.sh)"
if [ -z "$qt_prefix" ]; then
  echo "test-windows: the hosted Windows program was skipped: no Windows Qt (set QOR_WIN_QT to a Qt 6 MinGW prefix or its .tar.zst, or put qt6.4.2-mingw64.tar.zst with its SHA256SUMS in ../shared/toolchains)"
  exit 0
fi
build_qt="$root/build-win-qt"
installed="$build_qt/installed"
echo "test-windows: the hosted program, with the Windows Qt in $qt_prefix"
started=$(date +%s)
cmake -S windows -B "$build_qt" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$qt_prefix" \
  -DORVANTA_WITH_QT=ON -DORVANTA_INSTALLED_DIR="$installed" >/dev/null
configured=$(date +%s)
cmake --build "$build_qt" -j"$jobs"
compiled=$(date +%s)
rm -rf "$installed"
cmake --install "$build_qt" --prefix "$installed" | grep -E '^-- install:' || true
built=$(date +%s)

# The installed program's tests and the program's own test binaries (label
# "hosted"), with Qt's offscreen platform where no window is wanted.
(cd "$build_qt" && ctest -L hosted --output-on-failure --timeout 300 -j"$jobs")
tested=$(date +%s)

# The smoke test drives the installed program against the development lab
# server of the Linux build on displays of its own.
server="$root/build/tools/dev_lab_server/dev_lab_server"
if [ ! -x "$server" ] && [ -f "$root/build/build.ninja" ]; then
  cmake --build "$root/build" -j"$jobs" --target dev_lab_server
fi
if [ -x "$server" ]; then
  # Its windows go to displays of its own: the prefix's programs started on
  # the tests' display end first.
  "$wineserver_bin" -k >/dev/null 2>&1 || true
  smoke_started=$(date +%s)
  python3 tests/windows/smoke/wine_smoke.py --installed "$installed" --server "$server" --out "$build_qt"
  echo "test-windows: smoke test of the installed program: $(($(date +%s) - smoke_started)) s"
else
  echo "test-windows: no development lab server in build/ (scripts/build.sh builds it): the smoke test of the installed program was skipped"
fi
echo "test-windows: hosted program configured in $((configured - started)) s, built in $((compiled - configured)) s, installed in $((built - compiled)) s; its tests under wine took $((tested - built)) s"
echo "test-windows: hosted program built and installed in $((built - started)) s, tested in $(($(date +%s) - built)) s"
