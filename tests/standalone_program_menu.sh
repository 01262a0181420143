#!/usr/bin/env bash
# Picks programs from the top bar's real program menu in the running standalone organ, as a player
# would with the mouse, and checks after each pick that the console under the closed menu looks as a
# fresh paint of the same state does (the window unmapped and mapped again): no picture of the menu stays.
set -u
app="$1"
picks="${2:-4}"

for tool in xdotool import convert compare; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        # 77 tells CTest the check did not run (the test's SKIP_RETURN_CODE), not that it passed.
        echo "no $tool (xdotool and ImageMagick are not installed): program menu check skipped"
        exit 77
    fi
done

# A screen of its own, apart from any other window of a parallel test.
if [ "${QRV_OWN_SCREEN:-}" != 1 ]; then
    exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1600x1000x24 -noreset" env QRV_OWN_SCREEN=1 bash "$0" "$@"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/standalone_run.sh"
start_standalone "$app" 5

# The editor (1200 x 540) sits in the window's frame, centred across and against its bottom border.
wait_for_window 1200 540 || { quit_standalone; echo "FAIL: no standalone window at its full size"; exit 1; }
border=$(( (WIDTH - 1200) / 2 ))
editorX=$(( X + border ))
editorY=$(( Y + HEIGHT - 540 - border ))

# A click as a player's hand makes it: the pointer rests on its target first and the button stays down
# a moment. A move and a click in the same instant once picked nothing from the open menu on a loaded
# machine and left it open.
click_editor() {
    xdotool mousemove -- "$(( editorX + $1 ))" "$(( editorY + $2 ))"
    sleep 0.5
    xdotool mousedown 1
    sleep 0.2
    xdotool mouseup 1
}
# Uncompressed screenshots: writing and reading them is quick even on a loaded machine.
shot() { import -window root "$work/$1.ppm"; }
# "WxH+X+Y" of the pixels that differ between two screenshots, or nothing.
changed_area() {
    convert "$work/$1.ppm" "$work/$2.ppm" -compose difference -composite -threshold 1% -format '%@' info: 2>/dev/null
}
# Pixels of an area that differ between two screenshots.
differing_pixels() {
    compare -metric AE -fuzz 2% "$work/$1.ppm[$3]" "$work/$2.ppm[$3]" null: 2>&1
}

# The application's windows on screen: the organ's own, plus a menu while one is open.
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
# wait_for_windows N [TRIES]: waits (up to 60 s, the machine may be loaded) until N windows of ours are on screen.
wait_for_windows() {
    for _ in $(seq 1 "${2:-300}"); do
        [ "$(visible_windows)" -eq "$1" ] && return 0
        sleep 0.2
    done
    return 1
}
# shot_when_still NAME AREA: screenshots until AREA looks the same in shots taken over two seconds (up to 30 s).
shot_when_still() {
    shot "$1"
    local still=0
    for _ in $(seq 1 60); do
        sleep 0.5
        shot still
        if [ "$(differing_pixels "$1" still "$2")" = 0 ]; then
            still=$((still + 1))
            [ "$still" -ge 4 ] && return 0
        else
            still=0
            mv "$work/still.ppm" "$work/$1.ppm"
        fi
    done
    return 1
}

# Close the start-up guide, which otherwise repaints the whole window on every tick.
click_editor 1171 139
sleep 1

failed=0
windowArea="${WIDTH}x${HEIGHT}+${X}+${Y}"
for pick in $(seq 1 "$picks"); do
    shot_when_still before "$windowArea"
    click_editor 120 18                   # the program menu
    if ! wait_for_windows 2; then
        echo "FAIL: pick $pick: the program menu did not open"
        failed=1
        break
    fi
    sleep 0.5
    shot open
    menu="$(changed_area before open)"
    menuWidth="${menu%%x*}"; rest="${menu#*x}"; menuHeight="${rest%%+*}"
    if [ -z "$menu" ] || [ "$menuWidth" -lt 100 ] || [ "$menuHeight" -lt 100 ]; then
        echo "FAIL: pick $pick: the program menu did not open (changed area '$menu')"
        failed=1
        break
    fi
    # A program; the pointer then rests where the menu was. The menu lights the item under the pointer
    # on its own timer, and a release before that picks nothing: on a loaded machine the timer can run
    # late, and a player whose click went unanswered clicks again.
    item=$(( 60 + 26 * pick ))
    click_editor 120 "$item"
    for _ in 1 2 3; do
        wait_for_windows 1 50 && break
        [ "$(visible_windows)" -eq 2 ] && click_editor 120 "$item"
    done
    if ! wait_for_windows 1; then
        echo "FAIL: pick $pick: the program menu did not close"
        failed=1
        break
    fi
    # The organ's refresh ticks repaint what the menu covered: give them time (a loaded machine runs
    # them late), then take the picture once it has settled. A menu picture that stays is still too,
    # and fails below.
    sleep 3
    shot_when_still picked "$menu"
    xdotool windowunmap --sync "$window"
    xdotool windowmap --sync "$window"
    # The fresh paint may take a while on a loaded machine; it has to match in the end.
    stale=""
    for _ in $(seq 1 20); do
        sleep 0.5
        shot fresh
        stale="$(differing_pixels picked fresh "$menu")"
        [ "$stale" = 0 ] && break
    done
    if [ "$stale" != 0 ]; then
        echo "FAIL: pick $pick: $stale pixels under the closed menu ($menu) differ from a fresh paint"
        convert "$work/picked.ppm" "${TMPDIR:-/tmp}/quorvane-program-menu-picked.png"
        convert "$work/fresh.ppm" "${TMPDIR:-/tmp}/quorvane-program-menu-fresh.png"
        failed=1
    else
        echo "ok: pick $pick: the console under the closed menu ($menu) is painted afresh"
    fi
done

quit_standalone
[ "$failed" -eq 0 ] || exit 1
echo "every program pick left the console under the menu painted"
