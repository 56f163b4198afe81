#!/usr/bin/env bash
# The compile launcher: compile-launcher.sh <ccache> <compiler> <args...>.
# Every unit goes through ccache, except a precompiled header. GCC's .gch is
# not reproducible (its bytes change from one compile to the next), and one
# that came out of the shared cache from another clone has crashed cc1plus
# in every unit that then compiled against it. So each build folder makes
# its own, and beside it writes <header>.gch.sum: a digest of the arguments
# (the checkout's folder taken out) and of every header the .gch was made
# from. ccache hashes that digest instead of the .gch (pch_external_checksum),
# so the units that use the header still hit in every clone.
set -uo pipefail
ccache="$1"
shift
out=""
deps=""
header=0
prev=""
for a in "$@"; do
  case "$prev" in
    -o) out="$a" ;;
    -MF) deps="$a" ;;
  esac
  [ "$a" = "c++-header" ] && header=1
  prev="$a"
done
if [ "$header" -eq 0 ] || [ -z "$out" ]; then
  exec "$ccache" "$@"
fi
rm -f "$out.sum"
"$@" || exit $?
base="${CCACHE_BASEDIR:-}"
{
  "$1" --version 2>&1 | head -n 1
  for a in "$@"; do
    if [ -n "$base" ]; then printf '%s\n' "${a//$base/}"; else printf '%s\n' "$a"; fi
  done
  if [ -n "$deps" ] && [ -f "$deps" ]; then
    # The dependency file lists every header the .gch holds.
    sed -e 's/^[^:]*://' -e 's/\\$//' "$deps" | tr ' ' '\n' | grep -v '^$' | sort -u |
      while read -r f; do
        [ -f "$f" ] || continue
        if [ -n "$base" ]; then printf '%s\n' "${f//$base/}"; else printf '%s\n' "$f"; fi
        sha256sum <"$f"
      done
  fi
} | sha256sum | cut -d' ' -f1 >"$out.sum"
