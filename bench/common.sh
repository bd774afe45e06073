# What the benchmark scripts share; sourced by them.

# Installs those of the Debian packages named that are missing.
install_missing() {
    local need=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || need+=("$p")
    done
    [ ${#need[@]} -eq 0 ] && return
    local sudo
    sudo=$([ "$(id -u)" = 0 ] || echo sudo)
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
}

# Configures the build in $build: where there is none yet (a fresh clone)
# through the Makefile, which first installs what building the game needs;
# where there is one, again, so that targets whose headers were installed
# since (XTEST's, PipeWire's) are there.
configure_build() {
    if [ -f "$build/build.ninja" ]; then
        cmake "$build" >/dev/null
    else
        make --no-print-directory configure BUILD="$build" PACKAGES='$(RUN_PACKAGES)' >/dev/null
    fi
}

# Waits until the recording process $1 makes of a sink's monitor runs: until
# one of the files named after it has something in it (a new parec may be
# handed its first piece two seconds after it starts; before that, the
# recording's size is not where "now" is). Ends the script if it never does.
await_recording() {
    local recorder=$1 f
    shift
    for _ in $(seq 50); do
        kill -0 "$recorder" 2>/dev/null || break
        for f; do [ -s "$f" ] && return; done
        sleep 0.1
    done
    echo "the monitor's recording did not start"
    exit 1
}
# The first sample after byte $1 of the monitor's recording ($monitor, 16-bit
# stereo at 48 kHz) louder than $2 (of 32768), in ms after that byte; empty
# when there is none.
onset_after() {
    { od -An -v -t d2 -w4 -j "$1" "$monitor" || true; } |
        awk -v t="$2" '{if ($1 > t || $1 < -t || $2 > t || $2 < -t) {printf "%.1f\n", (NR - 1) / 48; exit}}'
}

# Starts an Xvfb of its own and points DISPLAY at it; its pid is in $xvfb.
# The server picks a display number nobody uses and tells it through a pipe
# (-displayfd), so no other server's display is ever taken. It does not
# start afresh each time its last client goes (-noreset): every program
# measured finds it as the one before did.
start_xvfb() {
    local fifo number
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    xvfb=$!
    read -r -t 10 number <"$fifo" || true
    rm -f "$fifo"
    [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=:$number
}

ticks=$(getconf CLK_TCK)
# The processor time process $1 has used, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Ends process $1 and waits until it is gone, and its running-copy claim with it.
stop_pid() {
    kill "$1"
    while [ -e "/proc/$1" ]; do sleep 0.05; done
}

# The median of the numbers given as one word each.
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# Starts a sound server of its own, "pulseaudio" or "pipewire" (with
# wireplumber and pipewire-pulse, in a D-Bus session of its own), in folder
# $2, with a null sink named "bench" at 48 kHz as its default; points
# XDG_RUNTIME_DIR and PULSE_SERVER at it. A PIPEWIRE_LATENCY set for the
# game is not the server's, as a desktop's server never has it. The pids to
# watch for its processor time are in $server_pids, the one to end it by in
# $server_leader.
start_sound_server() {
    local kind=$1 dir=$2
    mkdir -p "$dir"
    chmod 700 "$dir"
    export XDG_RUNTIME_DIR=$dir PULSE_SERVER=unix:$dir/pulse/native
    mkdir -p "$dir/pulse"
    if [ "$kind" = pulseaudio ]; then
        cat >"$dir/default.pa" <<PA
load-module module-null-sink sink_name=bench rate=48000
set-default-sink bench
load-module module-native-protocol-unix socket=$dir/pulse/native auth-anonymous=1
PA
        HOME=$dir env -u PIPEWIRE_LATENCY pulseaudio -n -F "$dir/default.pa" --exit-idle-time=-1 --daemonize=no --use-pid-file=no \
            >"$dir/log" 2>&1 &
        server_leader=$!
        server_pids=$server_leader
        for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    else
        cat >"$dir/run.sh" <<'PW'
#!/bin/sh
pipewire & while [ ! -S "$XDG_RUNTIME_DIR/pipewire-0" ]; do sleep 0.05; done; wireplumber & pipewire-pulse & wait
PW
        chmod +x "$dir/run.sh"
        HOME=$dir env -u PIPEWIRE_LATENCY setsid dbus-run-session -- "$dir/run.sh" >"$dir/log" 2>&1 &
        server_leader=$!
        for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
        pactl load-module module-null-sink sink_name=bench rate=48000 >/dev/null
        pactl set-default-sink bench
        sleep 1
        server_pids=$(for p in $(pgrep -s "$(ps -o sid= -p "$server_leader" | tr -d " ")" -x 'pipewire|wireplumber|pipewire-pulse'); do echo "$p"; done | paste -sd,)
    fi
}

# Ends the sound server started last, if it still runs, its whole session
# (PipeWire's D-Bus daemon with it: its session is a process group of its own).
stop_sound_server() {
    [ -n "${server_leader:-}" ] || return 0
    if [ -n "${server_pids:-}" ]; then kill ${server_pids//,/ } 2>/dev/null || true; fi
    kill -- "-$server_leader" 2>/dev/null || true
    kill "$server_leader" 2>/dev/null || true
    wait "$server_leader" 2>/dev/null || true
    server_leader= server_pids=
}

# A copy of the game $game in $work/$2 (default "copy") beside its folders,
# every background tune there tune $1 (a file, or a name in
# resources/BGSound), so that every run plays the same music; points $game at
# the copy.
copy_game_with_tune() {
    local tune=$1 dir=$work/${2:-copy}
    [ -f "$tune" ] || tune=resources/BGSound/$1
    mkdir "$dir"
    cp "$game" "$dir/"
    cp -r "$(dirname "$game")/Puzzles" "$(dirname "$game")/BGSound" "$dir/"
    for f in "$dir"/BGSound/bgs*.mid; do cp "$tune" "$f"; done
    game=$dir/$(basename "$game")
}

# Starts $game (under the X server started, with map_time built), its pid in
# $pid, the ms from its start to its window's mapping in $mapped, the window
# in $window, given the focus.
start_game() {
    if ! read -r mapped pid < <("$build/map_time" "$game" 2>"$work/game.err"); then
        echo "the game showed no window:"; cat "$work/game.err"; exit 1
    fi
    pids+=("$pid")
    window=$(xdotool search --pid "$pid" --onlyvisible | head -1)
    xdotool windowfocus --sync "$window"
}

# A tune of ten minutes' rest in file $1: music that plays, and sounds nothing.
write_rest_tune() {
    # One track: the tempo (a quarter a second), then 57,600 ticks at 96 a
    # quarter, then its end.
    printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\15\0\377\121\3\17\102\100\203\302\0\377\57\0' >"$1"
}

# A work folder of the script's own in $work, and $pids, the processes to end
# when the script ends; a sound server it started ends too, and the folder
# goes with them.
start_work() {
    work=$(mktemp -d)
    pids=()
    trap end_work EXIT
}
end_work() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    stop_sound_server
    rm -rf "$work"
}

# Processor time (ms) and context switches of processes $1 (a comma-separated
# list of pids), their threads and whatever they start meanwhile, threads that
# end meanwhile included, over $2 seconds: prints "MS SWITCHES".
perf_usage() {
    perf stat -x, -e task-clock,context-switches -p "$1" -- sleep "$2" 2>&1 >/dev/null |
        awk -F, '/task-clock/ {ms = $1} /context-switches/ {cs = $1} END {printf "%.0f %d\n", ms, cs}'
}
