/*
 * Times a full software paint of one 3D view, set up once before the loop, and reports the frame's
 * triangle and primitive counts.
 */
#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
#include "tests/gui/ui3d/TubePreamp3DViewTestAccess.h"
#include "ui3d/views/preamp/TubePreamp3DView.h"

namespace
{
// The TP-91 view painted whole with its detailed tags, on the top side and mid-flip.
void BM_PreampViewFullPaint (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    qrv::ui3d::TubePreamp3DView view;
    view.setSize ((int) state.range (0), (int) state.range (1));
    view.setTagsEnabled (true);
    qrv::ui3d::TubePreamp3DView::State s;
    s.outputMeter = 0.8f;
    s.percussionBusLevel = 0.6f;
    view.setState (s);
    const qrv::ui3d::TubePreamp3DViewTestAccess inside (view);
    // A non-zero third argument sets the roll to a quarter turn by hand: { 1180, 381, 1 } paints
    // mid-flip, { 1180, 381, 0 } keeps the roll the view already has.
    if (state.range (2) != 0)
        inside.flipRoll() = juce::MathConstants<float>::halfPi;
    paintWholeViewEachIteration (state, view, inside.zbuffer());
}
BENCHMARK (BM_PreampViewFullPaint)
    ->Args ({ 1180, 381, 0 })
    ->Args ({ 1180, 381, 1 })
    ->Args ({ 1200, 540, 0 })
    ->Unit (benchmark::kMillisecond);
} // namespace
