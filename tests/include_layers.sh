#!/usr/bin/env bash
# Fails when a source file includes a header from a layer above its own. The layers, lowest first:
# engine <- processor <- ui/controls <- ui3d/core <- ui3d/views <- ui3d/deck <- ui/editor.
set -u
cd "$1" || exit 1
layers="engine processor ui/controls ui3d/core ui3d/views ui3d/deck ui/editor"

# shellcheck disable=SC2086
grep -rH --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' $layers |
awk -v layers="$layers" '
    BEGIN {
        n = split(layers, name, " ")
        # The plug-in makes its own editor when the framework asks the processor for one.
        allowed["processor/PluginProcessor.cpp:ui/editor/PluginEditor.h"] = 1
    }
    function layerOf(path,    i) {
        for (i = n; i >= 1; --i)
            if (index(path, name[i] "/") == 1)
                return i
        return 0
    }
    {
        file = substr($0, 1, index($0, ":") - 1)
        header = $0
        sub(/^[^"]*"/, "", header)
        sub(/".*$/, "", header)
        # A bare name is a header beside the including file.
        if (index(header, "/") == 0) {
            dir = file
            sub(/\/[^\/]*$/, "", dir)
            header = dir "/" header
        }
        own = layerOf(file)
        theirs = layerOf(header)
        if (theirs == 0)
            next
        ++checked
        if (theirs > own && !((file ":" header) in allowed)) {
            printf "FAIL: %s (%s) includes %s (%s)\n", file, name[own], header, name[theirs]
            failed = 1
        }
    }
    END {
        if (checked == 0) { print "FAIL: no includes found"; exit 1 }
        if (!failed) printf "ok: %d includes point down the layers\n", checked
        exit failed
    }'
