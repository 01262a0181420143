#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine (run as root from anywhere in the checkout):
#   scripts/organ.sh run    install what is missing, build, start the standalone organ
#   scripts/organ.sh test   install what is missing, build, run every test
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QRV_BUILD_DIR:-$here/build}"
jobs="$(nproc)"

packages=(
    cmake g++ make pkg-config ccache python3
    juce-modules-source juce-tools libjack-jackd2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth imagemagick xdotool
    fonts-dejavu-core fonts-liberation fonts-urw-base35
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -q
        apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

configure() {
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" > "$build.configure.log" 2>&1 \
        || { cat "$build.configure.log"; exit 1; }
}

# -noreset: by default the server resets when its last client leaves, and a test that connects during the
# reset loses its connection (it dies of SIGPIPE or cannot open the display); ctest starts one client per test.
with_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$@"; fi
}

case "${1:-}" in
    run)
        install_missing
        configure -DQRV_BUILD_TESTS=OFF -DQRV_BUILD_BENCH=OFF
        cmake --build "$build" -j"$jobs" --target Quorvane91_Standalone
        with_display "$build/Quorvane91_artefacts/Release/Standalone/Quorvane 91"
        ;;
    test)
        install_missing
        # CI (.ci/run) sets QRV_WARNINGS_AS_ERRORS=ON and holds the tree to no warning; elsewhere a new
        # compiler's new warning does not stop the build.
        # The benchmarks test nothing: CI builds them after the tests (.ci/run), a player when asked (README).
        configure -DQRV_BUILD_TESTS=ON -DQRV_BUILD_BENCH=OFF \
            -DQRV_WARNINGS_AS_ERRORS="$([ "${QRV_WARNINGS_AS_ERRORS:-OFF}" = ON ] && echo ON || echo OFF)"
        cmake --build "$build" -j"$jobs"
        cd "$build"
        with_display ctest --no-tests=error --output-on-failure -j"$jobs"
        ;;
    *)
        echo "usage: $0 run|test" >&2
        exit 2
        ;;
esac
