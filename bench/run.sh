#!/bin/sh
# Times the generator on the corpus grammars and on grammar shapes against
# bison and byacc (bench/generator.sh: time and peak memory, their ratios and
# the growth exponents of the shapes); then the parse
# speed (calculator and JSON, then big grammars pre-tokenized) with gcc and
# clang and the cost of the output, each against bison.
# Usage: sh bench/run.sh <build-dir>. Grammars that are absent are skipped.
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
zelko=$build/zelko

if [ ! -x "$zelko" ]; then
    echo "bench: no program at $zelko (build it first)" >&2
    exit 1
fi
# The generator: corpus and grammar shapes against bison and byacc.
sh "$here/generator.sh" "$build"

for cc in gcc clang; do
    command -v $cc >/dev/null 2>&1 || continue
    echo
    CC=$cc sh "$here/parse.sh" "$build"
done
echo
sh "$here/big.sh" "$build"
echo
sh "$here/output.sh" "$build"
echo
sh "$here/counterexamples.sh" "$build"
