#!/bin/sh
# Parse speed of ZELKO's parsers against bison's on the same grammars (a
# calculator and a JSON validator), the same hand-written lexer and the same
# ~10 MB of input made in memory (bench/parse/harness.h). "parser only"
# reads tokens scanned beforehand; "whole run" scans the text while parsing.
# Each figure is the best of nine parses. Installs bison from the Debian
# packages when it is missing. Usage: sh bench/parse.sh <build-dir>
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
zelko=$build/zelko
cc=${CC:-cc}
cflags=${CFLAGS:--O2}

bench_name="parse bench"
. "$here/needs.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelko-parse-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cp "$build"/parser1.gen "$build"/parser2.gen "$build"/zelkolex.gen "$work"/

for name in calc json; do
    (cd "$work" &&
     "$zelko" "$here/parse/$name.zy" "${name}_zelko.c" -n > "$name.zelko.log" 2>&1 &&
     bison -o "${name}_bison.c" "$here/parse/$name.y" 2> "$name.bison.log" &&
     $cc $cflags -I"$here/parse" "${name}_zelko.c" -o "${name}_zelko" &&
     $cc $cflags -I"$here/parse" "${name}_bison.c" -o "${name}_bison") || {
        echo "parse bench: building the $name parsers failed" >&2
        cat "$work/$name.zelko.log" "$work/$name.bison.log" >&2 2>/dev/null
        exit 1
    }
done

echo "parse speed, $($cc --version | head -n 1), $cflags, best of 9 parses of ~10 MB"
printf '%-6s %-12s %10s %12s %12s %7s\n' grammar mode tokens "bison Mtok/s" "zelko Mtok/s" ratio
for name in calc json; do
    for mode in tokens text; do
        set -- $("$work/${name}_bison" "$name" "$mode")
        tokens=$1 bison_seconds=$2 bison_sum=$3
        set -- $("$work/${name}_zelko" "$name" "$mode")
        zelko_seconds=$2 zelko_sum=$3
        label="parser only"
        [ "$mode" = text ] && label="whole run"
        note=""
        [ "$bison_sum" = "$zelko_sum" ] || note="  (checksums differ: $bison_sum, $zelko_sum)"
        awk -v n="$name" -v l="$label" -v t="$tokens" -v b="$bison_seconds" -v z="$zelko_seconds" -v note="$note" \
            'BEGIN { printf "%-6s %-12s %10d %12.1f %12.1f %7.2f%s\n", n, l, t, t / b / 1e6, t / z / 1e6, b / z, note }'
    done
done
echo "(ratio: zelko's speed over bison's; above 1 is faster)"
