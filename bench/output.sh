#!/bin/sh
# What ZELKO's output costs next to bison's on big grammars: the generated C
# in bytes, the compile time with gcc -O2 and clang -O2 (median of 3), the
# size of the linked program and its start-up (a whole run on empty input,
# median of 21). bison's side is the yacc form of the same grammar
# (zy2yacc.py) with a lexer that only reads the end of the input.
# Usage: sh bench/output.sh <build-dir> [grammar ...]
# With ZELKO_OPTIONS set (e.g. -p), ZELKO runs with those options.
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-build}
[ $# -gt 0 ] && shift
case $build in /*) ;; *) build=$root/$build ;; esac
zelko=$build/zelko
corpus=${ZELKO_CORPUS:-$root/../shared/grammars}
grammars=${*:-go mysql postgresql}
options=${ZELKO_OPTIONS:-}

bench_name="output bench"
. "$here/needs.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelko-output-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

now_ns() { date +%s%N; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Median wall time in seconds of `runs` runs of a command.
timed() {
    runs=$1
    shift
    i=0
    while [ $i -lt "$runs" ]; do
        start=$(now_ns)
        "$@" > /dev/null 2>&1 < /dev/null
        end=$(now_ns)
        echo $((end - start))
        i=$((i + 1))
    done | median | awk '{ printf "%.4f", $1 / 1e9 }'
}

row() {
    awk -v n="$1" -v f="$2" -v z="$3" -v b="$4" -v u="$5" \
        'BEGIN { printf "%-11s %-18s %12s %12s %7.2f\n", n, f, z u, b u, (b > 0 ? z / b : 0) }'
}

echo "output of ZELKO${options:+ $options} and bison on big grammars (ratio: ZELKO's figure over bison's; at most 1 is as cheap)"
printf '%-11s %-18s %12s %12s %7s\n' grammar figure zelko bison ratio
for name in $grammars; do
    grammar=$corpus/$name.zy
    [ -f "$grammar" ] || continue
    dir=$work/$name
    mkdir -p "$dir"
    cp "$build"/parser1.gen "$build"/parser2.gen "$build"/zelkolex.gen "$dir"/
    (cd "$dir" &&
     "$zelko" "$grammar" zelko.c $options > zelko.log 2>&1 &&
     python3 "$here/zy2yacc.py" "$grammar" -o yacc.y &&
     { printf '%%{\n#include <stdio.h>\nint yylex(void);\nvoid yyerror(const char *m);\n%%}\n'
       cat yacc.y
       printf 'int yylex(void) { int c = getchar (); return c == EOF ? 0 : c; }\n'
       printf 'void yyerror(const char *m) { fprintf (stderr, "%%s\\n", m); }\n'
       printf 'int main(void) { return yyparse (); }\n'; } > bison.y &&
     bison -o bison.c bison.y 2> bison.log) || {
        echo "output bench: preparing $name failed" >&2
        cat "$dir/zelko.log" "$dir/bison.log" >&2 2>/dev/null
        continue
    }
    row "$name" "generated C" "$(wc -c < "$dir/zelko.c")" "$(wc -c < "$dir/bison.c")" " B"
    for cc in gcc clang; do
        command -v $cc >/dev/null 2>&1 || continue
        z=$(cd "$dir" && timed 3 $cc -O2 -c zelko.c -o zelko.o)
        b=$(cd "$dir" && timed 3 $cc -O2 -c bison.c -o bison.o)
        row "$name" "$cc -O2 compile" "$z" "$b" " s"
        if [ $cc = gcc ]; then
            (cd "$dir" && $cc zelko.o -o zelko && $cc bison.o -o bison) || continue
            row "$name" "binary" "$(wc -c < "$dir/zelko")" "$(wc -c < "$dir/bison")" " B"
            z=$(cd "$dir" && timed 21 ./zelko)
            b=$(cd "$dir" && timed 21 ./bison)
            row "$name" "start-up" "$z" "$b" " s"
        fi
    done
done
