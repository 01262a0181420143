# Sourced by the standalone tests: start the organ and let it run, then ask it to quit (SIGINT, which the
# framework turns into a normal application quit).

# start_standalone APP SECONDS: starts APP in the background as $pid and fails if it does not stay up.
start_standalone() {
    "$1" & pid=$!
    sleep "$2"
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"; echo "standalone exited early with status $?"; exit 1
    fi
}

# geometry_of WINDOW: "X Y WIDTH HEIGHT" of a window, or nothing once it is gone.
geometry_of() {
    xdotool getwindowgeometry --shell "$1" 2>/dev/null \
        | awk -F= '/^(X|Y|WIDTH|HEIGHT)=-?[0-9]+$/ { v[$1] = $2 } END { if (length(v) == 4) print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }'
}

# wait_for_window MIN_WIDTH MIN_HEIGHT: waits (up to 60 s, the machine may be loaded) for the organ's top-level
# window: the largest visible window of $pid named "Quorvane 91", at least MIN_WIDTH x MIN_HEIGHT, whose geometry
# reads the same five times in a row. The framework maps the window small first and grows it afterwards, so
# one read right after start-up may see a size that is about to change. Sets window, X, Y, WIDTH and HEIGHT.
wait_for_window() {
    local minWidth="$1" minHeight="$2" same=0 last="" now best bestArea candidate g
    for _ in $(seq 1 300); do
        best=""; bestArea=0
        for candidate in $(xdotool search --onlyvisible --pid "$pid" --name '^Quorvane 91$' 2>/dev/null); do
            g="$(geometry_of "$candidate")"
            [ -n "$g" ] || continue
            set -- $g
            [ $(( $3 * $4 )) -gt "$bestArea" ] && { best="$candidate"; bestArea=$(( $3 * $4 )); }
        done
        now=""
        [ -n "$best" ] && now="$best $(geometry_of "$best")"
        set -- $now
        if [ "$#" -eq 5 ] && [ "$4" -ge "$minWidth" ] && [ "$5" -ge "$minHeight" ] && [ "$now" = "$last" ]; then
            same=$((same + 1))
            if [ "$same" -ge 4 ]; then
                window="$1"; X="$2"; Y="$3"; WIDTH="$4"; HEIGHT="$5"
                return 0
            fi
        else
            same=0
        fi
        last="$now"
        sleep 0.2
    done
    echo "no standalone window of at least $minWidth x $minHeight with a steady geometry (last seen: '$last')"
    return 1
}

# quit_standalone: asks $pid to quit, fails if it is still up after 30 s (a loaded machine is slow); returns its exit status.
quit_standalone() {
    kill -INT "$pid"
    for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"; echo "standalone did not quit within 30 s"; exit 1
    fi
    wait "$pid"
}
