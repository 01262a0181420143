#!/usr/bin/env bash
# Fails when a source file includes a header from a layer above its own. The layers, lowest first:
# engine <- processor <- ui/controls <- ui3d/core <- ui3d/views <- ui3d/deck <- ui/editor.
# An include is resolved as the compiler finds it: a quoted one beside the including file first
# (".." and "." followed), then from the source root; an angled one from the source root only.
set -u
cd "$1" || exit 1
layers="engine processor ui/controls ui3d/core ui3d/views ui3d/deck ui/editor"

# shellcheck disable=SC2086
{
    # The files that exist, so a quoted include can be told to be a neighbour or not.
    find $layers -type f -printf 'file:%p\n'
    grep -rH --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' $layers
} |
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
    # The path with "." and ".." taken out; one that climbs above the source root keeps a leading "../".
    function normalised(path,    parts, count, out, depth, i) {
        count = split(path, parts, "/")
        depth = 0
        for (i = 1; i <= count; ++i) {
            if (parts[i] == "" || parts[i] == ".")
                continue
            if (parts[i] == "..") {
                if (depth > 0 && out[depth] != "..")
                    --depth
                else
                    out[++depth] = ".."
                continue
            }
            out[++depth] = parts[i]
        }
        path = ""
        for (i = 1; i <= depth; ++i)
            path = path (i > 1 ? "/" : "") out[i]
        return path
    }
    /^file:/ { exists[substr($0, 6)] = 1; next }
    {
        file = substr($0, 1, index($0, ":") - 1)
        line = substr($0, index($0, ":") + 1)
        quoted = line ~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/
        header = line
        sub(/^[^"<]*["<]/, "", header)
        sub(/[">].*$/, "", header)
        dir = file
        sub(/\/[^\/]*$/, "", dir)
        beside = normalised(dir "/" header)
        if (quoted && (beside in exists))
            header = beside
        else
            header = normalised(header)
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
