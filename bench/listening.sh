# Listening to a sound server's monitor, moving tiles and loading the
# machine, for bench/servers.sh and bench/periods.sh; sourced after common.sh,
# with $build set. Sourcing it installs what they need, builds the game and
# the tools, points $game at the game (PLINDOR, or the build's; a copy of it
# whose every background tune is TUNE, when that is set) and
# SDL_SOUNDFONTS at SOUNDFONT (TimGM6mb unless told), and starts the work
# folder and an Xvfb. $kind is the server listened to ("pulseaudio" or
# "pipewire"), $window the game's window.

install_missing pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus xvfb xdotool x11-utils \
    libxcb-xtest0-dev libpipewire-0.3-dev timgm6mb-soundfont
configure_build
cmake --build "$build" --target plindor press_at gaps map_time monitor_record >/dev/null
game=${PLINDOR:-$build/plindor}
export SDL_SOUNDFONTS=${SOUNDFONT:-/usr/share/sounds/sf2/TimGM6mb.sf2}
start_work
[ -z "${TUNE:-}" ] || copy_game_with_tune "$TUNE"
start_xvfb
pids+=("$xvfb")

cores=$(nproc)
monitor=$work/monitor.raw
presses=$work/presses
listen() {  # $1: on PulseAudio, parec's latency in ms (default 20)
    : >"$presses"
    rm -f "$monitor" "$monitor.times"
    if [ "$kind" = pipewire ]; then
        env -u PIPEWIRE_LATENCY "$build/monitor_record" bench "$monitor" 250 &
    else
        parec -d bench.monitor --raw --format=s16le --rate=48000 --channels=2 --latency-msec="${1:-20}" >"$monitor" &
    fi
    listener=$!
    pids+=("$listener")
    # Until the recording runs: parec has had sound (silence with no music),
    # the recorder is linked (it notes the moment).
    await_recording "$listener" "$monitor" "$monitor.times"
}
unlisten() { kill "$listener" 2>/dev/null || true; wait "$listener" 2>/dev/null || true; }
position() { "$build/monitor_record" --at "$monitor"; }
# The period PipeWire's graph runs at, in frames: the size of each piece the
# recorder was handed (one a cycle).
graph_period() {
    awk 'NR > 1 {print ($1 - last) / 4} {last = $1}' "$monitor.times" | sort -n | uniq -c | sort -rn | awk 'NR == 1 {print $2}'
}
# A move a second, Left and Right by turns; where each press came in the
# recording goes to $presses, which listen() empties with the recording.
moves() {
    (while true; do
        "$build/press_at" "$monitor" "$window" key 113 >>"$presses" || true; sleep 1
        "$build/press_at" "$monitor" "$window" key 114 >>"$presses" || true; sleep 1
    done) &
    mover=$!
    pids+=("$mover")
}
# Every core kept busy: spinning (`busy`), or compiling (`busy building`), the
# heavier load on the kernel (processes started, memory mapped and touched).
printf '%s\n' '#include <iostream>' '#include <map>' '#include <regex>' '#include <string>' \
    'int main() { std::map<std::string, std::regex> m{{"a", std::regex("a+b")}};' \
    '  std::cout << std::regex_match("aab", m["a"]); }' >"$work/load.cpp"
busy() {
    busy_pids=()
    for _ in $(seq "$cores"); do
        if [ "${1:-}" = building ]; then
            sh -c 'while :; do g++ -O2 -c -o /dev/null "$1"; done' sh "$work/load.cpp" &
        else
            nice -n 10 sh -c 'while :; do :; done' &
        fi
        busy_pids+=($!); pids+=($!)
    done
}
unbusy() {
    kill "${busy_pids[@]}"; wait "${busy_pids[@]}" 2>/dev/null || true
    pkill -f "g\+\+ -O2 -c -o /dev/null $work/load.cpp" 2>/dev/null || true
}
gaps_of() { "$build/gaps" "$monitor" 48000 "$presses"; }
