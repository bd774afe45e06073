#!/usr/bin/env bash
# Start-up and idle benchmark of the game under Xvfb.
#
#   bench/startup.sh [RUNS]        (default 7 runs)
#
# For each run: the time from process start to the window being mapped, the
# resident memory two seconds later, and the CPU time used over the ten idle
# seconds that follow (marquee running, no music, no input). Reports the
# median of each. Needs xvfb (installed by `make test`).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
build=${BUILD:-build}
cmake --build "$build" --target plindor map_time >/dev/null

display=:$(( (RANDOM % 400) + 100 ))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

maps=() rss=() cpu=()
for i in $(seq "$runs"); do
    read -r ms pid < <("$build/map_time" "$build/plindor")
    sleep 2
    rss+=("$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")")
    before=$(cpu_ticks "$pid")
    sleep 10
    after=$(cpu_ticks "$pid")
    cpu+=("$(awk -v t=$((after - before)) -v hz="$ticks" 'BEGIN {printf "%.3f", 100 * t / hz / 10}')")
    maps+=("$ms")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    printf 'run %d: mapped %s ms, RSS %s KiB, idle CPU %s %%\n' "$i" "$ms" "${rss[-1]}" "${cpu[-1]}"
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
echo "median over $runs runs: mapped $(median "${maps[@]}") ms, RSS $(median "${rss[@]}") KiB, idle CPU $(median "${cpu[@]}") % of one core"
