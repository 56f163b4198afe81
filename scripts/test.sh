#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the Linux
# suites through CTest, the format and clang-tidy checks of the changed lines
# (scripts/check-changes.sh), then the Windows host's suite cross-built and run under
# wine when that part of the tree is present.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
scripts/build.sh -DERP_BUILD_TESTS=ON -DERP_BUILD_BENCH=ON
(cd build && ctest -j"$(nproc)" --output-on-failure --timeout 300)
# The C++ lines this change touches keep the format and pass clang-tidy.
scripts/check-changes.sh
if [ -x scripts/test-windows.sh ]; then
  scripts/test-windows.sh
fi
