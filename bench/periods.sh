#!/usr/bin/env bash
# Which period the game should ask of PipeWire's graph: the shorter it is,
# the sooner a click follows its press (a click waits for the next cycle);
# the longer, the later a real-time thread may wake up before the music
# loses a cycle. Breaks are counted where they come first, with every core
# building software (g++ in a loop on each):
#
#   bench/periods.sh [SECONDS]            (default 60: each spell of listening)
#   PERIODS="256 512 1024 2048" bench/periods.sh   (frames at 48 kHz; these unless told)
#   ROUNDS=3 bench/periods.sh             (rounds; 3 unless told)
#   TUNE=bgs05.mid, SOUNDFONT=..., PLINDOR=... as for bench/servers.sh
#
# PipeWire (with WirePlumber and pipewire-pulse, in a D-Bus session of its
# own, with a null sink at 48 kHz) is started once. In each round every
# period is played in turn: the game started with PIPEWIRE_LATENCY set to it
# (as a player sets it), SECONDS of its music alone, then SECONDS of a move a
# second, all with every core building; the breaks are read off the sink's
# monitor by bench/gaps.cpp. Then the totals for each period.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${BUILD:-build}
periods=${PERIODS:-256 512 1024 2048}
rounds=${ROUNDS:-3}
source bench/common.sh
source bench/listening.sh
kind=pipewire

echo "== PipeWire ($game, SDL driver ${SDL_AUDIODRIVER:-default}, $(basename "$SDL_SOUNDFONTS")), every core building"
start_sound_server pipewire "$work/pipewire"
# Totals for each period, "breaks ms-lost jumps seconds-of-music", of the
# music alone and with moves.
declare -A alone moved
for p in $periods; do alone[$p]="0 0 0 0" moved[$p]="0 0 0 0"; done
# Adds bench/gaps.cpp's line $2 ("gaps N lost MS jumps N ... music S") to total $1.
add() {
    awk -v t="$1" -v g="$2" 'BEGIN {split(t, a, " "); split(g, b, " ");
        print a[1] + b[2], a[2] + b[4], a[3] + b[6], a[4] + b[12]}'
}
# A total in words.
words() { awk -v t="$1" 'BEGIN {split(t, a, " "); printf "%d breaks (%.1f ms lost), %d jumps in %.0f s of music", a[1], a[2], a[3], a[4]}'; }
for round in $(seq "$rounds"); do
    for p in $periods; do
        PIPEWIRE_LATENCY=$p/48000 start_game
        sleep 3
        busy building
        listen; sleep "$seconds"; unlisten; heard_alone=$(gaps_of); period=$(graph_period)
        listen; moves; sleep "$seconds"; unlisten; heard_moved=$(gaps_of)
        kill "$mover"; wait "$mover" 2>/dev/null || true
        unbusy
        stop_pid "$pid"
        printf 'round %d, %4d frames (graph at %s): music alone:    %s\n' "$round" "$p" "$period" "$heard_alone"
        printf '                                    a move a second: %s\n' "$heard_moved"
        [ "$period" = "$p" ] || echo "  (the graph ran at $period frames, not the $p asked: these breaks are its)"
        alone[$p]=$(add "${alone[$p]}" "$heard_alone")
        moved[$p]=$(add "${moved[$p]}" "$heard_moved")
    done
done
stop_sound_server

echo "-- totals over $rounds rounds of $seconds s each, every core building"
for p in $periods; do
    printf '%4d frames (%4.1f ms): music alone %s\n                        a move a second %s\n' \
        "$p" "$(awk -v p="$p" 'BEGIN {print p / 48}')" "$(words "${alone[$p]}")" "$(words "${moved[$p]}")"
done
