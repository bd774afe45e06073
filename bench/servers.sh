#!/usr/bin/env bash
# The game's sound through the sound servers players have: PulseAudio, and
# PipeWire with WirePlumber and pipewire-pulse (each started here in a
# folder and D-Bus session of its own, with a null sink at 48 kHz, and
# ended after):
#
#   bench/servers.sh [SECONDS]      (default 60: each spell of listening)
#   PLINDOR=path/to/plindor bench/servers.sh   (another build of the game)
#   SERVERS="pipewire" bench/servers.sh        (one server only)
#   TUNE=bgs05.mid bench/servers.sh            (every background tune that one)
#   SOUNDFONT=/usr/share/sounds/sf2/FluidR3_GM.sf2 bench/servers.sh
#                                              (the soundfont; TimGM6mb unless told)
#   QUANTUM=256 bench/servers.sh               (PipeWire held at that period)
#
# PipeWire's monitor is recorded by bench/monitor_record, which asks for a
# period of 250 ms, longer than any the game asks for, and is passive, so
# that the graph runs at the period it has for the player alone (printed) and
# stops when the game plays nothing; it keeps the moment each cycle played,
# so that a press is placed in the recording to the sample whatever the
# period. PulseAudio's is recorded by parec asking for 20 ms (2 ms for the
# clicks), a press placed by the recording's size: there the monitor is fed
# as the sink mixes ahead, and a cached sound that the sink mixes in over
# what it had mixed already (heard at once through a speaker) shows on the
# monitor only after what the recorder had been handed (with 250 ms pieces,
# clicks measured 20-57 ms). The sink's period matters little there: the
# sound is mixed in at once whatever it is.
#
# For each server, with SDL's default driver there:
# 1. the music's breaks off the sink's monitor (bench/gaps.cpp: spells of
#    digital silence inside music, and jumps, those at a click's start
#    apart), over SECONDS of music alone,
#    of a move a second, and of a move a second with every core kept busy
#    (spinning at nice 10), then with every core building software (g++ in
#    a loop on each, as `make -j` does: the load that found PipeWire's graph
#    at 256 frames breaking up);
# 2. press to click, off the monitor, with the music on (a copy of the game
#    whose every tune is a tune of rest, so that nothing but the click is
#    heard over music that plays) and with the music off: every press is
#    counted, and those that made no click within 250 ms are reported; then
#    presses after 7 s of quiet, and presses with every core kept busy, then
#    building;
# 3. the first tune's first sound after the window's mapping.
# What playing costs beside a music player: bench/cost.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${BUILD:-build}
source bench/common.sh
source bench/listening.sh
tuned=$game
write_rest_tune "$work/rest.mid"
copy_game_with_tune "$work/rest.mid" resting
resting=$game

for kind in ${SERVERS:-pulseaudio pipewire}; do
    echo "== $kind ($tuned, SDL driver ${SDL_AUDIODRIVER:-default}, $(basename "$SDL_SOUNDFONTS"))"
    start_sound_server "$kind" "$work/$kind"
    if [ "$kind" = pipewire ] && [ -n "${QUANTUM:-}" ]; then
        pw-metadata -n settings 0 clock.force-quantum "$QUANTUM" >/dev/null
        echo "(PipeWire held at $QUANTUM frames a period)"
    fi
    # 3. The first tune: the listening begins as the game starts.
    game=$tuned
    listen
    start=$(position)
    start_game
    sleep 3
    first=$(onset_after "$start" 300)
    printf 'first tune heard %s ms after the window was mapped (mapped %s ms after start)\n' \
        "$(awk -v f="${first:-nan}" -v m="$mapped" 'BEGIN {printf "%.0f", f - m}')" "$mapped"
    unlisten

    # 1. Breaks in the music.
    listen; sleep "$seconds"; unlisten; printf 'music alone:                 %s\n' "$(gaps_of)"
    [ "$kind" != pipewire ] || printf 'the graph ran at %s frames a period with the music\n' "$(graph_period)"
    listen; moves; sleep "$seconds"; unlisten; printf 'a move a second:             %s\n' "$(gaps_of)"
    busy; listen; sleep "$seconds"; unlisten; printf 'a move a second, CPU busy:   %s\n' "$(gaps_of)"
    unbusy
    busy building; listen; sleep "$seconds"; unlisten; printf 'a move a second, building:   %s\n' "$(gaps_of)"
    unbusy
    kill "$mover"; wait "$mover" 2>/dev/null || true
    stop_pid "$pid"

    # 2. Press to click: cells across the board (the ones beside the gap
    #    move and click), with the game's music playing rest, then with
    #    Sound off.
    game=$resting
    start_game
    sleep 3
    press() {  # key $1 (113 Left, 114 Right); prints its delay, or "none"
        local at d
        at=$("$build/press_at" "$monitor" "$window" key "$1")
        sleep 0.7  # the click, had it come within 250 ms, is in the recording
        d=$(onset_after "$at" 300 | awk '$1 < 250')
        echo "${d:-none}"
    }
    # Left and Right by turns: once one has moved a tile, every key moves one.
    listen 2
    first=113
    [ "$(press 113)" = none ] && first=114 && press 114 >/dev/null
    other=$((227 - first))
    unlisten
    n=0
    clicks() {  # $1: what the music does
        local delays=() silent=0 idle=() bdelays=() d
        listen 2
        # Quiet first: a click is timed by the first loud sample after the press.
        sleep 0.5
        [ -z "$(onset_after 0 300)" ] || echo "(sound was heard before the presses: the clicks below are not to be trusted)"
        for _ in $(seq 40); do
            n=$((n + 1)); d=$(press $((n % 2 ? other : first)))
            if [ "$d" = none ]; then silent=$((silent + 1)); else delays+=("$d"); fi
        done
        printf 'press to click, %s: 40 presses that move a tile, %d clicks, median %s ms (%s to %s); without a click: %d\n' \
            "$1" "${#delays[@]}" "$(median "${delays[@]}")" \
            "$(printf '%s\n' "${delays[@]}" | sort -g | head -1)" "$(printf '%s\n' "${delays[@]}" | sort -g | tail -1)" "$silent"
        for _ in 1 2 3 4 5; do sleep 7; n=$((n + 1)); idle+=("$(press $((n % 2 ? other : first)))"); done
        printf '  after 7 s of quiet: %s ms\n' "${idle[*]}"
        for load in busy building; do
            bdelays=()
            busy "$load"
            for _ in $(seq 20); do n=$((n + 1)); bdelays+=("$(press $((n % 2 ? other : first)))"); done
            unbusy
            printf '  every core %s: %s ms\n' "$load" "${bdelays[*]}"
        done
        [ "$kind" != pipewire ] || printf '  the graph ran at %s frames a period\n' "$(graph_period)"
        unlisten
    }
    clicks "music on"
    xdotool key alt+b; sleep 0.2; xdotool key f; sleep 1
    clicks "music off"
    stop_pid "$pid"

    stop_sound_server
done
