#!/bin/sh
# Checks that two builds of zelko write the same bytes: runs both on every
# corpus grammar and example with a few option sets (each with -k, so the
# temporary files stay too) and compares every file of the run's folder, the
# standard output and the exit status. Standard error is not compared: new
# diagnostics go there.
# Usage: sh bench/same_outputs.sh <reference zelko> <zelko under test> [grammar...]
# The skeleton files must lie beside each program; JOBS (default 4) grammars
# run at once. Exit status 0 when all agree.
set -u

# Inner call: compare one grammar (run by the outer call, several at once).
if [ "${1:-}" = --one ]; then
    work=$ZELKO_SAME_WORK ref=$ZELKO_SAME_REF new=$ZELKO_SAME_NEW
    grammar=$2
    name=$(basename "$grammar" .zy)
    for options in "" "-d" "-h" "-d -h -s3 -n"; do
        tag=$(echo "$name $options" | tr ' ' '_')
        for side in ref new; do
            program=$ref
            [ "$side" = new ] && program=$new
            folder=$work/$side/$tag
            mkdir -p "$folder"
            cp "$grammar" "$folder/g.zy"
            # shellcheck disable=SC2086
            (cd "$folder" && "$program" g.zy out.c -k $options >stdout.txt 2>/dev/null; echo $? >status.txt)
        done
        echo run >>"$work/runs.$name"
        if ! diff -r -q "$work/ref/$tag" "$work/new/$tag" >/dev/null; then
            echo "DIFFERENT: $name with options '$options'"
            diff -r -q "$work/ref/$tag" "$work/new/$tag" | sed 's/^/    /'
        fi
        rm -rf "$work/ref/$tag" "$work/new/$tag"
    done
    exit 0
fi

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
if [ $# -lt 2 ]; then
    echo "usage: sh bench/same_outputs.sh <reference zelko> <zelko under test> [grammar...]" >&2
    exit 1
fi
ref=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
new=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
corpus=${ZELKO_CORPUS:-$root/../shared/grammars}
if [ $# -eq 0 ]; then
    set -- "$corpus"/*.zy "$root"/examples/*/*.zy "$root"/bench/parse/*.zy
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zelko-same-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

for grammar in "$@"; do [ -f "$grammar" ] && echo "$grammar"; done |
    ZELKO_SAME_WORK=$work ZELKO_SAME_REF=$ref ZELKO_SAME_NEW=$new \
    xargs -P "${JOBS:-4}" -n 1 sh "$0" --one >"$work/report.txt"
cat "$work/report.txt"
runs=$(cat "$work"/runs.* 2>/dev/null | wc -l)
failures=$(grep -c '^DIFFERENT' "$work/report.txt")
echo "same_outputs: $runs runs, $failures different"
[ "$failures" -eq 0 ]
