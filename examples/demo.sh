#!/bin/sh
# Generates the calculator with zelko, compiles it and runs it on the sample
# input. Usage: sh examples/demo.sh <build-dir>
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
cc=${CC:-cc}

work=$(mktemp -d "${TMPDIR:-/tmp}/zelko-demo-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

echo "\$ zelko calc.zy calc.c"
"$build/zelko" "$here/calc/calc.zy" calc.c
echo "\$ $cc -O2 -Wall -Wextra calc.c -o calc"
"$cc" -O2 -Wall -Wextra calc.c -o calc
echo "\$ ./calc < sample.txt"
sed 's/^/  | /' "$here/calc/sample.txt"
status=0
./calc < "$here/calc/sample.txt" 2>&1 || status=$?
echo "exit status $status (1: a line had a syntax error, was reported and skipped)"
