#!/usr/bin/env bash
# Starts the standalone organ with no sound card on a screen of its own, photographs the screen after
# a few seconds and checks that the console was drawn: not a blank screen, the body, walnut and
# music-rack colours, and the start-up guide card that a stopped motor opens.
set -u
app="$1"
seconds="${2:-5}"

for tool in xdotool import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        # 77 tells CTest the check did not run (the test's SKIP_RETURN_CODE), not that it passed.
        echo "no $tool (xdotool and ImageMagick are not installed): screenshot check skipped"
        exit 77
    fi
done

# A screen of known size and depth, apart from any other window of a parallel test. The random first
# display number keeps simultaneous runs on one machine from taking the same one.
if [ "${QRV_OWN_SCREEN:-}" != 1 ]; then
    exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1600x1000x24 -noreset" env QRV_OWN_SCREEN=1 bash "$0" "$@"
fi

shot="$(mktemp --suffix=.png)"
trap 'rm -f "$shot"' EXIT

. "$(dirname "$0")/standalone_run.sh"

# Pixels of the screenshot within fuzz of a colour.
pixels_near() {
    convert "$shot" -alpha off -fuzz "$2" -fill '#00FF01' -opaque "$1" -fill black +opaque '#00FF01' \
        -fill white -opaque '#00FF01' -format '%[fx:round(mean*w*h)]' info:
}

expect_at_least() {
    local what="$1" colour="$2" fuzz="$3" minimum="$4" found
    found="$(pixels_near "$colour" "$fuzz")"
    if [ "$found" -lt "$minimum" ]; then
        echo "FAIL: $what: $found pixels near $colour, expected at least $minimum"
        failed=1
    else
        echo "ok: $what: $found pixels near $colour"
    fi
}

check_screen() {
    failed=0
    colours="$(convert "$shot" -format '%k' info:)"
    if [ "$colours" -lt 500 ]; then
        echo "FAIL: the screen holds only $colours colours: nothing was drawn"
        failed=1
    fi
    expect_at_least "console body" '#0D0906' 0.5% 2000
    expect_at_least "walnut cheeks and rail" '#6B3E20' 4% 10000
    expect_at_least "music rack slats" '#241105' 3% 5000
    # The guide card's fill and its two key caps; the console alone has a few hundred such pixels.
    expect_at_least "start-up guide card" '#1F1A16' 1% 5000
    expect_at_least "start-up guide key caps" '#332B24' 1% 1200
}

# A loaded machine may take longer to show the window and draw it: photograph once the window has its full
# size (the editor is 1200 x 540), again until it is drawn (up to 30 s more).
start_standalone "$app" "$seconds"
wait_for_window 1200 540 || { quit_standalone; echo "FAIL: no standalone window at its full size"; exit 1; }
for _ in $(seq 1 30); do
    import -window root "$shot"
    check_screen >/dev/null
    [ "$failed" -eq 0 ] && break
    sleep 1
done
quit_standalone
check_screen

[ "$failed" -eq 0 ] || { cp "$shot" "${TMPDIR:-/tmp}/quorvane-standalone-screenshot.png"; exit 1; }
echo "the standalone console and its start-up guide are on screen"
