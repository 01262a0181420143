#!/usr/bin/env bash
# The layer check on a small scratch tree: it must see an upward include written with "..", with "./"
# or in angle brackets, let a relative include within a layer and a library header pass, and pass a
# tree that keeps to its layers.
set -u
check="$(dirname "$0")/include_layers.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree"/engine "$tree"/processor "$tree"/ui/controls "$tree"/ui/editor "$tree"/ui3d/core "$tree"/ui3d/deck \
         "$tree"/ui3d/views/keyclick "$tree"/ui3d/views/tonewheel
touch "$tree"/engine/Wheels.h "$tree"/ui/editor/Editor.h "$tree"/ui3d/deck/Deck.h "$tree"/ui3d/views/keyclick/Keys.h
printf '#include "engine/Wheels.h"\n#include <juce_core/juce_core.h>\n' > "$tree"/processor/Push.cpp
printf '#include "../keyclick/Keys.h"\n#include <engine/Wheels.h>\n' > "$tree"/ui3d/views/tonewheel/Input.cpp

output="$(bash "$check" "$tree")"
if [ $? -ne 0 ]; then
    echo "FAIL: a tree that keeps to its layers was refused:"
    echo "$output"
    exit 1
fi
echo "clean tree: $output"

printf '#include "../ui3d/deck/Deck.h"\n' > "$tree"/engine/Render.cpp
printf '#include <ui/editor/Editor.h>\n' > "$tree"/processor/State.cpp
printf '#include "./../../deck/Deck.h"\n' > "$tree"/ui3d/views/tonewheel/Panels.cpp
output="$(bash "$check" "$tree")"
status=$?
echo "$output"
failed=0
[ "$status" -ne 0 ] || { echo "FAIL: the upward includes passed"; failed=1; }
for expected in "engine/Render.cpp (engine) includes ui3d/deck/Deck.h (ui3d/deck)" \
                "processor/State.cpp (processor) includes ui/editor/Editor.h (ui/editor)" \
                "ui3d/views/tonewheel/Panels.cpp (ui3d/views) includes ui3d/deck/Deck.h (ui3d/deck)"; do
    grep -qF "FAIL: $expected" <<< "$output" || { echo "FAIL: not reported: $expected"; failed=1; }
done
[ "$(grep -c '^FAIL' <<< "$output")" -eq 3 ] || { echo "FAIL: not exactly the three upward includes reported"; failed=1; }
exit "$failed"
