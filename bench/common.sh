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
