#!/usr/bin/env bash
# Runs the real app on a virtual X display with a fresh home and a throw-away keyring, and
# walks the first launch: launch splash, the first-open welcome, a vault of this device only (its
# password twice), its recovery kit (copied, the only way on besides saving it), desktop shell;
# then saves a server and starts the app again, which opens the same vault by itself.
# A screenshot of each step lands in the output folder (PNG); look at them.
#   tools/check-real-run.sh [build folder, default build] [output folder, default build/real-run]
# Needs xvfb, xdotool, x11-apps (xwd), dbus, gnome-keyring (tools/setup-deps.sh lists them).
# Positions are those of the host's first window size, 1280 by 800.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != "--inner" ]; then
    build=$(cd "${1:-$here/build}" && pwd)
    out=${2:-$build/real-run}
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
    rm -f "$out"/*.png "$out"/*.xwd "$out"/app*.log
    home=$(mktemp -d "${TMPDIR:-/tmp}/qv-real-run.XXXXXX")
    trap 'rm -rf "$home"' EXIT
    mkdir -p "$home/.config"
    # The run's own window size and vault folder, never the developer's.
    unset SV_TEST_WINDOW QUORVANE_APP_SUPPORT QUORVANE_ZELVIK_DIR
    HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" \
        "$here/tests/support/keyring/with-keyring.sh" "$0" --inner "$build" "$out"
    exit $?
fi

build=$2
out=$3
convert="python3 $here/tools/xwd2png.py"
"$here/assets/linux/quorvane-launcher" --program "$build/bin/quorvane" >"$out/app.log" 2>&1 &
app=$!
trap 'kill $app 2>/dev/null || true' EXIT

fail() {
    echo "check-real-run: $*" >&2
    echo "check-real-run: screenshots and app.log in $out" >&2
    exit 1
}

find_window() {
    window=
    for _ in $(seq 100); do
        for w in $(xdotool search --name '^Quorvane$' 2>/dev/null); do
            xdotool getwindowgeometry "$w" | grep -q 1280x800 && window=$w
        done
        [ -n "$window" ] && return 0
        sleep 0.1
    done
    fail "no 1280x800 window named Quorvane"
}
find_window

shot() { xwd -id "$window" -silent >"$out/$1.xwd" && $convert "$out/$1.xwd" "$out/$1.png"; }

# The kit's gold button face (e5be83 in the light theme), sampled beside its label.
gold() {
    local colour
    colour=$($convert "$out/probe.xwd" --at "$1")
    local r=$((16#${colour:0:2})) g=$((16#${colour:2:2})) b=$((16#${colour:4:2}))
    [ $r -gt 200 ] && [ $g -gt 160 ] && [ $b -lt 170 ] && [ $((r - b)) -gt 60 ]
}

# Waits (up to $3 tenths of a second) until the pixel at $2 is gold (or, with $1 = not, is not).
wait_for() {
    local want=$1 at=$2 tries=$3
    for _ in $(seq "$tries"); do
        xwd -id "$window" -silent >"$out/probe.xwd"
        if gold "$at"; then [ "$want" = gold ] && return 0; else [ "$want" = not ] && return 0; fi
        sleep 0.1
    done
    return 1
}

password="correct horse battery 42"

sleep 1
shot 1-splash
# The welcome: "Create account" (gold), "Sign in", and the vault of this device only below.
wait_for gold 460,619 150 || fail "the welcome screen did not come"
sleep 0.5
shot 2-welcome
xdotool mousemove --window "$window" 638 721 click 1
# Its password step: the password twice, then "Create vault" (gold).
wait_for gold 500,445 50 || fail "the create page did not come"
xdotool mousemove --window "$window" 620 331 click 1
xdotool type --delay 15 "$password"
xdotool mousemove --window "$window" 620 387 click 1
sleep 0.2
xdotool type --delay 15 "$password"
shot 3-create
xdotool key Return
# The recovery kit: no way on before it is saved or copied; a copy turns "Save kit" into
# "Continue" in its place.
wait_for gold 480,532 300 || fail "the recovery kit page did not come"
shot 4-recovery-kit
xdotool mousemove --window "$window" 638 583 click 1
sleep 0.5
shot 4-recovery-kit-copied
xdotool mousemove --window "$window" 480 532 click 1
wait_for not 480,532 50 || fail "the recovery kit page did not go"
sleep 1
shot 5-desktop-shell

# A vault with a server in it (an empty one without an account is dropped at the next start).
xdotool mousemove --window "$window" 720 496 click 1
sleep 0.2
xdotool type --delay 15 "example.org"
xdotool key Return
wait_for gold 1212,774 50 || fail "the new server's form did not open"
xdotool mousemove --window "$window" 1234 774 click 1
wait_for not 1212,774 50 || fail "the new server was not saved"
sleep 1
shot 6-server-added

# A second start opens the same vault by itself, under the short launch splash.
kill "$app"
wait "$app" 2>/dev/null || true
"$here/assets/linux/quorvane-launcher" --program "$build/bin/quorvane" >"$out/app-second.log" 2>&1 &
app=$!
find_window
sleep 0.3
shot 7-second-start
wait_for gold 1132,78 100 || fail "the second start did not reach the desktop shell"
sleep 0.5
shot 8-second-start-shell
rm -f "$out"/*.xwd
echo "check-real-run: screenshots in $out"
