#!/usr/bin/env bash
# The sign-in's first frame under wine beside the Linux build's, on one X
# display of the same machine: the start-up benchmark (bench/startup_bench)
# of build/ and its cross-built twin of build-win-qt/, each with its bare Qt
# Widgets window. Prints both medians and the ratio (target: wine at most
# 1.5x Linux). The wine prefix is made and warmed once before the samples, so
# wine's first-run set-up is not counted.
#
#   bench/wine_first_frame/wine_first_frame.sh [runs]
# Needs build/ (scripts/build.sh), build-win-qt/ (scripts/test-windows.sh),
# Xvfb and wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs="${1:-9}"
linux_bench=build/bench/startup_bench/startup_bench
[ -x "$linux_bench" ] || { echo "wine_first_frame: build $linux_bench first (scripts/build.sh)"; exit 1; }
[ -f build-win-qt/build.ninja ] || { echo "wine_first_frame: configure build-win-qt first (scripts/test-windows.sh)"; exit 1; }
cmake --build build-win-qt -j"${QOR_JOBS:-3}" --target startup_bench startup_bare_window >/dev/null
qt_prefix="$(scripts/windows-qt.sh)"

export WINEPREFIX="$PWD/build-win-qt/bench-wineprefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree=;mshtml="
PATH="/usr/lib/wine:$PATH"
gcc_dir="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
export WINEPATH="Z:$PWD/build-win-qt/runner;Z:$qt_prefix/bin;Z:$gcc_dir;Z:/usr/x86_64-w64-mingw32/lib"
export QT_PLUGIN_PATH="Z:$qt_prefix/plugins"
unset QT_QPA_PLATFORM

display=""
for number in $(seq 140 160); do
  [ -e "/tmp/.X${number}-lock" ] && continue
  Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
  display=":$number"
  break
done
[ -n "$display" ] || { echo "wine_first_frame: no Xvfb display"; exit 1; }
trap 'wineserver -k >/dev/null 2>&1 || true; kill $xvfb_pid 2>/dev/null || true' EXIT
export DISPLAY="$display"

[ -d "$WINEPREFIX" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }
# The wine server stays up for the samples, as it does on a desktop where
# wine programs run.
wineserver -p
wine64 build-win-qt/bench/startup_bench/startup_bench.exe 1 >/dev/null 2>&1 || true

echo "== Linux (build/)"
linux="$("$linux_bench" "$runs" 2>/dev/null)"
echo "$linux"
echo "== wine (build-win-qt/)"
wine="$(wine64 build-win-qt/bench/startup_bench/startup_bench.exe "$runs" 2>/dev/null | tr -d '\r')"
echo "$wine"
median_of() { sed -n "s/^$1.*median \([0-9.]*\) ms.*/\1/p"; }
l=$(echo "$linux" | median_of "sign-in screen")
w=$(echo "$wine" | median_of "sign-in screen")
wb=$(echo "$wine" | median_of "Qt Widgets-only window")
awk -v l="$l" -v w="$w" -v wb="$wb" 'BEGIN {
  printf "sign-in first frame: wine %.1f ms, Linux %.1f ms: %.2fx (target <= 1.5x: %s)\n", w, l, w / l, (w / l <= 1.5 ? "met" : "MISSED")
  printf "of it, a bare Qt Widgets window under wine: %.1f ms (%.2fx Linux sign-in); the program'\''s own part under wine: %.1f ms\n", wb, wb / l, w - wb
}'
