#!/usr/bin/env bash
# Installs what is missing, builds the program and the development lab
# server (nothing else), starts the server on 127.0.0.1 and, once it
# listens, the program against the port the server really has.
#   QOR_DEV_PORT  the port to try first (default 8787); when another program
#                 holds it, the server takes a free port instead
#   QOR_DEV_STATE optional: a file the server keeps its lab in, so a server
#                 stopped and started again (to work offline for a while)
#                 comes back with the same records and sign-ins
# Arguments are passed on to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
# Without the tests and benchmarks, which need packages running never uses.
QOR_BUILD_TARGETS="orvanta dev_lab_server" scripts/build.sh -DERP_BUILD_TESTS=OFF -DERP_BUILD_BENCH=OFF

server=build/tools/dev_lab_server/dev_lab_server
port="${QOR_DEV_PORT:-8787}"
server_pid=""
log=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  if [ -n "$log" ]; then rm -f "$log"; fi
}
trap cleanup EXIT

# Starts the server on port $1 with its output on the terminal and in the
# log, and waits until it says it listens (0) or ends without listening (1).
start_server() {
  : >"$log"
  local state=()
  if [ -n "${QOR_DEV_STATE:-}" ]; then state=(--state "$QOR_DEV_STATE"); fi
  "$server" --port "$1" "${state[@]}" > >(tee -a "$log") 2>&1 &
  server_pid=$!
  for _ in $(seq 600); do
    grep -q '^Listening on http://127\.0\.0\.1:[0-9]' "$log" && return 0
    if ! kill -0 "$server_pid" 2>/dev/null; then
      server_pid=""
      return 1
    fi
    sleep 0.05
  done
  echo "run: the development server did not start listening within 30 s" >&2
  exit 1
}

if [ -x "$server" ]; then
  log="$(mktemp "${TMPDIR:-/tmp}/qor-dev-server.XXXXXX")"
  if ! start_server "$port"; then
    if grep -q 'cannot listen' "$log" && [ "$port" != 0 ]; then
      echo "run: port $port is taken by another program; the development server picks a free port" >&2
      start_server 0 || { echo "run: the development server could not start" >&2; exit 1; }
    else
      echo "run: the development server could not start (QOR_DEV_PORT=$port)" >&2
      exit 1
    fi
  fi
  actual="$(sed -n 's|^Listening on http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$log" | head -n 1)"
  export QOR_LAB_ERP_BASE_URL="http://127.0.0.1:$actual"
  echo "run: the program talks to $QOR_LAB_ERP_BASE_URL (development server pid $server_pid)" >&2
else
  echo "run: this build has no development server; the program uses its configured server" >&2
fi
build/orvanta/orvanta "$@"
