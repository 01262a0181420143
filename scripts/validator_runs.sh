# Sourced by .ci/run and by its test. validator_runs <tool> <bundle> <order>... runs the plug-in validator at its
# strictest on the bundle once in each order ("default", or a seed for a random one), each run under the caller's
# with_display, and returns the status of the first run that fails.
#
# The validator now and then crashes in its own shutdown once it has printed its result line. Such a crash runs
# once more, but only once in the whole call: a second one, in the same order or another, hints at a fault of the
# organ's that a rerun would hide, and fails. A crash before that line may be the organ's own (in a test, a
# destructor, a timer after deletion) and fails at once, as does a failed test. CI names the orders that crashed
# after their result line.
validator_runs() {
    local tool="$1" bundle="$2"
    shift 2
    local order log attempt status result=0 runs=0 reruns=0 crashedOrders=()
    log="$(mktemp)"
    for order in "$@"; do
        local options=(--strictness-level 10 --timeout-ms 120000)
        [ "$order" = default ] || options+=(--randomise --random-seed "$order")
        echo "ci: validator, order $order"
        runs=$((runs + 1))
        for attempt in 1 2; do
            status=0
            # The validator flushes its own lines; line-buffered, a crash loses none that the organ or a library
            # printed through stdio before it either.
            with_display stdbuf -oL -eL "$tool" "${options[@]}" "$bundle" > "$log" 2>&1 || status=$?
            cat "$log"
            if [ "$status" -le 128 ] || grep -q '^!!!\|\*\*\* FAILED' "$log"; then
                break
            fi
            if ! grep -qx 'SUCCESS' "$log"; then
                echo "ci: the validator crashed (status $status) before its result line"
                break
            fi
            [ "$attempt" = 2 ] || crashedOrders+=("$order")
            if [ "$reruns" != 0 ]; then
                echo "ci: the validator crashed (status $status) after its result line a second time in this CI run"
                break
            fi
            echo "ci: the validator crashed (status $status) after its result line: once more, the only rerun"
            reruns=1
        done
        if [ "$status" != 0 ]; then
            result="$status"
            break
        fi
    done
    rm -f "$log"
    [ "${#crashedOrders[@]}" = 0 ] \
        || echo "ci: validator: crashed after its result line in orders: ${crashedOrders[*]}"
    echo "ci: validator: reran $reruns of $runs runs"
    return "$result"
}
