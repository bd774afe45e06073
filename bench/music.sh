#!/usr/bin/env bash
# The music and the effects as a player hears them, with each General MIDI
# soundfont Debian has (TimGM6mb, FluidR3_GM):
#
#   bench/music.sh [SECONDS]        (default 20: how long each CPU reading lasts)
#
# 1. Levels: every tune and effect played through the game's own sound path
#    (bench/capture.cpp) into SDL's disk driver; each tune's median and
#    loudest one-second RMS and its peak, each effect's loudest 50 ms, in dBFS.
# 2. The game under Xvfb on SDL's dummy driver, its first tune playing: CPU
#    and peak resident memory, beside FluidSynth's command-line player on the
#    same tune and soundfont (its file driver, which keeps time as a device
#    does), and that player's synthesis alone (the tune rendered at full
#    speed).
# 3. The same through a PulseAudio server that this script starts (a null
#    sink) and stops: CPU of game and server together and their wake-ups a
#    second, also with a move a second, beside the command-line player
#    through the same server; the time from the window's mapping to the
#    first tune's first sound, and from a press to its click, both read off
#    the sink's monitor (also for a press after the devices have closed for
#    being idle).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=${BUILD:-build}
source bench/common.sh
install_missing fluidsynth fluid-soundfont-gm timgm6mb-soundfont pulseaudio pulseaudio-utils xvfb xdotool \
    inotify-tools libxcb-xtest0-dev
configure_build
cmake --build "$build" --target plindor capture levels map_time press_at >/dev/null

start_work
soundfonts=()
for sf in TimGM6mb FluidR3_GM; do [ -f "/usr/share/sounds/sf2/$sf.sf2" ] && soundfonts+=("$sf"); done
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s + 0}'; }
percent() { awk -v t="$1" -v hz="$ticks" -v s="$seconds" 'BEGIN {printf "%.1f", 100 * t / hz / s}'; }
hwm_mib() { awk '/^VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
# The game picks its first tune at random: the command-line player plays the
# one the game was last seen opening.
inotifywait -m -q -e open --format %f "$build/BGSound" >"$work/opened" &
pids+=($!)
sleep 0.5
last_tune() { echo "$build/BGSound/$(tail -1 "$work/opened")"; }

echo "== 1. Levels (dBFS; SDL disk driver, the game's sound path)"
for sf in "${soundfonts[@]}"; do
    mkdir -p "$work/$sf"
    SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_SOUNDFONTS=/usr/share/sounds/sf2/$sf.sf2 \
        "$build/capture" "$work/$sf" resources/BGSound/*.mid >/dev/null 2>&1
    printf '%-6s %-10s %8s %11s %7s\n' tune soundfont median loudest-1s peak
    for f in "$work/$sf"/*.raw.music; do
        read -r median loudest peak < <("$build/levels" "$f" | awk '{print $4, $7, $11}')
        printf '%-6s %-10s %8s %11s %7s\n' "$(basename "$f" .raw.music)" "$sf" "$median" "$loudest" "$peak"
    done
done
SDL_AUDIODRIVER=disk "$build/capture" "$work" resources/sounds/*.wav >/dev/null 2>&1
for f in "$work"/6?.raw; do
    printf 'effect %s: loudest 50 ms %s dBFS, peak %s dBFS\n' "$(basename "$f" .raw)" \
        $("$build/levels" "$f" | awk '{print $9, $11}')
done

start_xvfb
pids+=("$xvfb")

# Runs "$@" in the background for a few seconds, then prints its CPU (and
# the server's, when one is given as $server) over $seconds seconds, its
# wake-ups a second and its peak memory; the program is left running in $pid.
measure() {
    sleep 5
    local g0 s0=0 w0 sw0=0
    g0=$(cpu_ticks "$pid"); w0=$(wakeups "$pid")
    [ -n "${server:-}" ] && { s0=$(cpu_ticks "$server"); sw0=$(wakeups "$server"); }
    sleep "$seconds"
    local g1 s1=0 w1 sw1=0
    g1=$(cpu_ticks "$pid"); w1=$(wakeups "$pid")
    [ -n "${server:-}" ] && { s1=$(cpu_ticks "$server"); sw1=$(wakeups "$server"); }
    printf 'CPU %5s %%' "$(percent $((g1 - g0)))"
    [ -n "${server:-}" ] && printf ', server %5s %%, together %5s %%' "$(percent $((s1 - s0)))" "$(percent $((g1 - g0 + s1 - s0)))"
    printf ', wake-ups %4d/s' $(((w1 - w0) / seconds))
    [ -n "${server:-}" ] && printf ' (server %4d/s)' $(((sw1 - sw0) / seconds))
    printf ', peak memory %6s MiB\n' "$(hwm_mib "$pid")"
}
stop() { stop_pid "$pid"; }

echo
echo "== 2. SDL's dummy driver, the first tune playing"
for sf in "${soundfonts[@]}"; do
    export SDL_SOUNDFONTS=/usr/share/sounds/sf2/$sf.sf2
    SDL_AUDIODRIVER=dummy "$build/plindor" 2>/dev/null &
    pid=$!
    printf 'game %-10s ' "$sf"; server='' measure; stop
    tune=$(last_tune)
    fluidsynth -ni -q -a file -o audio.file.name=/dev/null -o audio.file.type=raw -o synth.chorus.active=0 \
        "$SDL_SOUNDFONTS" "$tune" >/dev/null 2>&1 &
    pid=$!
    printf 'cli  %-10s ' "$sf"; server='' measure; stop
    # Its synthesis alone: the same tune rendered as fast as it goes.
    /usr/bin/time -f '%U %S' -o "$work/time" fluidsynth -ni -q -F "$work/fast.raw" -T raw -o synth.chorus.active=0 \
        "$SDL_SOUNDFONTS" "$tune" >/dev/null 2>&1
    printf 'cli  %-10s rendered at full speed: %s %% of a core per second of music (%s)\n' "$sf" \
        "$(awk -v b="$(stat -c %s "$work/fast.raw")" '{printf "%.2f", 100 * ($1 + $2) / (b / 176400)}' "$work/time")" \
        "$(basename "$tune")"
done

echo
echo "== 3. Through PulseAudio (null sink)"
pulse=$work/pulse
start_sound_server pulseaudio "$pulse"
server=$server_leader
pids+=("$server")
# What the sink plays, as 16-bit stereo at 48 kHz; its size says where "now"
# is. Read with a small latency, it keeps the server busy, so it runs only
# while times are read, never while CPU is.
monitor=$pulse/monitor.raw
listen() {
    : >"$monitor"
    parec -d bench.monitor --raw --format=s16le --rate=48000 --channels=2 --latency-msec=2 >"$monitor" &
    listener=$!
    pids+=("$listener")
    await_recording "$listener" "$monitor"
}
unlisten() { kill "$listener"; wait "$listener" 2>/dev/null || true; }
position() { stat -c %s "$monitor"; }
for sf in "${soundfonts[@]}"; do
    export SDL_SOUNDFONTS=/usr/share/sounds/sf2/$sf.sf2
    listen
    start=$(position)
    read -r mapped pid < <(SDL_AUDIODRIVER=pulseaudio "$build/map_time" "$build/plindor" 2>/dev/null)
    sleep 3
    first=$(onset_after "$start" 300)
    unlisten
    printf 'game %-10s ' "$sf"; measure
    printf '     %-10s window mapped %s ms after start, first tune heard %s ms after the mapping\n' "$sf" "$mapped" \
        "$(awk -v f="${first:-nan}" -v m="$mapped" 'BEGIN {printf "%.0f", f - m}')"
    # As in play: a move every second (Left and Right by turns, so that
    # every other key at least moves a tile), and so the effects' device open.
    window=$(xdotool search --pid "$pid" --onlyvisible | head -1)
    xdotool windowfocus --sync "$window"
    (while true; do xdotool key Left; sleep 1; xdotool key Right; sleep 1; done) &
    player=$!
    printf '     %-10s with a move a second: ' "$sf"; measure
    kill "$player"; wait "$player" 2>/dev/null || true
    if [ "$sf" = "${soundfonts[0]}" ]; then
        # Presses with the music off: Sound off, then cells across the board
        # (the ones beside the gap move and click).
        xdotool key alt+b; sleep 0.2; xdotool key f
        listen
        delays=()
        press() {
            local at
            at=$("$build/press_at" "$monitor" "$window" $((8 + 50 * ($1 % 4) + 25)) $((8 + 50 * ($1 / 4) + 25 + ${menu:-0})))
            sleep 0.3
            onset_after "$at" 300 | awk '$1 < 250'
        }
        menu=$(( $(xwininfo -id "$window" | awk '/Height:/ {print $2}') - 215 ))  # the client area is 215 high
        for round in 1 2 3 4; do for cell in $(seq 0 15); do d=$(press "$cell"); [ -n "$d" ] && delays+=("$d"); done; done
        printf '     press to click (sink monitor): median %s ms over %d clicks (%s to %s)\n' \
            "$(median "${delays[@]}")" "${#delays[@]}" \
            "$(printf '%s\n' "${delays[@]}" | sort -g | head -1)" "$(printf '%s\n' "${delays[@]}" | sort -g | tail -1)"
        idle=()
        for round in 1 2 3; do
            sleep 7  # the effects' device closes after five quiet seconds
            for cell in $(seq 0 15); do d=$(press "$cell"); if [ -n "$d" ]; then idle+=("$d"); break; fi; done
        done
        printf '     press to click after an idle spell: %s ms\n' "${idle[*]}"
        unlisten
    fi
    stop
    tune=$(last_tune)
    fluidsynth -ni -q -a pulseaudio -z 8192 -o synth.chorus.active=0 "$SDL_SOUNDFONTS" "$tune" >/dev/null 2>&1 &
    pid=$!
    printf 'cli  %-10s ' "$sf"; measure; stop
done
