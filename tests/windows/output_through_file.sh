#!/bin/sh
# Runs a test program (under wine) with its output going to a file, then
# prints the file and ends with the program's exit code. What the test starts
# takes its output handles along (the console host wine starts for a child
# program, a child a test leaves running); were CTest's pipe among them,
# CTest would wait for them to end, which may be when the wine server ends.
log="$(mktemp)"
"$@" >"$log" 2>&1
code=$?
cat "$log"
rm -f "$log"
exit "$code"
