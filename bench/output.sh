#!/bin/sh
# What ZELKO's output costs next to bison's on big grammars: the generated C
# in bytes, the compile time with gcc -O2 and clang -O2 (median of 5), the
# size of the linked program and its start-up (a whole run on empty input,
# median of 41), ZELKO's and bison's runs taking turns. bison's side is the yacc form of the same grammar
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

# Median wall times in seconds of `runs` runs of two commands, run in turn
# (A B A B ...) so that a drift of the machine's speed touches both; each
# run is timed from its start to its end, without a process of its own
# around it. Prints "A B".
timed_pair() {
    runs=$1 a=$2 b=$3
    python3 - "$runs" "$a" "$b" <<'PY'
import os, shlex, shutil, statistics, sys, time
runs, commands = int(sys.argv[1]), [shlex.split(c) for c in sys.argv[2:4]]
for command in commands:
    command[0] = shutil.which(command[0]) or command[0]
null = os.open(os.devnull, os.O_RDWR)
quiet = [(os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
times = [[], []]
for _ in range(runs):
    for i, command in enumerate(commands):
        start = time.perf_counter()
        os.waitpid(os.posix_spawn(command[0], command, os.environ, file_actions=quiet), 0)
        times[i].append(time.perf_counter() - start)
print(" ".join("%.6f" % statistics.median(t) for t in times))
PY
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
        set -- $(cd "$dir" && timed_pair 5 "$cc -O2 -c zelko.c -o zelko.o" "$cc -O2 -c bison.c -o bison.o")
        row "$name" "$cc -O2 compile" "$1" "$2" " s"
        if [ $cc = gcc ]; then
            (cd "$dir" && $cc zelko.o -o zelko && $cc bison.o -o bison) || continue
            row "$name" "binary" "$(wc -c < "$dir/zelko")" "$(wc -c < "$dir/bison")" " B"
            set -- $(cd "$dir" && timed_pair 41 ./zelko ./bison)
            row "$name" "start-up" "$1" "$2" " s"
        fi
    done
done
