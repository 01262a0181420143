#!/usr/bin/env bash
# Starts the standalone organ with no sound card, lets it run, asks it to quit (SIGINT, which
# the framework turns into a normal application quit) and expects a clean exit.
set -u
app="$1"
seconds="${2:-4}"
"$app" & pid=$!
sleep "$seconds"
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; echo "standalone exited early with status $?"; exit 1
fi
kill -INT "$pid"
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"; echo "standalone did not quit within 10 s"; exit 1
fi
wait "$pid"; status=$?
[ "$status" -eq 0 ] || { echo "standalone quit with status $status"; exit 1; }
echo "standalone started and quit cleanly"
