#!/usr/bin/env bash
# Starts the standalone organ with no sound card, lets it run, asks it to quit (SIGINT, which
# the framework turns into a normal application quit) and expects a clean exit.
set -u
app="$1"
seconds="${2:-4}"
. "$(dirname "$0")/standalone_run.sh"
start_standalone "$app" "$seconds"
quit_standalone; status=$?
[ "$status" -eq 0 ] || { echo "standalone quit with status $status"; exit 1; }
echo "standalone started and quit cleanly"
