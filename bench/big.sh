#!/bin/sh
# Parse speed of ZELKO's parsers against bison's on big grammars with a
# pre-tokenized input: random sentences of each grammar (sentences.py, about
# 2 million tokens, fixed seed), the same tokens for both parsers, bison's
# parser built from the yacc form of the same grammar (zy2yacc.py), both
# linked into one program (bench/big/main.c). Prints tokens per second and
# the ratio for each compiler.
# Usage: sh bench/big.sh <build-dir> [grammar ...]
# With ZELKO_OPTIONS set (e.g. -p), ZELKO runs with those options.
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-build}
[ $# -gt 0 ] && shift
case $build in /*) ;; *) build=$root/$build ;; esac
zelko=$build/zelko
corpus=${ZELKO_CORPUS:-$root/../shared/grammars}
cflags=${CFLAGS:--O2}
tokens=${BENCH_TOKENS:-2000000}
grammars=${*:-go awk sqlite2 postgresql}
compilers=${BENCH_COMPILERS:-gcc clang}
options=${ZELKO_OPTIONS:-}

bench_name="big-grammar bench"
. "$here/needs.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelko-big-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cp "$build"/parser1.gen "$build"/parser2.gen "$build"/zelkolex.gen "$work"/

# The grammar's sections 2 and 3 between our declarations and functions.
zelko_side() {
    cat "$here/big/zelko_side.txt"
    awk '/^%%/ { n++; if (n <= 2) print "%%"; next } n == 1 || n == 2 { print }' "$1"
    echo "%%"
    cat "$here/big/zelko_side_end.txt"
}

printf '%-11s %-6s %9s %6s %13s %13s %7s\n' grammar cc tokens "left" "bison Mtok/s" "zelko Mtok/s" ratio
for name in $grammars; do
    grammar=$corpus/$name.zy
    [ -f "$grammar" ] || continue
    dir=$work/$name
    mkdir -p "$dir"
    cp "$work"/*.gen "$dir"/
    (cd "$dir" &&
     python3 "$here/sentences.py" "$grammar" sentences --tokens "$tokens" &&
     zelko_side "$grammar" > zelko_side.zy &&
     "$zelko" zelko_side.zy zelko_side.c -n $options > zelko.log 2>&1 &&
     python3 "$here/zy2yacc.py" "$grammar" -o yacc.y --map yacc.map &&
     { cat "$here/big/bison_side.txt" yacc.y; cat "$here/big/bison_side_end.txt";
       python3 "$here/big/bison_codes.py" yacc.map; } > bison_side.y &&
     bison -o bison_side.c bison_side.y 2> bison.log) || {
        echo "big-grammar bench: preparing $name failed" >&2
        cat "$dir/zelko.log" "$dir/bison.log" >&2 2>/dev/null
        continue
    }
    for cc in $compilers; do
        command -v "$cc" >/dev/null 2>&1 || continue
        (cd "$dir" && $cc $cflags -I"$here/big" zelko_side.c bison_side.c "$here/big/main.c" -o "big_$cc") 2> "$dir/cc.log" || {
            echo "big-grammar bench: compiling $name with $cc failed" >&2
            cat "$dir/cc.log" >&2
            continue
        }
        set -- $("$dir/big_$cc" "$dir/sentences" "$dir/sentences.names")
        # Too many sentences left out (conflicts settled unlike bison's):
        # make more, in proportion, once.
        if [ $# -ge 5 ] && [ "$1" -lt $((tokens * 9 / 10)) ] && [ ! -f "$dir/regenerated" ]; then
            more=$(awk -v t="$tokens" -v k="$1" -v g="$(wc -w < "$dir/sentences")" 'BEGIN { printf "%d", t * g / k * 1.05 }')
            python3 "$here/sentences.py" "$grammar" "$dir/sentences" --tokens "$more"
            : > "$dir/regenerated"
            set -- $("$dir/big_$cc" "$dir/sentences" "$dir/sentences.names")
        fi
        if [ $# -lt 5 ]; then
            echo "big-grammar bench: the $name parsers ($cc) failed" >&2
            continue
        fi
        awk -v n="$name" -v c="$cc" -v t="$1" -v s="$2" -v l="$3" -v b="$4" -v z="$5" \
            'BEGIN { printf "%-11s %-6s %9d %5.1f%% %13.1f %13.1f %7.2f\n", n, c, t, 100 * l / (s + l), t / b / 1e6, t / z / 1e6, b / z }'
    done
done
echo
echo "(random sentences, each one parse; 'left' are the sentences one of the parsers rejects, left out of both; ratio: zelko's speed over bison's)"
