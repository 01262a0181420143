#!/usr/bin/env bash
# What the 3D deck costs the standalone organ, measured as a player would see it: the built standalone
# on a screen of its own with a dummy JACK server, driven by synthetic clicks.
#
#   scripts/deck_cpu.sh cpu [BUILD_DIR] [SECONDS]
#       CPU time of the process over SECONDS (20) with the lid closed and with each view open: with the
#       motor stopped (the rotary cabinet still turning at SLOW, as it starts), with the motor and the
#       cabinet stopped, with the motor turning and nothing played, then with the motor turning and a note
#       sounding; prints a table in percent of one core. The note is the 440Hz button's test tone, the
#       upper manual's A held by the organ itself: the standalone here has no MIDI input (no ALSA, and its
#       JACK device carries no MIDI) and one pointer holds one key of a manual the open deck covers.
#   scripts/deck_cpu.sh latency [BUILD_DIR]
#       The window at 1920 x 1080, the process held to one core beside a busy loop on that core: for
#       each view, how long a click on the next tab takes to show on the deck's strip (the click
#       handled and the strip repainted), in milliseconds. Every frame is drawn in one band.
#   scripts/deck_cpu.sh stop [BUILD_DIR] [SECONDS]
#       The ROTARY view shown while the cabinet turns at SLOW, then its STOP pill clicked: the CPU time of
#       each second over SECONDS (40) after STOP, when the view's pixels last changed (the window below
#       the deck's tab strip, captured every quarter second; needs ImageMagick's import), and the lid's
#       figure with everything stopped, in percent of one core.
#   scripts/deck_cpu.sh memory [BUILD_DIR] [WIDTHxHEIGHT]
#       The resident memory of the process (VmRSS, in MB of 2^20 bytes) with the lid closed, with each
#       view shown in turn, after every view has been shown once, and with the lid closed again; at
#       the window's own size, or at WIDTHxHEIGHT (at most the screen's 1920x1080) when given.
#   scripts/deck_cpu.sh memory [BUILD_DIR] visit
#       With the lid open, the resident memory over the closed lid's after every view has been shown at
#       the window's own size, at 1920 x 1080, at its own size again after that visit, and at its own size
#       after a storm of resizes between the two; then with the lid closed again.
#
# Run it as `taskset -c 0-5 scripts/deck_cpu.sh ...` to keep off cores that others time on: the organ,
# and in latency mode its core and the busy loop, stay inside the cores the script was given.
# Needs Xvfb (xvfb-run), xdotool, jackd (jackd2), taskset and a C compiler with the X11 and XTest headers.
set -u
mode="${1:-cpu}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${2:-$here/build}"
seconds="${3:-20}"
app="$build/Quorvane91_artefacts/Release/Standalone/Quorvane 91"

for tool in xvfb-run xdotool jackd jack_wait taskset cc; do
    command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: nothing measured"; exit 1; }
done
[ -x "$app" ] || { echo "no standalone at $app: build the Quorvane91_Standalone target first"; exit 1; }

# A screen of its own, as large as the largest window measured.
if [ "${QRV_OWN_SCREEN:-}" != 1 ]; then
    exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1920x1080x24 -noreset" env QRV_OWN_SCREEN=1 bash "$0" "$@"
fi

work="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -o "$work/click_latency" "$here/scripts/click_latency.c" -lX11 -lXtst || exit 1

# Fresh settings (the audio device is the server below), and a JACK server of this run's own.
export HOME="$work/home"
mkdir -p "$HOME"
export JACK_DEFAULT_SERVER="qrv$$"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
pids+=($!)
# Without its server the organ runs with no audio, so no motor turns and no tone sounds: measure nothing
# then. A server killed outright leaves its entry in JACK's shared registry, and a full registry refuses new
# servers ("Too many servers already active"); /dev/shm/jack* may then be removed while no jackd runs.
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 20 >/dev/null 2>&1 || { echo "no JACK server: nothing measured"; tail -3 "$work/jackd.log"; exit 1; }

busy=""
if [ "$mode" = latency ]; then
    # One core for the organ and a busy loop beside it: the last core this script may run on.
    # Every frame is drawn in one band, on the message thread alone.
    core="$(taskset -pc $$ | sed 's/.*: *//' | tr ',' '\n' | tail -1 | sed 's/.*-//')"
    taskset -c "$core" bash -c 'while :; do :; done' &
    busy=$!
    pids+=("$busy")
    QRV_ZBUFFER_BANDS=1 taskset -c "$core" "$app" >"$work/app.log" 2>&1 &
else
    "$app" >"$work/app.log" 2>&1 &
fi
app_pid=$!
pids+=("$app_pid")

# The window once it is mapped and its geometry has stopped changing.
window=""
for _ in $(seq 1 120); do
    window="$(xdotool search --onlyvisible --name '^Quorvane 91$' 2>/dev/null | head -1)"
    [ -n "$window" ] && break
    sleep 0.5
done
[ -n "$window" ] || { echo "FAIL: no standalone window"; exit 1; }

stable_geometry() {
    local last="" same=0 now
    for _ in $(seq 1 120); do
        now="$(xdotool getwindowgeometry --shell "$window")"
        if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; last="$now"; fi
        [ "$same" -ge 4 ] && break
        sleep 0.25
    done
    eval "$last"
}

if [ "$mode" = latency ]; then
    xdotool windowmove "$window" 0 0 windowsize "$window" 1920 1080
elif [ "$mode" = memory ] && [[ "${3:-}" =~ ^[0-9]+x[0-9]+$ ]]; then
    xdotool windowmove "$window" 0 0 windowsize "$window" "${3%x*}" "${3#*x}"
fi
# The editor fills the window inside its frame: a 4-pixel border and the 30-pixel title bar.
border=4
title_bar=30
# Where the editor lies once the window's geometry has settled, and (below) where the deck's tabs lie.
take_geometry() {
    stable_geometry
    echo "window ${WIDTH} x ${HEIGHT} at ${X}, ${Y}"
    editor_w=$(( WIDTH - 2 * border ))
    editor_h=$(( HEIGHT - title_bar - border ))
    editor_x=$(( X + border ))
    editor_y=$(( Y + title_bar ))
    deck_w=$(( editor_w - 16 ))
    read -r -a tabs <<<"$(tab_centres)"
}

click() {
    xdotool mousemove "$(( editor_x + $1 ))" "$(( editor_y + $2 ))"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
    sleep 0.3
}

# The deck over the console: 8 in from the sides, below the top strip and the reverb knob's band.
deck_x=8
deck_y=120
# Tab centres across the deck's strip, as the deck lays them out (TAGS, DB/FULL and RESET at the right).
tab_centres() {
    awk -v w="$deck_w" 'BEGIN {
        compact = w < 920
        r = w - 7
        b = compact ? 46 : 56; if (r - 7 > 160 + b) r -= b + 5
        b = compact ? 56 : 78; if (r - 7 > 120 + b) r -= b + 5
        b = compact ? 42 : 50; if (r - 7 > 80 + b) r -= b + 6
        v = (r - 7 > 60 ? r - 7 : 60) - 24
        narrow = int(v * 0.14285713); gen = int(v * (compact ? 0.15037593 : 0.16541353)); cab = int(v * 0.13533834)
        split(narrow " " gen " " narrow " " narrow " " cab " " cab, width, " ")
        x = 7
        for (i = 1; i <= 6; i++) { printf "%d ", x + width[i] / 2; x += width[i] + 4 }
        last = r - x; if (last < 12) last = 12
        printf "%d\n", x + last / 2
    }'
}
take_geometry
own_width="$WIDTH"
own_height="$HEIGHT"
tab_y=$(( deck_y + 17 ))
names=(CONSOLE TONEWHEELS KEYCLICK SCANNER TP-91 REVERB ROTARY)
lid_x=707
lid_y=18

# User and system time (fields 14 and 15 of the stat line), counted from after the process name's closing
# parenthesis: the name "(Quorvane 91)" holds a space and would shift fields counted from the start.
cpu_ticks() { sed 's/.*) //' "/proc/$app_pid/stat" | awk '{ print $12 + $13 }'; }
ticks_per_second="$(getconf CLK_TCK)"
# Percent of one core over the measuring time.
measure() {
    sleep 3
    local a b
    a="$(cpu_ticks)"
    sleep "$seconds"
    b="$(cpu_ticks)"
    awk -v d="$((b - a))" -v t="$ticks_per_second" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * d / t / s }'
}

motor_start() {
    # START held until the motor is up to speed, then RUN (which lets START go).
    local box_x=$(( editor_w - 124 )) box_y=$(( 36 + 12 ))
    click $(( box_x + 23 )) $(( box_y + 29 ))
    sleep 5
    click $(( box_x + 61 )) $(( box_y + 29 ))
    sleep 3
}

# The cabinet's speed, chosen on the ROTARY tab's header (STOP or SLOW) with the lid opened and
# closed again round it: the rotors turn at SLOW whatever the organ's motor does.
cabinet_speed() {
    click "$lid_x" "$lid_y"
    click $(( deck_x + tabs[6] )) "$tab_y"
    click $(( deck_x + $1 )) $(( deck_y + 50 ))
    click $(( deck_x + tabs[0] )) "$tab_y"
    click "$lid_x" "$lid_y"
}
stop_x=163
slow_x=215
# The 440Hz button in the top bar, right of OPEN LID 3D and FULL.
tone_x=842

if [ "$mode" = cpu ]; then
    sleep 5
    declare -A result
    # At rest: the motor stopped, with the cabinet as it starts (SLOW) and then stopped; then turning
    # silent, and turning with the test tone sounding.
    passes=(stopped still turning playing)
    for pass in "${passes[@]}"; do
        case "$pass" in
            still) cabinet_speed "$stop_x"; sleep 8 ;;
            turning) cabinet_speed "$slow_x"; motor_start ;;
            playing) click "$tone_x" "$lid_y"; sleep 2 ;;
        esac
        result[$pass,lid]="$(measure)"
        click "$lid_x" "$lid_y"
        for i in "${!names[@]}"; do
            click $(( deck_x + tabs[i] )) "$tab_y"
            result[$pass,$i]="$(measure)"
        done
        click $(( deck_x + tabs[0] )) "$tab_y"
        click "$lid_x" "$lid_y"
    done
    click "$tone_x" "$lid_y"
    echo "percent of one core; motor stopped with the cabinet at SLOW, motor and cabinet stopped, motor turning"
    echo "with nothing played, motor turning with the test tone sounding"
    printf "%-12s %8s %8s %8s %8s\n" "" "stopped" "still" "turning" "playing"
    printf "%-12s %7s%% %7s%% %7s%% %7s%%\n" "lid closed" "${result[stopped,lid]}" "${result[still,lid]}" "${result[turning,lid]}" "${result[playing,lid]}"
    for i in "${!names[@]}"; do
        printf "%-12s %7s%% %7s%% %7s%% %7s%%\n" "${names[$i]}" "${result[stopped,$i]}" "${result[still,$i]}" "${result[turning,$i]}" "${result[playing,$i]}"
    done
elif [ "$mode" = stop ]; then
    [ "${3:-}" != "" ] || seconds=40
    command -v import >/dev/null 2>&1 || { echo "no import: nothing measured"; exit 1; }
    sleep 5
    click "$lid_x" "$lid_y"
    click $(( deck_x + tabs[6] )) "$tab_y"
    sleep 5
    # The window below the deck's tab strip, where the view lies.
    view_top=$(( editor_y + tab_y + 17 ))
    crop="${deck_w}x$(( Y + HEIGHT - view_top ))+$(( editor_x + deck_x ))+${view_top}"
    xdotool mousemove "$(( editor_x + deck_x + stop_x ))" "$(( editor_y + deck_y + 50 ))"
    sleep 0.3
    xdotool mousedown 1 mouseup 1
    stopped_at="$(date +%s.%N)"
    xdotool mousemove "$(( editor_x + deck_x + stop_x ))" "$(( editor_y + deck_y + 5 ))"
    (
        while :; do
            now="$(date +%s.%N)"
            echo "$now $(import -window root -crop "$crop" rgb:- 2>/dev/null | md5sum | cut -c1-16)"
            sleep 0.25
        done
    ) >"$work/frames" &
    pids+=($!)
    declare -a per_second
    last_ticks="$(cpu_ticks)"
    for s in $(seq 1 "$seconds"); do
        sleep 1
        t="$(cpu_ticks)"
        per_second[$s]="$(awk -v d="$((t - last_ticks))" -v t="$ticks_per_second" 'BEGIN { printf "%.0f", 100 * d / t }')"
        last_ticks="$t"
    done
    kill "${pids[-1]}" 2>/dev/null
    last_change="$(awk -v t0="$stopped_at" 'NR > 1 && $2 != prev { last = $1 - t0 } { prev = $2 } END { printf "%.1f", last }' "$work/frames")"
    click $(( deck_x + tabs[0] )) "$tab_y"
    click "$lid_x" "$lid_y"
    lid="$(measure)"
    echo "percent of one core in each second after STOP on the ROTARY view"
    for s in $(seq 1 "$seconds"); do printf "%s " "${per_second[$s]}"; done
    echo
    echo "pixels last changed ${last_change} s after STOP"
    # From 2 s after the last changed pixel to the end, against the closed lid.
    awk -v from="$last_change" -v n="$seconds" -v lid="$lid" -v list="${per_second[*]}" 'BEGIN {
        split(list, p, " "); start = int(from + 2) + 1; sum = 0; count = 0
        for (i = start; i <= n; i++) { sum += p[i]; count++ }
        if (count > 0) printf "ROTARY from 2 s after it: %.1f%% over %d s; lid closed: %s%%\n", sum / count, count, lid
        else printf "the pixels changed until the end; lid closed: %s%%\n", lid
    }'
elif [ "$mode" = memory ] && [ "${3:-}" = visit ]; then
    resident() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status"; }
    resize_to() {
        xdotool windowmove "$window" 0 0 windowsize "$window" "$1" "$2"
        take_geometry >/dev/null
        sleep 2
    }
    # Every view shown for a few seconds, then the first again.
    show_each() {
        for i in "${!names[@]}"; do
            click $(( deck_x + tabs[i] )) "$tab_y"
            sleep 3
        done
        click $(( deck_x + tabs[0] )) "$tab_y"
        sleep 3
    }
    over() { awk -v a="$1" -v b="$closed" 'BEGIN { printf "%+.1f", a - b }'; }
    sleep 5
    closed="$(resident)"
    click "$lid_x" "$lid_y"
    show_each
    own="$(resident)"
    resize_to 1920 1080
    show_each
    large="$(resident)"
    resize_to "$own_width" "$own_height"
    show_each
    back="$(resident)"
    # A window dragged to and fro: each size held about as long as a frame or two takes at it.
    for round in 1 2; do
        for k in 1 2 3 4 5 6 7 8 9 10 9 8 7 6 5 4 3 2 1 0; do
            xdotool windowsize "$window" $(( own_width + (1920 - own_width) * k / 10 )) $(( own_height + (1080 - own_height) * k / 10 ))
            sleep 0.15
        done
    done
    resize_to "$own_width" "$own_height"
    show_each
    stormed="$(resident)"
    click "$lid_x" "$lid_y"
    sleep 3
    reclosed="$(resident)"
    echo "resident memory, MB; the lid closed at ${own_width} x ${own_height}: $closed"
    printf "%-44s %8s\n" "each view shown at ${own_width} x ${own_height}" "$(over "$own")"
    printf "%-44s %8s\n" "each view shown at 1920 x 1080" "$(over "$large")"
    printf "%-44s %8s\n" "again at ${own_width} x ${own_height} after 1920 x 1080" "$(over "$back")"
    printf "%-44s %8s\n" "again at ${own_width} x ${own_height} after a resize storm" "$(over "$stormed")"
    printf "%-44s %8s\n" "lid closed again" "$(over "$reclosed")"
elif [ "$mode" = memory ]; then
    resident() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status"; }
    sleep 5
    closed="$(resident)"
    click "$lid_x" "$lid_y"
    declare -a shown
    for i in "${!names[@]}"; do
        click $(( deck_x + tabs[i] )) "$tab_y"
        sleep 3
        shown[$i]="$(resident)"
    done
    click $(( deck_x + tabs[0] )) "$tab_y"
    sleep 3
    all_shown="$(resident)"
    click "$lid_x" "$lid_y"
    sleep 3
    reclosed="$(resident)"
    echo "resident memory, MB"
    printf "%-26s %8s\n" "lid closed" "$closed"
    for i in "${!names[@]}"; do
        printf "%-26s %8s\n" "${names[$i]} shown" "${shown[$i]}"
    done
    printf "%-26s %8s\n" "each view shown once" "$all_shown"
    printf "%-26s %8s\n" "lid closed again" "$reclosed"
else
    sleep 5
    click "$lid_x" "$lid_y"
    sleep 2
    for i in "${!names[@]}"; do
        # The view is open and painting; a click on the next tab, and the time until the strip shows it.
        next=$(( (i + 1) % ${#names[@]} ))
        click $(( deck_x + tabs[i] )) "$tab_y"
        sleep 3
        ms="$("$work/click_latency" $(( editor_x + deck_x + tabs[next] )) $(( editor_y + tab_y )) \
            $(( editor_x + deck_x )) $(( editor_y + deck_y )) "$deck_w" 32 5000)"
        printf "%-12s -> %-12s %s ms\n" "${names[$i]}" "${names[$next]}" "$ms"
    done
fi
