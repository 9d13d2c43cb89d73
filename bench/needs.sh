# Sourced by the benchmarks that compare with bison: stops when zelko is
# not built, installs bison from the Debian packages when it is missing and
# skips the benchmark (status 0) when bison or python3 is still missing.
# Uses $zelko and $bench_name.
if [ ! -x "$zelko" ]; then
    echo "$bench_name: no program at $zelko (build it first)" >&2
    exit 1
fi
if ! command -v bison >/dev/null 2>&1; then
    echo "$bench_name: installing bison" >&2
    (apt-get install -y bison || (apt-get update && apt-get install -y bison)) >/dev/null 2>&1
fi
if ! command -v bison >/dev/null 2>&1 || ! command -v python3 >/dev/null 2>&1; then
    echo "$bench_name: bison or python3 is not available; skipped" >&2
    exit 0
fi
