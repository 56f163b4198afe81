#!/usr/bin/env bash
# Installs what is missing, builds, starts the development lab server on
# 127.0.0.1 and the program against it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
port="${QOR_DEV_PORT:-8787}"
server_pid=""
if [ -x build/tools/dev_lab_server/dev_lab_server ]; then
  build/tools/dev_lab_server/dev_lab_server --port "$port" &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
  export QOR_LAB_ERP_BASE_URL="http://127.0.0.1:$port"
fi
build/orvanta/orvanta "$@"
