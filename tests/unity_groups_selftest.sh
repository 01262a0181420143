#!/usr/bin/env bash
# The batching check on a small scratch tree: a unit's helper function with a one-letter capital name must
# keep it out of a batch whose other unit gives that name to a type, while two tests' TEST(...) uses
# declare nothing and share a batch freely.
set -u
script="$(cd "$(dirname "$0")/.." && pwd)/scripts/unity_groups.py"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree"/scripts "$tree"/cmake "$tree"/ui3d/views/stage "$tree"/ui3d/views/chassis "$tree"/tests/gui
cp "$script" "$tree"/scripts/
cat > "$tree"/ui3d/views/stage/Stage.cpp <<'EOF'
namespace qrv
{
namespace
{
using C = juce::Colour;
} // namespace
} // namespace qrv
EOF
cat > "$tree"/ui3d/views/chassis/Chassis.cpp <<'EOF'
namespace qrv
{
namespace
{
using juce::Colour;

Colour C (unsigned argb)
{
    return Colour (argb);
}
} // namespace
} // namespace qrv
EOF
for name in One Two; do
    cat > "$tree"/tests/gui/${name}Test.cpp <<'EOF'
namespace
{
TEST (Batch, Case)
{
}
} // namespace
EOF
done
cat > "$tree"/cmake/UnityGroups.cmake <<'EOF'
set(QRV_UNITY_GROUPS_Quorvane91
    "ui3d/views/stage/Stage.cpp ui3d/views/chassis/Chassis.cpp"
)
set(QRV_UNITY_GROUPS_gui_tests
    "tests/gui/OneTest.cpp tests/gui/TwoTest.cpp"
)
EOF

output="$(python3 "$tree"/scripts/unity_groups.py --check)"
status=$?
echo "$output"
failed=0
[ "$status" -ne 0 ] || { echo "FAIL: the clashing batch passed"; failed=1; }
grep -qF "ui3d/views/stage/Stage.cpp and ui3d/views/chassis/Chassis.cpp: may no longer share a batch of Quorvane91" <<< "$output" \
    || { echo "FAIL: the helper C and the alias C were not reported"; failed=1; }
if grep -q "OneTest.cpp" <<< "$output"; then
    echo "FAIL: two tests' TEST uses were taken for a clash"
    failed=1
fi
exit "$failed"
