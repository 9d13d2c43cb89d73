#!/bin/sh
# Times the generator on the corpus grammars: the whole run up to "lrp.tab",
# median wall time of five runs and the peak resident memory of the median
# run, beside bison's time on the yacc form of the grammar; then the parse
# speed (calculator and JSON, then big grammars pre-tokenized) with gcc and
# clang and the cost of the output, each against bison.
# Usage: sh bench/run.sh <build-dir>. Grammars that are absent are skipped.
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
zelko=$build/zelko
corpus=${ZELKO_CORPUS:-$root/../shared/grammars}
runs=5

if [ ! -x "$zelko" ]; then
    echo "bench: no program at $zelko (build it first)" >&2
    exit 1
fi
if [ ! -x /usr/bin/time ]; then
    echo "bench: /usr/bin/time is needed for the memory figures" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zelko-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

now_ns() { date +%s%N; }

# Count of "     %d," rows of the rule array (one per rule after the augmented one).
rule_count() {
    awk '/^int prod_rule_left[0-9]*\[\] = \{/ { on = 1; next } on && /^0 \};/ { exit } on { n++ } END { print n + 0 }' "$1"
}

# Count of the "{first, count}, " rows of the state index.
state_count() {
    awk '/^int state[0-9]*\[\]\[2\] = \{/ { on = 1; next }
         on { n += gsub(/\{[-0-9]+, [-0-9]+\}/, "") }
         on && /0 \};/ { exit } END { print n + 0 }' "$1"
}


# Median wall time of three bison runs on the yacc form of a grammar, or "-".
bison_seconds() {
    command -v bison >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1 || { echo -; return; }
    python3 "$here/zy2yacc.py" "$1" -o "$2/yacc.y" 2>/dev/null || { echo -; return; }
    for i in 1 2 3; do
        start=$(now_ns)
        (cd "$2" && bison -o yacc.c yacc.y > /dev/null 2>&1)
        end=$(now_ns)
        echo $(( (end - start) / 1000 ))
    done | sort -n | awk 'NR == 2 { printf "%.3f", $1 / 1e6 }'
}

printf '%-12s %7s %7s %9s %8s %9s %7s %s\n' grammar rules states seconds "peak MB" "bison s" ratio note
for name in calc json awk bash pcc-c go php ruby sqlite2 mysql postgresql; do
    grammar=$corpus/$name.zy
    [ -f "$grammar" ] || continue
    dir=$work/$name
    mkdir -p "$dir"
    : > "$dir/samples"
    note=""
    i=0
    while [ $i -lt $runs ]; do
        rm -f "$dir/lrp.tab"
        start=$(now_ns)
        (cd "$dir" && /usr/bin/time -f '%M' -o rss "$zelko" "$grammar" -k > console 2>&1)
        status=$?
        end=$(now_ns)
        [ $status -eq 0 ] || note="exit status $status"
        echo "$(( (end - start) / 1000 )) $(cat "$dir/rss")" >> "$dir/samples"
        i=$((i + 1))
    done
    if [ ! -f "$dir/lrp.tab" ]; then
        printf '%-12s %7s %7s %9s %8s %s\n' "$name" - - - - "no lrp.tab${note:+ ($note)}"
        continue
    fi
    line=$(sort -n "$dir/samples" | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }')
    micros=${line% *}
    kbytes=${line#* }
    seconds=$(awk -v u="$micros" 'BEGIN { printf "%.3f", u / 1e6 }')
    megabytes=$(awk -v k="$kbytes" 'BEGIN { printf "%.1f", k / 1024 }')
    bison=$(bison_seconds "$grammar" "$dir")
    ratio=$(awk -v z="$seconds" -v b="$bison" 'BEGIN { if (b + 0 > 0) printf "%.2f", z / b; else printf "-" }')
    printf '%-12s %7s %7s %9s %8s %9s %7s %s\n' "$name" "$(rule_count "$dir/lrp.tab")" \
        "$(state_count "$dir/lrp.tab")" "$seconds" "$megabytes" "$bison" "$ratio" "$note"
done

echo "(ratio: ZELKO's time over bison's on the yacc form of the grammar; below 1 is faster)"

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
