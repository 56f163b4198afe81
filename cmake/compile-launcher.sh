#!/usr/bin/env bash
# The compile launcher: compile-launcher.sh <ccache> <compiler> <args...>.
# Every unit goes through ccache, except a precompiled header, which this
# script handles itself:
#   - A .gch is kept in a cache of its own (QOR_PCH_CACHE, by default
#     ~/.cache/qor-lab-erp-pch; "off" turns it off), shared by every clone.
#     Its key is a digest of the compiler's own binaries, of the arguments
#     (the checkout's folder taken out) and of the header's preprocessed text
#     with its #defines, so a .gch is only ever taken for the same compiler,
#     the same flags and the same headers; anything else makes a new one.
#     An entry carries the digest of its .gch, checked on every copy out: a
#     damaged entry is thrown away and the header compiled again.
#   - A .gch is written beside the target and renamed into place, never
#     rewritten in place: a cc1plus still reading the old one (it maps the
#     file) would otherwise see it change under it and crash.
#   - Beside it goes <header>.gch.sum, a digest of the arguments and of every
#     header the .gch holds. ccache hashes that digest instead of the .gch
#     (pch_external_checksum), whose bytes change from one compile to the
#     next, so the units that use the header hit in every clone.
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
base="${CCACHE_BASEDIR:-}"
cache="${QOR_PCH_CACHE:-$HOME/.cache/qor-lab-erp-pch}"
keep_entries="${QOR_PCH_CACHE_ENTRIES:-12}"
part="$out.part.$$"
trap 'rm -rf "$part" "$part.entry"' EXIT

relative() {
  if [ -n "$base" ]; then sed -e "s|$base|@BASE@|g"; else cat; fi
}

# The same command with -o pointing at $part, or (with -E) printing the
# preprocessed text instead of writing a .gch and its dependency file.
with_output() {
  local mode="$1" drop_next=0 a prev=""
  shift
  local args=()
  for a in "$@"; do
    if [ "$drop_next" -eq 1 ]; then
      drop_next=0
      [ "$mode" = gch ] && [ "$prev" = -o ] && args+=("$part")
      continue
    fi
    prev="$a"
    if [ "$mode" = gch ]; then
      [ "$a" = -o ] && drop_next=1
      args+=("$a")
      continue
    fi
    case "$a" in
      -o | -MT | -MF) drop_next=1 ;;
      -MD | -c) ;;
      *) args+=("$a") ;;
    esac
  done
  printf '%s\0' "${args[@]}"
}

write_sum() {
  rm -f "$out.sum"
  {
    "$1" --version 2>&1 | head -n 1
    for a in "$@"; do
      if [ -n "$base" ]; then printf '%s\n' "${a//$base/}"; else printf '%s\n' "$a"; fi
    done
    if [ -n "$deps" ] && [ -f "$deps" ]; then
      # The dependency file lists every header the .gch holds: each one's
      # name, then its digest (one sha256sum for all of them).
      sed -e 's/^[^:]*://' -e 's/\\$//' "$deps" | tr ' ' '\n' | grep -v '^$' | sort -u |
        while read -r f; do [ -f "$f" ] && printf '%s\0' "$f"; done |
        xargs -0 -r sha256sum |
        awk -v base="$base" '{
          hash = $1
          name = substr($0, length(hash) + 3)
          if (base != "") {
            out = ""
            while ((at = index(name, base)) > 0) {
              out = out substr(name, 1, at - 1)
              name = substr(name, at + length(base))
            }
            name = out name
          }
          print name
          print hash "  -"
        }'
    fi
  } | sha256sum | cut -d' ' -f1 >"$out.sum"
}

compile() {
  local args=()
  mapfile -d '' args < <(with_output gch "$@")
  "${args[@]}" || return $?
  mv -f "$part" "$out"
}

key=""
if [ "$cache" != off ]; then
  compiler="$(command -v "$1")"
  cc1plus="$("$1" -print-prog-name=cc1plus 2>/dev/null)"
  text_args=()
  mapfile -d '' text_args < <(with_output text "$@")
  if text="$("${text_args[@]}" -E -dD 2>/dev/null | relative | sha256sum)"; then
    key="$(
      {
        sha256sum "$(readlink -f "$compiler")" "$(readlink -f "$cc1plus")" | cut -d' ' -f1
        for a in "$@"; do printf '%s\n' "$a"; done | relative
        printf '%s\n' "$text"
      } | sha256sum | cut -d' ' -f1
    )"
  fi
fi

entry="$cache/$key"
if [ -n "$key" ] && [ -f "$entry/gch.sha256" ] && [ -f "$entry/gch" ] && [ -f "$entry/deps" ]; then
  if cp "$entry/gch" "$part" 2>/dev/null &&
     [ "$(sha256sum <"$part" | cut -d' ' -f1)" = "$(cat "$entry/gch.sha256")" ]; then
    if [ -n "$deps" ]; then
      if [ -n "$base" ]; then sed -e "s|@BASE@|$base|g" "$entry/deps" >"$deps"; else cp "$entry/deps" "$deps"; fi
    fi
    mv -f "$part" "$out"
    touch "$entry"
    write_sum "$@"
    exit 0
  fi
  # Damaged or half removed: made again below.
  rm -rf "$entry"
fi

compile "$@" || exit $?
write_sum "$@"

if [ -n "$key" ] && [ -n "$deps" ] && [ -f "$deps" ]; then
  mkdir -p "$cache" 2>/dev/null || exit 0
  staging="$cache/$key.part.$$"
  trap 'rm -rf "$part" "$staging"' EXIT
  if mkdir "$staging" 2>/dev/null &&
     cp "$out" "$staging/gch" &&
     relative <"$deps" >"$staging/deps" &&
     sha256sum <"$staging/gch" | cut -d' ' -f1 >"$staging/gch.sha256"; then
    # Another build that made the same header at the same time may have
    # put its own in first; either is good.
    mv -T "$staging" "$entry" 2>/dev/null || true
  fi
  # The cache keeps the most recently used entries only.
  ls -1dt "$cache"/*/ 2>/dev/null | grep -v '\.part\.' | tail -n +"$((keep_entries + 1))" |
    while read -r old; do rm -rf "$old"; done
fi
exit 0
