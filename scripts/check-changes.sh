#!/usr/bin/env bash
# Checks the C++ files a change touches, so the tree stays as tidy as it is:
#   scripts/check-changes.sh format  the changed lines keep .clang-format
#                                    (git clang-format; Debian's clang-format 14)
#   scripts/check-changes.sh tidy    clang-tidy 14 (.clang-tidy) on the changed
#                                    sources, reporting what it finds on the
#                                    changed lines (of them and of the headers
#                                    they include), with the flags of build/
#                                    (its compile_commands.json, unity batches
#                                    resolved to the files they include);
#                                    a file whose change is only clang-format
#                                    run over its old text is left out
#   scripts/check-changes.sh         both
# The change is everything since the merge base with main (ERP_CHECK_BASE
# names another base), and on main itself its newest commit; only its changed
# lines are held to either check: a file touched for one line need not be put
# right as a whole. In a clone without history (a shallow one) nothing is
# checked.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}

base=${ERP_CHECK_BASE:-}
if [ -z "$base" ]; then
  main_ref=
  for r in main origin/main; do
    if git rev-parse -q --verify "$r^{commit}" >/dev/null; then main_ref=$r; break; fi
  done
  if [ -n "$main_ref" ]; then base=$(git merge-base HEAD "$main_ref" 2>/dev/null || true); fi
  # On main itself (as in CI, which checks out the newest landing) the change
  # is the newest commit, so what just landed is still held to both checks.
  if [ -n "$base" ] && [ "$base" = "$(git rev-parse HEAD)" ]; then
    base=$(git rev-parse -q --verify HEAD~1 2>/dev/null || true)
  fi
fi
if [ -z "$base" ]; then
  echo "check-changes: no history to compare with, nothing to check"
  exit 0
fi

# Changed C++ files that still exist, outside third-party and generated code.
mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h' | grep -v '^build' || true)
if [ ${#files[@]} -eq 0 ]; then
  echo "check-changes: no C++ file changed since $(git rev-parse --short "$base")"
  exit 0
fi

status=0
if [ "$what" = all ] || [ "$what" = format ]; then
  # Only the changed lines: a file that is off the format elsewhere passes,
  # and after a whole-tree format every line does.
  out=$(git clang-format-14 --binary clang-format-14 --diff --extensions cpp,h "$base" -- "${files[@]}" 2>&1 || true)
  if printf '%s\n' "$out" | grep -q '^diff '; then
    printf '%s\n' "$out"
    echo "check-changes: the lines above are off .clang-format (git clang-format-14 $base fixes them)" >&2
    status=1
  else
    echo "check-changes: format kept in ${#files[@]} changed file(s)"
  fi
fi

if [ "$what" = all ] || [ "$what" = tidy ]; then
  db=build/compile_commands.json
  if [ ! -f "$db" ]; then
    echo "check-changes: $db is missing (configure build/ first)" >&2
    exit 1
  fi
  mkdir -p build/tidy
  # One entry per source: a source inside a unity batch gets its batch's command.
  mapfile -t sources < <(python3 - "$db" build/tidy/compile_commands.json build/tidy/lines.json "$base" "${files[@]}" <<'PY'
import json, os, re, shlex, subprocess, sys
db, out, lines_out, base = sys.argv[1:5]
files = sys.argv[5:]
# A file whose new text is its old text run through clang-format (the
# whole-tree format, say) changed no code: clang-tidy would report the old
# text's findings on every reflowed line, so it is left out.
def format_only(f):
    old = subprocess.run(['git', 'show', f'{base}:{f}'], capture_output=True)
    if old.returncode != 0:
        return False
    fmt = subprocess.run(['clang-format-14', f'--assume-filename={f}'], input=old.stdout, capture_output=True)
    return fmt.returncode == 0 and fmt.stdout == open(f, 'rb').read()
files = [f for f in files if not format_only(f)]
changed = [os.path.abspath(f) for f in files if f.endswith('.cpp')]
# The changed lines of every file, as clang-tidy's --line-filter takes them.
ranges = {}
diff = subprocess.run(['git', 'diff', '-U0', base, '--'] + files, capture_output=True, text=True, check=True).stdout if files else ''
name = None
for line in diff.splitlines():
    if line.startswith('+++ '):
        name = os.path.abspath(line[6:]) if line.startswith('+++ b/') else None
    elif line.startswith('@@') and name:
        m = re.match(r'@@ -\S+ \+(\d+)(?:,(\d+))? @@', line)
        start, count = int(m.group(1)), int(m.group(2) or '1')
        if count:
            ranges.setdefault(name, []).append([start, start + count - 1])
json.dump([{'name': n, 'lines': r} for n, r in ranges.items()], open(lines_out, 'w'))
entries = json.load(open(db))
by_file = {}
for e in entries:
    f = os.path.abspath(os.path.join(e['directory'], e['file']))
    by_file.setdefault(f, e)
    if '/Unity/' in f and os.path.exists(f):
        for inc in re.findall(r'#include "([^"]+)"', open(f).read()):
            by_file.setdefault(os.path.abspath(inc), e)
result = []
for src in changed:
    e = by_file.get(src)
    if not e:
        continue  # not built here (Windows-only code, a disabled part)
    args = shlex.split(e['command'])
    keep, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ('-o', '-c'):
            skip = True
            continue
        if a == '-include' or a.startswith('-Winvalid-pch'):
            if a == '-include': skip = True
            continue
        keep.append(a)
    result.append({'directory': e['directory'], 'file': src, 'arguments': keep + ['-c', src]})
    print(src)
json.dump(result, open(out, 'w'), indent=1)
PY
  )
  if [ ${#sources[@]} -eq 0 ]; then
    echo "check-changes: no changed source is built here, nothing for clang-tidy"
  elif clang-tidy-14 -p build/tidy --quiet --extra-arg=-Wno-unknown-warning-option \
    --line-filter="$(cat build/tidy/lines.json)" "${sources[@]}"; then
    echo "check-changes: clang-tidy found nothing on the changed lines of ${#sources[@]} source(s)"
  else
    echo "check-changes: clang-tidy found the problems above" >&2
    status=1
  fi
fi
exit $status
