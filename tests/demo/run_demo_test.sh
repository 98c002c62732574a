#!/usr/bin/env bash
# The demo of `make run` without its window: scripts/run-demo.sh starts the
# three simulators and writes the demo settings, then runs a check in place
# of the configurator. Checked: every family's COM in the settings names its
# simulator and that port answers the cli (version and database); the other
# settings are kept; a second start while one runs is refused; the
# simulators stop when the program ends, when it crashes, and when the
# script and the program are killed outright.
# Usage: run_demo_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
cli="$build/cli/tavrin-cli"
script="$src/scripts/run-demo.sh"
work=$(mktemp -d /tmp/tavrin-demo-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
demo="$work/demo"
mkdir -p "$demo"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Settings the user already has: kept, except the COM of each family and
# "Прибор" (asked for with --family).
printf '[Общее]\r\nПрибор=2\r\nВерх=10\r\n[Ордис_Р7]\r\nCOM=COM1\r\nСкорость=9600\r\n' |
    iconv -f UTF-8 -t CP1251 >"$demo/Tavrin.ini"

cat >"$work/check.sh" <<'EOF'
#!/usr/bin/env bash
# Runs in the demo folder in place of the configurator.
set -u
cli=$1 script=$2 build=$3 out=$4
echo "$TAVRIN_DEMO_PIDS" >"$out/pids"
ini=$(iconv -f CP1251 -t UTF-8 Tavrin.ini | tr -d '\r')
printf '%s\n' "$ini" >"$out/ini"
com() {
    printf '%s\n' "$ini" | awk -v sec="[$1]" '/^\[/ { inside = ($0 == sec) } inside && /^COM=/ { sub(/^COM=/, ""); print }'
}
status=0
for entry in "k2|Талвир_К2|$TAVRIN_DEMO_K2|Склад 1" "r7|Ордис_Р7|$TAVRIN_DEMO_R7|Серверная" \
    "s5|Версан_С5|$TAVRIN_DEMO_S5|"; do
    IFS='|' read -r family section port name <<<"$entry"
    got=$(com "$section")
    if [ -z "$port" ] || [ "$got" != "$port" ]; then
        echo "$family: COM of [$section] is '$got', the simulator is on '$port'" >&2
        status=1
        continue
    fi
    if ! timeout 30 "$cli" read-version --family "$family" --port "$got" >"$out/$family-version" 2>&1; then
        echo "$family: read-version on $got failed: $(cat "$out/$family-version")" >&2
        status=1
    fi
    db="$out/db.$family"
    [ "$family" = k2 ] && db="$out/db.bta"
    [ "$family" = r7 ] && db="$out/db.bor"
    if ! timeout 60 "$cli" read-db --family "$family" --port "$got" -o "$db" >"$out/$family-read" 2>&1; then
        echo "$family: read-db on $got failed: $(cat "$out/$family-read")" >&2
        status=1
    elif [ -n "$name" ] && ! "$cli" tree "$db" --family "$family" | grep -q "$name"; then
        echo "$family: the demo database read holds no '$name'" >&2
        status=1
    fi
done
# A second start in the same folder is refused while this one runs.
bash "$script" "$build" --dir . --exec true >"$out/second" 2>&1
echo $? >"$out/second-status"
exit $status
EOF

# 1. A clean run, started in "Версан С5".
start=$(date +%s)
bash "$script" "$build" --dir "$demo" --family s5 --exec bash "$work/check.sh" "$cli" "$script" \
    "$build" "$work" >"$work/run.log" 2>&1
status=$?
[ $status -eq 0 ] || fail "the checks in the demo failed ($status): $(cat "$work/run.log")"
grep -q 'panel simulator (Версан С5) on /dev/' "$work/run.log" || fail "no simulator named: $(cat "$work/run.log")"
[ "$(cat "$work/second-status" 2>/dev/null)" = 3 ] || fail "a second start was not refused: $(cat "$work/second" 2>/dev/null)"
grep -q 'already running' "$work/second" 2>/dev/null || fail "the second start did not say why"
for kept in 'Прибор=3' 'Верх=10' 'Скорость=9600'; do
    grep -qx "$kept" "$work/ini" || fail "settings: no '$kept' in $(cat "$work/ini")"
done
[ -d "$demo/s5-demo" ] && [ -f "$demo/s5-demo/Soob.conf" ] || fail "no console database folder with its messages"
pids=$(cat "$work/pids" 2>/dev/null)
[ "$(wc -w <<<"$pids")" = 3 ] || fail "three simulators expected, got '$pids'"
for pid in $pids; do
    kill -0 "$pid" 2>/dev/null && fail "simulator $pid still runs after the program ended"
done

# 2. The program crashes: the simulators stop all the same.
rm -f "$work/pids"
bash "$script" "$build" --dir "$demo" --exec bash -c 'echo "$TAVRIN_DEMO_PIDS" >"$0/pids"; kill -SEGV $$' \
    "$work" >"$work/run2.log" 2>&1
[ -s "$work/pids" ] || fail "the crashing program did not start: $(cat "$work/run2.log")"
for pid in $(cat "$work/pids" 2>/dev/null); do
    kill -0 "$pid" 2>/dev/null && fail "simulator $pid still runs after the program crashed"
done

# 3. The script and the program killed outright: nothing is left to stop the
# simulators but the closed pipe, and the lock goes with them.
rm -f "$work/pids"
bash "$script" "$build" --dir "$demo" --exec bash -c 'echo "$TAVRIN_DEMO_PIDS $$" >"$0/pids"; exec sleep 60' \
    "$work" >"$work/run3.log" 2>&1 &
runner=$!
for _ in $(seq 100); do
    [ -s "$work/pids" ] && break
    sleep 0.1
done
read -r -a started <"$work/pids"
kill -9 "$runner" "${started[3]}" 2>/dev/null
{ wait "$runner"; } 2>/dev/null
for pid in "${started[@]:0:3}"; do
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "simulator $pid still runs after the script and the program were killed"
        kill "$pid"
    fi
done
bash "$script" "$build" --dir "$demo" --exec true >"$work/run4.log" 2>&1 ||
    fail "the demo did not start again after a kill: $(cat "$work/run4.log")"

echo "demo run checked in $(($(date +%s) - start)) s, $failures failure(s)"
[ $failures -eq 0 ]
