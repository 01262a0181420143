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
