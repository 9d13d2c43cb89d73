#!/bin/sh
# Times -c (an example for every conflict) on the corpus grammars with
# conflicts: median wall time of three runs, the conflicts explained and how
# many of them got a unifying example (one sentence, both derivations).
# Usage: sh bench/counterexamples.sh <build-dir>. Grammars that are absent are
# skipped.
#
# Reference, measured once on mysql.zy's yacc form (bench/zy2yacc.py) with
# bison 3.8.2 -Wcounterexamples on the same machine: 316 s, 11 unifying
# examples, the other conflicts mostly ending in "time limit exceeded".
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
zelko=$build/zelko
corpus=${ZELKO_CORPUS:-$root/../shared/grammars}

if [ ! -x "$zelko" ]; then
    echo "bench: no program at $zelko (build it first)" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zelko-cex-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

now_ns() { date +%s%N; }

printf '%-12s %9s %10s %9s\n' grammar seconds conflicts unifying
for name in awk pcc-c go php ruby sqlite2 mysql postgresql; do
    grammar=$corpus/$name.zy
    [ -f "$grammar" ] || continue
    for i in 1 2 3; do
        start=$(now_ns)
        (cd "$work" && "$zelko" "$grammar" -c > /dev/null 2> explained.txt)
        end=$(now_ns)
        echo $(( (end - start) / 1000 ))
    done | sort -n | awk 'NR == 2 { printf "%.3f\n", $1 / 1e6 }' > "$work/seconds"
    conflicts=$(grep -c ': warning: .* conflict on ' "$work/explained.txt")
    unifying=$(grep -c '^  (ambiguous: ' "$work/explained.txt")
    printf '%-12s %9s %10s %9s\n' "$name" "$(cat "$work/seconds")" "$conflicts" "$unifying"
done
