/*
 * Gives the generator-view tests a sized view whose callbacks write into one list of calls. A test
 * drives view, reads and changes its inner state through inside, and then asks count or last what
 * the view reported. defaultState supplies a record to edit and pass to setState, and paint
 * renders the view, with an optional PNG copy.
 */
#pragma once

#include "gui/GuiTestSupport.h"
#include "gui/ui3d/TonewheelGenerator3DViewTestAccess.h"
#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"

#include <cstdlib>
#include <functional>
#include <vector>

using TonewheelAccess = qrv::ui3d::TonewheelGenerator3DViewTestAccess;

// Shared pieces of the generator-view tests: a view at a chosen size with a recorder on every slot.
namespace qrvtest
{
using GeneratorView = qrv::ui3d::TonewheelGenerator3DView;

// Every slot call, in order: the slot's name and its arguments.
struct GeneratorSlotCall
{
    juce::String slot;
    // Stays -1 for slots that carry no wheel or preset number.
    int index = -1;
    float value = 0.0f;
};

struct GeneratorViewFixture
{
    explicit GeneratorViewFixture (int width = 1200, int height = 500)
    {
        view.setBounds (0, 0, width, height);
        // Builds a recorder for the slots that pass a wheel and a value. These lambdas hold this,
        // so a fixture has to stay where it was built and must not be copied or moved.
        auto rec = [this] (const char* name) { return [this, name] (int i, float v) { calls.push_back ({ name, i, v }); }; };
        view.onWheelSelected = [this] (int w) { calls.push_back ({ "selected", w, 0.0f }); };
        view.onWheelTrimChanged = rec ("trim");
        view.onWheelH2Changed = rec ("h2");
        view.onWheelH3Changed = rec ("h3");
        view.onVoicingConditionSelected = [this] (int k) { calls.push_back ({ "preset", k, 0.0f }); };
        view.onLoadCalibrationRequested = [this] { calls.push_back ({ "load" }); };
        view.onSaveCalibrationRequested = [this] { calls.push_back ({ "save" }); };
        view.onKeyClickLevelChanged = [this] (float v) { calls.push_back ({ "click", -1, v }); };
        view.onClickScrubChanged = [this] (float v) { calls.push_back ({ "scrub", -1, v }); };
        view.onLeakageLevelChanged = [this] (float v) { calls.push_back ({ "leak", -1, v }); };
        view.onMasterTuneChanged = [this] (float v) { calls.push_back ({ "tune", -1, v }); };
    }

    // A record as the deck would build it at rest: defaults, wheel 46 selected.
    GeneratorView::State defaultState() const
    {
        GeneratorView::State s = inside.state();
        // Uses the deck's last adopted wheel and not the view's own selection, so passing the
        // record back does not look like a new choice by the deck.
        s.selectedWheel = inside.lastAdoptedDeckWheel();
        return s;
    }

    juce::Image paint()
    {
        auto image = render (view);
        if (const char* dir = std::getenv ("QRV_DUMP_PNG"))
        {
            juce::File file (juce::String (dir) + "/tonewheel_" + juce::String (view.getWidth()) + "x" + juce::String (view.getHeight()) + "_" + juce::String (++dumps) + ".png");
            // A JUCE FileOutputStream appends to an existing file, so an image from an earlier run
            // has to go first.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
        return image;
    }

    int count (const juce::String& slot) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.slot == slot ? 1 : 0;
        return n;
    }

    // Searches from the newest call back and gives null when the slot never fired. The pointer is
    // good only until another call is recorded, since the vector may move.
    const GeneratorSlotCall* last (const juce::String& slot) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->slot == slot)
                return &*it;
        return nullptr;
    }

    GeneratorView view;
    // Bound to view, so it has to be declared after it: members are built in this order.
    TonewheelAccess inside { view };
    std::vector<GeneratorSlotCall> calls;
    int dumps = 0;
};
} // namespace qrvtest
