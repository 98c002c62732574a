#!/usr/bin/env bash
# Runs every libFuzzer target briefly, starting from its seed corpus, as many
# at once as there are processors. Each target's last lines are printed in
# turn; a target that crashes fails the run (its whole log is printed).
set -euo pipefail
build=${1:-build/fuzz}
export FUZZ_SECONDS=${FUZZ_SECONDS:-20}
jobs=${FUZZ_JOBS:-$(nproc)}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export logs

run_one() {
    local t=$1 name work rc=0
    name=$(basename "$t")
    work=$(mktemp -d)
    cp -r "tests/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
    "$t" -max_total_time="$FUZZ_SECONDS" -max_len=262144 -rss_limit_mb=4096 "$work" \
        >"$logs/$name.log" 2>&1 || rc=$?
    rm -rf "$work"
    echo "$rc" >"$logs/$name.rc"
}
export -f run_one

shopt -s nullglob
targets=()
for t in "$build"/tests/fuzz_*; do
    [ -x "$t" ] && targets+=("$t")
done
printf '%s\0' "${targets[@]}" | xargs -0 -n 1 -P "$jobs" bash -c 'run_one "$0"'

status=0
for t in "${targets[@]}"; do
    name=$(basename "$t")
    echo "== $name ($FUZZ_SECONDS s)"
    if [ "$(cat "$logs/$name.rc")" != 0 ]; then
        cat "$logs/$name.log"
        echo "FAIL: $name"
        status=1
    else
        tail -n 3 "$logs/$name.log"
    fi
done
exit $status
