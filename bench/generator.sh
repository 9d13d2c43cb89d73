#!/bin/sh
# The generator against bison and byacc: the whole run on the corpus grammars
# (ZELKO on the grammar, the others on its yacc form from zy2yacc.py; the three
# take turns, see alternate.py), median wall time and peak resident memory, and the ratios
# ZELKO / bison and ZELKO / byacc of both (below 1: ZELKO is faster or smaller).
# Then the grammar shapes of shapes.py at growing sizes: time and memory per
# size, the growth exponent fitted to the times (1 is linear), and the same for
# bison with the ratios at the largest size.
# Usage: sh bench/generator.sh <build-dir> [corpus|shapes]
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
what=${2:-all}
zelko=$build/zelko
corpus=${ZELKO_CORPUS:-$root/../shared/grammars}
limit=${BENCH_TIME_LIMIT:-120}  # seconds a peer may take on one shape before it is given up

if [ ! -x "$zelko" ]; then
    echo "bench: no program at $zelko (build it first)" >&2
    exit 1
fi
if [ ! -x /usr/bin/time ] || ! command -v python3 >/dev/null 2>&1; then
    echo "bench: /usr/bin/time and python3 are needed" >&2
    exit 1
fi
have() { command -v "$1" >/dev/null 2>&1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zelko-generator-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

now_ns() { date +%s%N; }

# measure RUNS DIR COMMAND...: "seconds peak-MB" of the run with the median
# time, "- -" when a run failed or took longer than the limit.
measure() {
    runs=$1 dir=$2
    shift 2
    : > "$dir/samples"
    i=0
    while [ $i -lt "$runs" ]; do
        start=$(now_ns)
        (cd "$dir" && timeout "$limit" /usr/bin/time -f '%M' -o rss "$@" > console 2>&1) || { echo "- -"; return; }
        end=$(now_ns)
        echo "$(( (end - start) / 1000 )) $(tail -n 1 "$dir/rss")" >> "$dir/samples"
        i=$((i + 1))
    done
    sort -n "$dir/samples" | awk '{ v[NR] = $0 } END { split(v[int((NR + 1) / 2)], f, " ");
        printf "%.3f %.1f\n", f[1] / 1e6, f[2] / 1024 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "-" && b != "-" && b + 0 > 0) printf "%.2f", a / b; else printf "-" }'; }

# Count of "     %d," rows of the rule array (one per rule after the augmented one)
# in the output.
rule_count() {
    awk '/^int prod_rule_left[0-9]*\[\] = \{/ { on = 1; next } on && /^0 \};/ { exit } on { n++ } END { print n + 0 }' "$1"
}

# Runs of a peer on the yacc form of grammar $1 in directory $2: "seconds MB".
peer() {
    tool=$1 grammar=$2 dir=$3 runs=$4
    have "$tool" || { echo "- -"; return; }
    [ -f "$dir/yacc.y" ] || python3 "$here/zy2yacc.py" "$grammar" -o "$dir/yacc.y" 2>/dev/null || { echo "- -"; return; }
    case $tool in
    bison) measure "$runs" "$dir" bison -o yacc.c yacc.y ;;
    byacc) measure "$runs" "$dir" byacc -o yacc.c yacc.y ;;
    esac
}

# The command line of a peer on yacc.y, or one that fails when it is not installed.
peer_command() {
    if have "$1" && [ -f "$dir/yacc.y" ]; then echo "$1 -o yacc.c yacc.y"; else echo false; fi
}

corpus_table() {
    echo "Generator on the corpus (seconds, peak MB; ratios ZELKO / peer, below 1 is better)"
    printf '%-11s %6s %8s %7s %8s %7s %8s %7s %7s %7s %7s %7s\n' grammar rules zelko-s MB bison-s MB byacc-s MB \
        t/bison t/byacc m/bison m/byacc
    for name in calc json awk bash pcc-c go php ruby sqlite2 mysql postgresql; do
        grammar=$corpus/$name.zy
        [ -f "$grammar" ] || continue
        dir=$work/corpus-$name
        mkdir -p "$dir"
        [ -f "$dir/yacc.y" ] || python3 "$here/zy2yacc.py" "$grammar" -o "$dir/yacc.y" 2>/dev/null
        # ZELKO, bison and byacc take turns, 21 rounds: the small grammars run for milliseconds.
        set -- $(python3 "$here/alternate.py" 21 "$limit" "$dir" "$zelko $grammar out.c" \
            "$(peer_command bison)" "$(peer_command byacc)")
        zs=$1 zm=$2 bs=$3 bm=$4 ys=$5 ym=$6
        rules=$(rule_count "$dir/out.c" 2>/dev/null)
        printf '%-11s %6s %8s %7s %8s %7s %8s %7s %7s %7s %7s %7s\n' "$name" "$rules" "$zs" "$zm" "$bs" "$bm" "$ys" "$ym" \
            "$(ratio "$zs" "$bs")" "$(ratio "$zs" "$ys")" "$(ratio "$zm" "$bm")" "$(ratio "$zm" "$ym")"
    done
}

# Least-squares slope of log(seconds) over log(rules), from "rules seconds" lines.
fitted_exponent() {
    awk '$2 != "-" && $2 + 0 > 0 { x = log($1); y = log($2); n++; sx += x; sy += y; sxx += x * x; sxy += x * y }
         END { d = n * sxx - sx * sx; if (n >= 2 && d > 0) printf "%.2f", (n * sxy - sx * sy) / d; else printf "-" }' "$1"
}

shape_sizes() {
    case $1 in
    nullable) echo 6250 12500 25000 50000 ;;  # two rules per level
    alternatives) echo 1250 2500 5000 10000 ;;
    layered | operators) echo 125 250 500 1000 2000 3000 ;;  # the states hold every level: quadratic by nature
    *) echo 12500 25000 50000 100000 ;;
    esac
}

shapes_table() {
    echo "Generator on grammar shapes (seconds, peak MB; exponent fitted to the times over the sizes)"
    printf '%-13s %7s %8s %7s %8s %7s %8s %7s %7s %7s %7s\n' shape rules zelko-s MB bison-s MB byacc-s MB \
        t/bison m/bison m/byacc
    for shape in nullable unit alternatives flat layered operators; do
        : > "$work/$shape.zelko"
        : > "$work/$shape.bison"
        for n in $(shape_sizes "$shape"); do
            dir=$work/shape-$shape-$n
            mkdir -p "$dir"
            python3 "$here/shapes.py" "$shape" "$n" "$dir/g.zy"
            set -- $(measure 3 "$dir" "$zelko" g.zy out.c)
            zs=$1 zm=$2
            rules=$(rule_count "$dir/out.c" 2>/dev/null)
            echo "$rules $zs" >> "$work/$shape.zelko"
            set -- $(peer bison "$dir/g.zy" "$dir" 1)
            bs=$1 bm=$2
            echo "$rules $bs" >> "$work/$shape.bison"
            ys=- ym=-
            if [ "$n" = "$(shape_sizes "$shape" | awk '{ print $NF }')" ]; then
                set -- $(peer byacc "$dir/g.zy" "$dir" 1)
                ys=$1 ym=$2
            fi
            printf '%-13s %7s %8s %7s %8s %7s %8s %7s %7s %7s %7s\n' "$shape" "$rules" "$zs" "$zm" "$bs" "$bm" "$ys" "$ym" \
                "$(ratio "$zs" "$bs")" "$(ratio "$zm" "$bm")" "$(ratio "$zm" "$ym")"
            rm -f "$dir"/*.c "$dir"/*.tab
        done
        printf '%-13s growth exponent: ZELKO %s, bison %s\n' "$shape" \
            "$(fitted_exponent "$work/$shape.zelko")" "$(fitted_exponent "$work/$shape.bison")"
    done
}

case $what in
corpus) corpus_table ;;
shapes) shapes_table ;;
*)
    corpus_table
    echo
    shapes_table
    ;;
esac
