#!/usr/bin/env bash
# The game beside the fifteen puzzle that Debian ships (sgt-fifteen, from
# sgt-puzzles), under Xvfb, with runs interleaved:
#
#   bench/compare.sh [RUNS]        (default 5)
#
# Three programs: "music off" (a copy of the game with an empty BGSound
# folder; the marquee runs), "music on" (the game as built, playing its first
# tune) and "peer" (sgt-fifteen). For each run: the time from process start to
# the window being mapped, resident and private memory two seconds later, and
# the CPU used over the ten idle seconds that follow. Then, inside the game's
# own process (bench/latency.cpp): press to repaint, and press to the click's
# samples reaching the audio device's buffer. Prints medians and ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD:-build}

source bench/common.sh

peer=/usr/games/sgt-fifteen
install_missing sgt-puzzles
cmake --build "$build" --target plindor map_time latency >/dev/null

start_xvfb
silent=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$silent"' EXIT
cp "$build/plindor" "$silent/"
mkdir -p "$silent/BGSound" "$silent/Puzzles"

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
declare -A maps rss private cpu
names=(off on peer)
for i in $(seq "$runs"); do
    for name in "${names[@]}"; do
        case $name in
            off) exe=$silent/plindor ;;
            on) exe=$build/plindor ;;
            peer) exe=$peer ;;
        esac
        read -r ms pid < <("$build/map_time" "$exe")
        sleep 2
        kib=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
        own=$(awk '/^Private_(Clean|Dirty)/ {s += $2} END {print s}' "/proc/$pid/smaps_rollup")
        before=$(cpu_ticks "$pid")
        sleep 10
        after=$(cpu_ticks "$pid")
        load=$(awk -v t=$((after - before)) -v hz="$ticks" 'BEGIN {printf "%.2f", 100 * t / hz / 10}')
        stop_pid "$pid"
        maps[$name]+="$ms "; rss[$name]+="$kib "; private[$name]+="$own "; cpu[$name]+="$load "
        printf 'run %d, %-4s: mapped %6s ms, RSS %6s KiB, private %6s KiB, CPU %5s %%\n' \
            "$i" "$name" "$ms" "$kib" "$own" "$load"
    done
done

echo
printf '%-9s %10s %10s %12s %9s\n' "median" "mapped ms" "RSS KiB" "private KiB" "CPU %"
for name in "${names[@]}"; do
    printf '%-9s %10s %10s %12s %9s\n' "$name" "$(median ${maps[$name]})" "$(median ${rss[$name]})" \
        "$(median ${private[$name]})" "$(median ${cpu[$name]})"
done
for name in off on; do
    awk -v a="$(median ${maps[$name]})" -v b="$(median ${maps[peer]})" -v n="$name" \
        'BEGIN {printf "music %s: mapped in %.2f of the peer'"'"'s time\n", n, a / b}'
done
echo
"$build/latency"
