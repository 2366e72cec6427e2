#!/usr/bin/env bash
# Starts the built program the way a user's desktop does, with nothing but this script's own
# X server and JACK server: it must open its window, play into JACK's playback ports, and
# write its state file when it is asked to end with SIGTERM; then two copies at once start
# from that file and end the same way with SIGHUP.
#
# Usage: smoke_test.sh <path of the built program>
set -uo pipefail

program="${1:?usage: smoke_test.sh <program>}"
limit=45   # seconds for each wait: generous, since the other tests may load every core meanwhile

work="$(mktemp -d "${TMPDIR:-/tmp}/brindlex-smoke.XXXXXX")"
xvfb_pid=""
jack_pid=""
app_pid=""

cleanup() {
    local pid
    for pid in $app_pid; do kill -KILL "$pid" 2>/dev/null; done   # only left after a failure
    for pid in $jack_pid $xvfb_pid; do kill "$pid" 2>/dev/null; done
    for pid in $app_pid $jack_pid $xvfb_pid; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 30 "$log" >&2; }
    done
    exit 1
}

# Polls a command until it succeeds, for `limit` seconds at most.
wait_for() {
    local deadline=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.2
    done
}

# --- a private X server on a display number it picks itself
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

# --- a private JACK server; the name keeps parallel runs apart
export JACK_DEFAULT_SERVER="brindlex-smoke-$$"
export JACK_NO_AUDIO_RESERVATION=1
export JACK_NO_START_SERVER=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jack_pid=$!
wait_for jack_lsp >/dev/null 2>&1 || fail "jackd did not start"

# --- a home of its own: empty application-data folder
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME/Documents"
state="$XDG_CONFIG_HOME/Quillbright/Brindlex/state.kvx"

# A machine with a sound card would play there: name JACK's device for the first start too.
if compgen -G "/dev/snd/pcmC*" >/dev/null; then
    mkdir -p "$(dirname "$state")"
    printf '<Quillbright.Brindlex_State><Settings audio-device="system"/></Quillbright.Brindlex_State>\n' >"$state"
fi

# Number of visible windows named Brindlex.
count_windows() { xdotool search --onlyvisible --name '^Brindlex$' 2>/dev/null | wc -l; }

# Each system playback port has a Brindlex output connected to it.
ports_connected() {
    local connections
    connections="$(jack_lsp -c 2>/dev/null)" || return 1
    for playback in system:playback_1 system:playback_2; do
        printf '%s\n' "$connections" | awk -v port="$playback" '
            $0 == port { inside = 1; next }
            /^[^ \t]/ { inside = 0 }
            inside && $1 ~ /^Brindlex[^:]*:/ { found = 1 }
            END { exit found ? 0 : 1 }' || return 1
    done
}

all_ended() {
    local pid
    for pid in $app_pid; do kill -0 "$pid" 2>/dev/null && return 1; done
    return 0
}

# Starts `copies` copies of the program at once, checks windows and ports, ends them all with
# one signal and checks their exit status and the state file they leave.
run_round() {
    local round="$1" copies="$2" signal="$3" i pid

    app_pid=""
    for ((i = 1; i <= copies; ++i)); do
        "$program" >"$work/program-$round-$i.log" 2>&1 &
        app_pid="$app_pid $!"
    done

    windows_open() { [ "$(count_windows)" -eq "$copies" ]; }
    wait_for windows_open || fail "$round: $(count_windows) of $copies windows named Brindlex"
    for pid in $app_pid; do
        kill -0 "$pid" 2>/dev/null || fail "$round: a copy ended by itself"
    done
    wait_for ports_connected || { jack_lsp -c >&2; fail "$round: outputs not connected to system:playback_1/2"; }

    local before=""
    [ -f "$state" ] && before="$(stat -c %.9Y "$state")"
    sleep 0.5   # let it play a little

    kill -"$signal" $app_pid
    wait_for all_ended || fail "$round: still running ${limit}s after SIG$signal"
    for pid in $app_pid; do
        wait "$pid"
        local status=$?
        [ $status -eq 0 ] || fail "$round: exit status $status after SIG$signal"
    done
    app_pid=""

    [ -s "$state" ] || fail "$round: no state.kvx after SIG$signal"
    [ "$(stat -c %.9Y "$state")" != "$before" ] || fail "$round: state.kvx not rewritten"
    grep -q '<Quillbright.Brindlex_State' "$state" || fail "$round: state.kvx has another root"
    grep -q 'audio-device="system"' "$state" || fail "$round: state.kvx does not name the JACK device"
    echo "$round: $copies window(s), JACK ports and state file after SIG$signal: ok"
}

run_round "first start" 1 TERM
run_round "two copies from the saved state" 2 HUP
echo "PASS"
