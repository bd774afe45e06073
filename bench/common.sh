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
start_xvfb() {
    local display=:$(( (RANDOM % 400) + 100 ))
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=$display
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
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
