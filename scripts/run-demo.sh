#!/usr/bin/env bash
# Starts the configurator in the demo folder with a simulated panel of every
# family, each on a pseudo-terminal of its own: a "Талвир К2" panel, an
# "Ордис Р7" panel and a "Версан С5" console, each holding a demo database,
# a journal and what else the family keeps. The demo settings point the
# COM of every family at its simulator, so every device command works in
# whichever family is chosen. The simulators stop when the configurator
# exits, however it exits; a second start while one runs is refused.
#
# Usage: run-demo.sh [BUILD_DIR] [--family k2|r7|s5] [--dir DIR] [--exec COMMAND [ARGS...]]
#                    [-- CONFIGURATOR ARGS...]
#   BUILD_DIR   where the configurator and the simulator were built (build/release)
#   --family    start the configurator in this family (the "Прибор" setting)
#   --dir       the demo folder (default: demo in the current folder)
#   --exec      run COMMAND in the demo folder instead of the configurator
#               (headless checks); the environment then names the ports in
#               TAVRIN_DEMO_K2, TAVRIN_DEMO_R7 and TAVRIN_DEMO_S5 and the
#               simulators' process ids in TAVRIN_DEMO_PIDS
set -uo pipefail

build=build/release
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
    build=$1
    shift
fi
family=""
demo=""
run_cmd=()
while [ $# -gt 0 ]; do
    case "$1" in
    --family)
        family=${2:-}
        shift 2 || shift
        ;;
    --dir)
        demo=${2:-}
        shift 2 || shift
        ;;
    --exec)
        shift
        run_cmd=("$@")
        set --
        ;;
    --)
        shift
        break
        ;;
    *) break ;;
    esac
done

case "$family" in
"") device="" ;;
r7) device=1 ;;
k2) device=2 ;;
s5) device=3 ;;
*)
    echo "run-demo: unknown family '$family' (k2, r7 or s5)" >&2
    exit 2
    ;;
esac

root=$(pwd)
[[ "$build" == /* ]] || build="$root/$build"
demo=${demo:-$root/demo}
mkdir -p "$demo" || exit 1
demo=$(cd "$demo" && pwd)
sim="$build/tools/panelsim/tavrin-panelsim"
gui="$build/gui/tavrin"
if [ ${#run_cmd[@]} -eq 0 ]; then
    if [ ! -x "$gui" ]; then
        echo "run-demo: $gui is not built" >&2
        exit 1
    fi
    run_cmd=("$gui" "$@")
fi

# One demo at a time in a folder: the lock is held as long as anything this
# script started is alive (the configurator inherits it), and the system
# drops it when they are gone, even after a crash.
exec 9>>"$demo/.run-demo.lock"
if ! flock -n 9; then
    echo "run-demo: the demo is already running in $demo (process" \
        "$(cat "$demo/.run-demo.pid" 2>/dev/null || echo '?')); close its window first" >&2
    exit 3
fi
echo $$ >"$demo/.run-demo.pid"

sim_pids=()
app_pid=""
cleanup() {
    trap - INT TERM HUP
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null
        wait "$app_pid" 2>/dev/null
    fi
    exec 6>&-
    for pid in "${sim_pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${sim_pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -f "${life:-}" "$demo/.run-demo.pid"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The simulators read their stdin from a pipe whose only writers are this
# script and the configurator: when both are gone (a crash, a kill), the
# simulators see the pipe close and end by themselves.
life=$(mktemp -u /tmp/tavrin-demo-life.XXXXXX)
mkfifo "$life" || exit 1
exec 5<>"$life" # opened both ways so that the opening does not wait
exec 6>"$life"

# Starts one simulator; `pty` becomes the path of its pseudo-terminal, or
# empty when it did not start.
start_sim() {
    local name=$1
    shift
    pty=""
    local out="$demo/panelsim-$name.out"
    rm -f "$out"
    "$sim" "$@" <"$life" >"$out" 2>"$demo/panelsim-$name.log" 5<&- 6>&- 9>&- &
    sim_pids+=($!)
    local i
    for ((i = 0; i < 50; ++i)); do
        pty=$(head -n 1 "$out" 2>/dev/null)
        [[ "$pty" == /* ]] && return
        kill -0 "${sim_pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    pty=""
}

ports=()
k2="" r7="" s5=""
if [ -x "$sim" ]; then
    # "Талвир К2": a few dozen devices in named loops, keys, a journal,
    # active events and the detectors' dustiness.
    start_sim k2 --family k2 --demo --journal 150 --events 12
    k2=$pty
    # "Ордис Р7": named objects with their devices and keys, a journal that
    # names them, its clock and version.
    start_sim r7 --family r7 --demo
    r7=$pty
    # "Версан С5": three LCPs, console keys, an event file, two archives,
    # dustiness and an SD card; the files it stores there land in sd/.
    mkdir -p "$demo/sd"
    start_sim s5 --family s5 --demo --sd-dir "$demo/sd"
    s5=$pty
    # The console's database folder as it stands, with its message texts
    # (which the console does not send): made once, the user's to edit.
    if [ ! -d "$demo/s5-demo" ]; then
        "$sim" --family s5 --demo --offline --dump "$demo/s5-demo" </dev/null >/dev/null 2>&1 ||
            rm -rf "$demo/s5-demo"
    fi
else
    echo "run-demo: $sim is not built; the configurator starts without simulated panels" >&2
fi
exec 5<&-
rm -f "$life"

for entry in "Талвир К2|Талвир_К2|$k2" "Ордис Р7|Ордис_Р7|$r7" "Версан С5|Версан_С5|$s5"; do
    IFS='|' read -r title section pty <<<"$entry"
    if [ -n "$pty" ]; then
        echo "panel simulator ($title) on $pty"
        ports+=("$section|COM|$pty")
    elif [ -x "$sim" ]; then
        echo "run-demo: the $title simulator did not start (see $demo/panelsim-*.log)" >&2
    fi
done
[ -n "$device" ] && ports+=("Общее|Прибор|$device")

# Sets keys of the demo's settings file in place, in the encoding the file
# has (Windows-1251, or UTF-8 or UTF-16LE with their marks; a new file is
# Windows-1251 with CRLF lines, as the program writes it). Arguments are
# "section|key|value".
set_settings() {
    local ini="$demo/Tavrin.ini" enc=CP1251 skip=0 mark=""
    if [ -f "$ini" ]; then
        case "$(head -c 3 "$ini" | od -An -tx1 | tr -d ' \n')" in
        efbbbf*) enc=UTF-8 skip=3 mark='\xef\xbb\xbf' ;;
        fffe*) enc=UTF-16LE skip=2 mark='\xff\xfe' ;;
        esac
    fi
    local current=""
    if [ -f "$ini" ]; then
        current=$(tail -c +$((skip + 1)) "$ini" | iconv -f "$enc" -t UTF-8 | tr -d '\r') || return 1
    fi
    local sets
    sets=$(printf '%s\n' "$@")
    {
        printf "$mark"
        printf '%s\n' "$current" | awk -v sets="$sets" '
            function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
            function flush(   i) {
                for (i = 1; i <= n; ++i)
                    if (!done[i] && sec[i] == cur) { print key[i] "=" val[i]; done[i] = 1 }
            }
            BEGIN {
                n = split(sets, lines, "\n")
                for (i = 1; i <= n; ++i) {
                    split(lines[i], f, "|"); sec[i] = f[1]; key[i] = f[2]; val[i] = f[3]
                }
                cur = ""
            }
            /^[ \t]*\[/ {
                flush()
                cur = trim($0); sub(/^\[/, "", cur); sub(/\].*$/, "", cur); cur = trim(cur)
                seen[cur] = 1
                print; next
            }
            {
                eq = index($0, "=")
                if (eq > 0) {
                    k = toupper(trim(substr($0, 1, eq - 1)))
                    for (i = 1; i <= n; ++i)
                        if (!done[i] && sec[i] == cur && toupper(key[i]) == k) {
                            print key[i] "=" val[i]; done[i] = 1; next
                        }
                }
                if (NR > 1 || $0 != "") print
            }
            END {
                flush()
                for (i = 1; i <= n; ++i) {
                    if (done[i]) continue
                    if (!printed[sec[i]]) { print "[" sec[i] "]"; printed[sec[i]] = 1 }
                    print key[i] "=" val[i]; done[i] = 1
                }
            }' | sed 's/$/\r/' | iconv -f UTF-8 -t "$enc"
    } >"$ini.tmp" && mv "$ini.tmp" "$ini"
}
if [ ${#ports[@]} -gt 0 ]; then
    set_settings "${ports[@]}" || echo "run-demo: could not write $demo/Tavrin.ini" >&2
fi

cd "$demo" || exit 1
export TAVRIN_DEMO_K2=$k2 TAVRIN_DEMO_R7=$r7 TAVRIN_DEMO_S5=$s5 TAVRIN_DEMO_PIDS="${sim_pids[*]}"
# In the background, so that a signal to this script is seen at once.
"${run_cmd[@]}" &
app_pid=$!
wait "$app_pid"
status=$?
# A signal may end the wait before the program ends: wait for it once more.
while kill -0 "$app_pid" 2>/dev/null; do
    wait "$app_pid"
    status=$?
done
app_pid=""
exit "$status"
