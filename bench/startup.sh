#!/usr/bin/env bash
# Start-up and idle benchmark of the game under Xvfb.
#
#   bench/startup.sh [RUNS]        (default 7 runs)
#
# Two configurations, runs interleaved: "music on" is the game as built,
# playing its first background tune from startup; "music off" is a copy of
# the executable with an empty BGSound folder, so that no tune can play (the
# marquee still runs). For each run: the time from process start to the
# window being mapped, the resident memory two seconds later (soundfont
# loaded when music is on), and the CPU used over the ten idle seconds that
# follow. Reports the median of each. Needs xvfb (installed by `make test`).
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

silent=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$silent"' EXIT
cp "$build/plindor" "$silent/"
mkdir -p "$silent/BGSound" "$silent/Puzzles"

declare -A maps rss cpu
for i in $(seq "$runs"); do
    for config in on off; do
        exe=$build/plindor
        [ "$config" = off ] && exe=$silent/plindor
        read -r ms pid < <("$build/map_time" "$exe")
        sleep 2
        kib=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
        before=$(cpu_ticks "$pid")
        sleep 10
        after=$(cpu_ticks "$pid")
        load=$(awk -v t=$((after - before)) -v hz="$ticks" 'BEGIN {printf "%.2f", 100 * t / hz / 10}')
        kill "$pid"
        while [ -e "/proc/$pid" ]; do sleep 0.05; done  # gone, and its claim with it
        maps[$config]+="$ms "; rss[$config]+="$kib "; cpu[$config]+="$load "
        printf 'run %d, music %-3s: mapped %6s ms, RSS %6s KiB, CPU %5s %%\n' "$i" "$config" "$ms" "$kib" "$load"
    done
done

median() { printf '%s\n' $1 | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
for config in on off; do
    echo "music $config, median of $runs: mapped $(median "${maps[$config]}") ms, RSS $(median "${rss[$config]}") KiB, CPU $(median "${cpu[$config]}") % of one core"
done
