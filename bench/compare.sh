#!/usr/bin/env bash
# What a player gets from the game, beside the least a Qt window can do and
# the two fifteen puzzles Debian ships (sgt-fifteen from sgt-puzzles, and
# gnome-taquin), all under an Xvfb of their own, in a D-Bus session of their
# own, with a PulseAudio server (a null sink) that the script starts:
#
#   bench/compare.sh [ROUNDS]        (default 7)
#   BEFORE=other/build/plindor bench/compare.sh   adds another build of the game
#   CPU_SECONDS=N                    how long each CPU reading lasts (default 20)
#   SECTIONS="1 3"                   only the parts named (default all four)
#
# 1. Start-up: from exec to the window drawn and settled, its pixels read
#    back from the X server (bench/map_time.cpp --settled), for the game, the
#    game without its music folder ("silent"), the game with no sound
#    libraries to load ("mute": what its sound costs), the bare Qt window with a
#    menu bar and a 200 × 200 picture ("floor", bench/qt_floor.cpp) and the
#    peers; every program once a round, the order turning each round; the
#    medians, and the medians of each program's ratio to the floor within a
#    round.
# 2. Resident memory (RSS and PSS) three seconds after the start, under X11
#    and under Wayland (weston's headless backend), interleaved.
# 3. Idle CPU and wake-ups over CPU_SECONDS, read with perf stat: task-clock
#    in nanoseconds and context switches (each sleep of a thread is one; a
#    preemption counts too), of every thread, those that started or exited
#    meanwhile included; the sound server's beside each program's.
# 4. Press to repaint: mouse presses through XTEST on a cell beside the gap,
#    to the cell's pixels changed on the X server (bench/repaint.cpp), also
#    after idle spells long enough for the audio devices to have closed.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
seconds=${CPU_SECONDS:-20}
build=${BUILD:-build}
source bench/common.sh

install_missing sgt-puzzles gnome-taquin pulseaudio pulseaudio-utils weston xvfb xdotool dbus libxcb-xtest0-dev
# A desktop session has a bus: without one, GTK and Qt look for it and wait.
if [ -z "${PLINDOR_BENCH_SESSION:-}" ]; then
    exec env PLINDOR_BENCH_SESSION=1 dbus-run-session -- "$PWD/bench/compare.sh" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi
configure_build
cmake --build "$build" --target plindor map_time qt_floor repaint >/dev/null

start_work
load() { cut -d' ' -f1-3 /proc/loadavg; }
wants() { [[ " ${SECTIONS:-1 2 3 4} " == *" $1 "* ]]; }
echo "machine: $(nproc) processors, load average $(load) at the start"

# The same home for every program, so that none finds settings of a run
# before it.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache NO_AT_BRIDGE=1
mkdir -p "$HOME"

# A PulseAudio server with a null sink, as a player's desktop has one.
pulse=$work/pulse
start_sound_server pulseaudio "$pulse"
server=$server_leader
pids+=("$server")

start_xvfb
pids+=("$xvfb")

# The game without its music folder: what start-up costs without the music.
silent=$work/silent
mkdir -p "$silent/Puzzles"
cp "$build/plindor" "$silent/"
# And without any sound library to load ("mute"): where the libraries it
# loads with dlopen are not there, the game plays without sound.
mute=$work/mute
mkdir -p "$mute"
for lib in libSDL2-2.0.so.0 libSDL2_mixer-2.0.so.0 libfluidsynth.so.3; do : >"$mute/$lib"; done
floor_picture="resources/Puzzles/Rose Window.bmp"
names=(game silent mute floor sgt-fifteen gnome-taquin)
[ -n "${BEFORE:-}" ] && names+=(before)

# The command of program $1.
command_of() {
    case $1 in
        game | mute) printf '%s\n' "$build/plindor" ;;
        silent) printf '%s\n' "$silent/plindor" ;;
        before) printf '%s\n' "$BEFORE" ;;
        floor) printf '%s\n' "$build/qt_floor" "$floor_picture" ;;
        sgt-fifteen) printf '%s\n' /usr/games/sgt-fifteen ;;
        gnome-taquin) printf '%s\n' /usr/games/gnome-taquin ;;
    esac
}
# Starts program $1 on X11 and waits until its window is drawn and settled:
# sets $settled (ms from exec), $mapped (ms to the map) and $pid.
start_settled() {
    local args changes
    mapfile -t args < <(command_of "$1")
    local libraries=${LD_LIBRARY_PATH:-}
    [ "$1" = mute ] && libraries=$mute
    read -r settled pid mapped changes < <(LD_LIBRARY_PATH=$libraries "$build/map_time" --settled "${args[@]}" \
        2>>"$work/stderr.$1")
}

if wants 1; then
    echo
    echo "== 1. Start-up: exec to the window drawn and settled (ms), $rounds rounds"
    declare -A times ratios maps
    for r in $(seq "$rounds"); do
        # Each round in another order, so that no program always follows the same one.
        order=("${names[@]:$(( (r - 1) % ${#names[@]} ))}" "${names[@]:0:$(( (r - 1) % ${#names[@]} ))}")
        declare -A round=()
        for name in "${order[@]}"; do
            start_settled "$name"
            stop_pid "$pid"
            round[$name]=$settled
            times[$name]+="$settled "
            maps[$name]+="$mapped "
        done
        line="round $r:"
        for name in "${names[@]}"; do
            ratio=$(awk -v a="${round[$name]}" -v b="${round[floor]}" 'BEGIN {printf "%.3f", a / b}')
            ratios[$name]+="$ratio "
            line+=$(printf ' %s %s (%s)' "$name" "${round[$name]}" "$ratio")
        done
        echo "$line"
    done
    printf '%-13s %12s %12s %16s\n' median "settled ms" "mapped ms" "÷ floor (round)"
    for name in "${names[@]}"; do
        printf '%-13s %12s %12s %16s\n' "$name" "$(median ${times[$name]})" "$(median ${maps[$name]})" \
            "$(median ${ratios[$name]})"
    done
    echo "load average $(load)"
fi

if wants 2; then
    echo
    echo "== 2. Resident memory three seconds after the start (MiB)"
    wayland=$work/wayland
    mkdir -p "$wayland"
    chmod 700 "$wayland"
    XDG_RUNTIME_DIR=$wayland weston --backend=headless-backend.so --use-pixman --socket=wayland-bench \
        --width=1280 --height=1024 --idle-time=0 >"$wayland/log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -S "$wayland/wayland-bench" ] && break; sleep 0.1; done
    mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
    # RSS and PSS of process $1, in KiB.
    memory_of() {
        awk '/^VmRSS/ {print $2}' "/proc/$1/status"
        awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup"
    }
    declare -A rss pss
    for r in $(seq 3); do
        for name in game floor; do
            for platform in x11 wayland; do
                if [ "$platform" = x11 ]; then
                    start_settled "$name"
                else
                    mapfile -t args < <(command_of "$name")
                    env -u DISPLAY XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR="$wayland" WAYLAND_DISPLAY=wayland-bench \
                        "${args[@]}" 2>>"$work/stderr.$name.wayland" &
                    pid=$!
                fi
                sleep 3
                mapfile -t kib < <(memory_of "$pid")
                stop_pid "$pid"
                rss[$name.$platform]+="${kib[0]} "
                pss[$name.$platform]+="${kib[1]} "
            done
        done
    done
    printf '%-8s %-8s %9s %9s\n' "" "" RSS PSS
    for name in game floor; do
        for platform in x11 wayland; do
            printf '%-8s %-8s %9s %9s\n' "$name" "$platform" "$(mib "$(median ${rss[$name.$platform]})")" \
                "$(mib "$(median ${pss[$name.$platform]})")"
        done
        awk -v w="$(median ${rss[$name.wayland]})" -v x="$(median ${rss[$name.x11]})" -v n="$name" \
            'BEGIN {printf "%s: RSS under Wayland %.2f × X11\n", n, w / x}'
    done
    for name in game floor; do
        printf '%s on Wayland wrote %d lines on stderr' "$name" "$(wc -l <"$work/stderr.$name.wayland")"
        [ -s "$work/stderr.$name.wayland" ] && printf ', the first: %s' "$(head -1 "$work/stderr.$name.wayland")"
        echo
    done
    echo "load average $(load)"
fi

if wants 3; then
    echo
    echo "== 3. Idle CPU and wake-ups over $seconds s (perf stat: every thread, those that exited included)"
    # Prints "<% of a core> <context switches a second>" for process $1 over $seconds.
    if perf stat -e task-clock true >/dev/null 2>&1; then
        cpu_and_wakeups() {
            perf stat -x, -e task-clock,context-switches -p "$1" -- sleep "$seconds" 2>&1 >/dev/null |
                awk -F, -v s="$seconds" '$3 == "task-clock" {ms = $1} $3 == "context-switches" {cs = $1}
                    END {printf "%.3f %.1f\n", 100 * ms / 1000 / s, cs / s}'
        }
    else
        # Without perf: the on-CPU nanoseconds and the voluntary switches of the
        # threads there at the end (threads that exited meanwhile are missed).
        threads_of() {
            cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d ", s}'
            cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s}'
        }
        cpu_and_wakeups() {
            local a b
            read -r -a a < <(threads_of "$1"); sleep "$seconds"; read -r -a b < <(threads_of "$1")
            awk -v n=$((b[0] - a[0])) -v w=$((b[1] - a[1])) -v s="$seconds" 'BEGIN {printf "%.3f %.1f\n", 100 * n / 1e9 / s, w / s}'
        }
        echo "(perf stat does not work here: threads' schedstat, live threads only)"
    fi
    declare -A cpu wake servercpu
    cpu_names=(game silent floor sgt-fifteen gnome-taquin)
    for r in $(seq 2); do
        for name in "${cpu_names[@]}"; do
            start_settled "$name"
            sleep 3
            cpu_and_wakeups "$server" >"$work/server" &
            reader=$!
            read -r c w < <(cpu_and_wakeups "$pid")
            wait "$reader"
            read -r sc sw <"$work/server"
            stop_pid "$pid"
            cpu[$name]+="$c "; wake[$name]+="$w "; servercpu[$name]+="$sc/$sw "
            printf 'round %d, %-12s CPU %7s %%, %7s wake-ups/s; sound server meanwhile %7s %%, %7s/s\n' \
                "$r" "$name" "$c" "$w" "$sc" "$sw"
        done
    done
    printf '%-13s %9s %12s\n' median "CPU %" "wake-ups/s"
    for name in "${cpu_names[@]}"; do
        printf '%-13s %9s %12s\n' "$name" "$(median ${cpu[$name]})" "$(median ${wake[$name]})"
    done
    echo "load average $(load)"
fi

if wants 4; then
    echo
    echo "== 4. Press to repaint (XTEST press to changed pixels on the X server)"
    start_settled game
    window=$(xdotool search --pid "$pid" --onlyvisible | head -1)
    "$build/repaint" "$window" resources/pictures/blank.png 40 3 7 | grep -v '^press'
    stop_pid "$pid"
    echo "load average $(load) at the end"
fi
