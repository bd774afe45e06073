#!/usr/bin/env bash
# What playing costs beside a music player, through the sound servers
# players have: PulseAudio, and PipeWire with WirePlumber and pipewire-pulse
# (each started here in a folder and D-Bus session of its own, with a null
# sink at 48 kHz, and ended after).
#
#   bench/cost.sh [SECONDS [ROUNDS]]   (default 20 s windows, 3 rounds)
#   PLINDOR=path/to/plindor bench/cost.sh      (another build of the game)
#   SERVERS="pipewire" bench/cost.sh           (one server only)
#   TUNE=bgs03.mid bench/cost.sh               (the tune; bgs05.mid unless told)
#   SOUNDFONT=/usr/share/sounds/sf2/FluidR3_GM.sf2 bench/cost.sh
#                                              (the soundfont; TimGM6mb unless told)
#
# A copy of the game plays the one tune as every background tune, so that
# the game and the player play the same music (bgs05 lasts 113 s: windows
# of up to 100 s). For each server, rounds of these two, the game first in
# odd rounds and the player first in even ones:
# - the game with its music on and a move a second (Left and Right by
#   turns), processor time and context switches (perf, threads that end
#   counted) of the game and of the server over SECONDS;
# - the game's music off (its music device closed), FluidSynth's own player
#   on the tune with 8192-frame buffers (the game's music buffer; with
#   FluidSynth's default 64-frame periods it costs the server five times as
#   much), the same of the player and of the server (the game's effects'
#   streams, at rest, stay connected meanwhile).
# Each round's figures, and the medians of the ratios of game + server to
# player + server, for processor time and for the server's switches.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
rounds=${2:-3}
[ "$seconds" -le 100 ] || { echo "windows of at most 100 s: the tune is not much longer" >&2; exit 2; }
build=${BUILD:-build}
source bench/common.sh
install_missing pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus xvfb xdotool x11-utils \
    fluidsynth timgm6mb-soundfont linux-perf
configure_build
cmake --build "$build" --target plindor map_time >/dev/null
game=${PLINDOR:-$build/plindor}
tune=${TUNE:-bgs05.mid}
export SDL_SOUNDFONTS=${SOUNDFONT:-/usr/share/sounds/sf2/TimGM6mb.sf2}

start_work
copy_game_with_tune "$tune"
start_xvfb
pids+=("$xvfb")

# Processor time and switches of pids $1 and of the server over the window:
# prints "MS SWITCHES SERVER_MS SERVER_SWITCHES".
usage() {
    perf_usage "$1" "$seconds" >"$work/own" & perf_usage "$server_pids" "$seconds" >"$work/server"; wait $!
    sleep 0.5
    echo "$(cat "$work/own") $(cat "$work/server")"
}
percent() { awk -v m="$1" -v s="$seconds" 'BEGIN {printf "%.2f", m / 10 / s}'; }

for kind in ${SERVERS:-pulseaudio pipewire}; do
    echo "== $kind ($(basename "$SDL_SOUNDFONTS"), $tune, $rounds rounds of $seconds s)"
    start_sound_server "$kind" "$work/$kind"
    start_game
    # The game with its music on and a move a second.
    measure_game() {
        xdotool key alt+b; sleep 0.2; xdotool key n  # Sound on (nothing if it is on)
        (while true; do xdotool key Left || true; sleep 1; xdotool key Right || true; sleep 1; done) &
        mover=$!
        sleep 3
        read -r gms gcs sms scs < <(usage "$pid")
        kill "$mover" 2>/dev/null || true; wait "$mover" 2>/dev/null || true
        xdotool key alt+b; sleep 0.2; xdotool key f  # Sound off
        sleep 6  # the game's music device closes 5 s after its music
    }
    # FluidSynth's player on the same tune, the game's music off.
    measure_player() {
        fluidsynth -ni -q -a pulseaudio -z 8192 -o synth.chorus.active=0 "$SDL_SOUNDFONTS" \
            "$work/copy/BGSound/$tune" >/dev/null 2>"$work/player.err" &
        player=$!
        sleep 3
        kill -0 "$player" 2>/dev/null || { echo "the player did not play:"; cat "$work/player.err"; exit 1; }
        read -r pms pcs qms qcs < <(usage "$player")
        kill -0 "$player" 2>/dev/null || { echo "the player ended within the window"; exit 1; }
        stop_pid "$player"
    }
    ratios=() switch_ratios=()
    for round in $(seq "$rounds"); do
        if [ $((round % 2)) = 1 ]; then measure_game; measure_player; else measure_player; measure_game; fi
        printf 'round %d: game %s %% + server %s %% = %s %%, server %d/s; player %s %% + server %s %% = %s %%, server %d/s\n' \
            "$round" "$(percent "$gms")" "$(percent "$sms")" "$(percent $((gms + sms)))" $((scs / seconds)) \
            "$(percent "$pms")" "$(percent "$qms")" "$(percent $((pms + qms)))" $((qcs / seconds))
        ratios+=("$(awk -v a=$((gms + sms)) -v b=$((pms + qms)) 'BEGIN {printf "%.3f", a / b}')")
        switch_ratios+=("$(awk -v a="$scs" -v b="$qcs" 'BEGIN {printf "%.3f", a / b}')")
    done
    printf 'game + server against player + server: median %s (%s); server switches: median %s (%s)\n' \
        "$(median "${ratios[@]}")" "${ratios[*]}" "$(median "${switch_ratios[@]}")" "${switch_ratios[*]}"
    stop_pid "$pid"
    stop_sound_server
done
