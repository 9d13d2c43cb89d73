#!/bin/sh
# Runs two builds of zelko on the same grammars with the same options and
# reports every difference in what they leave behind: the standard output, the
# exit status and every file of the run directory (the output C, "lrp.tab" and
# the other temporary files kept with -k, "zelko.out", "lalrN.tbl").
# Usage: sh bench/compare_outputs.sh OLD_ZELKO NEW_ZELKO [GRAMMAR ...]
# Without grammars: the corpus, the examples and every shape at a small size.
# Exit status 0 when everything is identical, 1 otherwise.
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
if [ $# -lt 2 ]; then
    echo "usage: sh bench/compare_outputs.sh OLD_ZELKO NEW_ZELKO [GRAMMAR ...]" >&2
    exit 2
fi
old=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")   # the runs start in folders of their own
new=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
corpus=${ZELKO_CORPUS:-$root/../shared/grammars}

work=$(mktemp -d "${TMPDIR:-/tmp}/zelko-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

if [ $# -eq 0 ]; then
    set -- "$corpus"/*.zy "$root"/examples/*/*.zy
    mkdir "$work/shapes"
    for shape in nullable unit alternatives layered operators flat; do
        for n in 1 2 3 40; do
            python3 "$here/shapes.py" "$shape" "$n" "$work/shapes/$shape-$n.zy"
            set -- "$@" "$work/shapes/$shape-$n.zy"
        done
    done
fi

run() {  # run BINARY DIR GRAMMAR OPTIONS...
    binary=$1 dir=$2 grammar=$3
    shift 3
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && "$binary" "$grammar" "$@" -k > console 2>&1; echo "exit $?" >> console)
}

# Same file names, same bytes (cmp: the dumps are too large for diff).
same_runs() {
    (cd "$1" && ls -A) > "$work/names.old"
    (cd "$2" && ls -A) > "$work/names.new"
    diff "$work/names.old" "$work/names.new" || return 1
    while read -r name; do
        cmp "$1/$name" "$2/$name" || return 1
    done < "$work/names.old"
}

differences=0 runs=0
for grammar in "$@"; do
    [ -f "$grammar" ] || continue
    case $grammar in /*) ;; *) grammar=$PWD/$grammar ;; esac
    option_sets='"" "-d" "-h" "-d -h -s7 -n" "-m" "-p" "-p -h" "-c"'
    # The dump of the largest grammars runs to gigabytes: one run with it.
    [ "$(wc -c < "$grammar")" -gt 60000 ] && option_sets='"" "-d" "-h -s7 -n" "-m" "-p" "-c"'
    eval "set -- $option_sets"
    for options in "$@"; do
        # shellcheck disable=SC2086
        run "$old" "$work/old" "$grammar" $options
        # shellcheck disable=SC2086
        run "$new" "$work/new" "$grammar" $options
        runs=$((runs + 1))
        if ! same_runs "$work/old" "$work/new" > "$work/diff" 2>&1; then
            differences=$((differences + 1))
            echo "DIFFERENT: $(basename "$grammar") ${options:-(no options)}"
            head -n 20 "$work/diff"
        fi
    done
done
echo "compared $runs runs: $differences different"
[ $differences -eq 0 ]
