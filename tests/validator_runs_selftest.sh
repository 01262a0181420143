#!/usr/bin/env bash
# CI's validator runs with a stand-in validator that acts out one outcome a run: a crash after the result line runs
# once more, once in the whole call; a second such crash, in the same order or another, a crash before the result
# line and a failed test fail at once; CI names the orders that crashed after their result line and says how many
# runs it reran.
set -u
source "$(cd "$(dirname "$0")/.." && pwd)/scripts/validator_runs.sh"
with_display() { "$@"; }
# The stand-in's crashes leave no core file behind.
ulimit -c 0
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The stand-in takes its outcome from the next line of $scratch/outcomes and counts its runs in $scratch/runs.
cat > "$scratch/validator" <<'EOF'
#!/usr/bin/env bash
echo run >> "$SCRATCH/runs"
outcome="$(sed -n "$(wc -l < "$SCRATCH/runs")p" "$SCRATCH/outcomes")"
echo "Starting tests in: pluginval / Automation..."
case "$outcome" in
    pass) echo SUCCESS ;;
    crash-after) echo SUCCESS; kill -SEGV $$ ;;
    crash-before) kill -SEGV $$ ;;
    fail) echo "!!! Test 1 failed: a parameter's value text did not round-trip"; echo "*** FAILED: 1 TESTS"; exit 1 ;;
esac
EOF
chmod +x "$scratch/validator"
export SCRATCH="$scratch"

failed=0
# outcomes, one a run | orders | status | runs | orders named as crashed after the result line | rerun line
while IFS='|' read -r outcomes orders expectedStatus expectedRuns expectedCrashed expectedLine; do
    printf '%s\n' $outcomes > "$scratch/outcomes"
    rm -f "$scratch/runs"
    output="$(set -e; validator_runs "$scratch/validator" "$scratch/Organ.vst3" $orders 2>&1)"
    status=$?
    runs="$(wc -l < "$scratch/runs")"
    echo "[$outcomes] on orders [$orders]: status $status after $runs runs"
    if [ "$status" != "$expectedStatus" ] || [ "$runs" != "$expectedRuns" ]; then
        echo "FAIL: expected status $expectedStatus after $expectedRuns runs:"
        echo "$output"
        failed=1
    fi
    crashedLine="$(grep '^ci: validator: crashed after' <<< "$output")"
    expectedCrashedLine="${expectedCrashed:+ci: validator: crashed after its result line in orders: $expectedCrashed}"
    [ "$crashedLine" = "$expectedCrashedLine" ] \
        || { echo "FAIL: the crashed orders' line is \"$crashedLine\", not \"$expectedCrashedLine\""; failed=1; }
    [ "$(tail -n 1 <<< "$output")" = "ci: validator: $expectedLine" ] \
        || { echo "FAIL: the last line is not \"ci: validator: $expectedLine\""; failed=1; }
done <<'EOF'
crash-after pass|default|0|2|default|reran 1 of 1 runs
crash-before pass|default|139|1||reran 0 of 1 runs
fail pass|default|1|1||reran 0 of 1 runs
crash-after crash-after pass|default|139|2|default|reran 1 of 1 runs
pass crash-after pass pass|default 7 12|0|4|7|reran 1 of 3 runs
pass crash-before pass|default 7 12|139|2||reran 0 of 2 runs
crash-after pass crash-after pass crash-after pass|default 7 12|139|3|default 7|reran 1 of 2 runs
pass crash-after pass pass crash-after pass|default 7 12 19|139|5|7 19|reran 1 of 4 runs
EOF
exit "$failed"
