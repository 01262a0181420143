#!/usr/bin/env bash
# Installs the build into a temporary prefix as `cmake --install` does for a player, and checks that the
# standalone and the VST3 bundle land where hosts look, in the layout a Linux VST3 host expects.
set -u
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; echo "FAIL: cmake --install failed"; exit 1; }
rm -f "$prefix.log"

failed=0
expect_file() {
    if [ -f "$1" ] && { [ -z "${2:-}" ] || [ -x "$1" ]; }; then
        echo "ok: ${1#"$prefix"/}"
    else
        echo "FAIL: ${1#"$prefix"/} is missing${2:+ or not executable}"
        failed=1
    fi
}

bundle="$prefix/lib/vst3/Quorvane 91.vst3"
expect_file "$prefix/bin/Quorvane 91" executable
expect_file "$bundle/Contents/$(uname -m)-linux/Quorvane 91.so"
# Written by the framework's build only where it makes one.
[ -e "$bundle/Contents/Resources/moduleinfo.json" ] && expect_file "$bundle/Contents/Resources/moduleinfo.json"

unexpected="$(find "$prefix" -type f ! -path "$prefix/bin/Quorvane 91" ! -path "$bundle/*")"
if [ -n "$unexpected" ]; then
    echo "FAIL: files installed beside the organ: $unexpected"
    failed=1
fi

[ "$failed" -eq 0 ] || exit 1
echo "the standalone and the VST3 bundle install where hosts look"
