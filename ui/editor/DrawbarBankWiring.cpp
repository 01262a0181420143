/*
 * Creates the editor's drawbars: four banks of nine, for the A# and B preset keys of both manuals,
 * and the pedal drawbars. Each bank drawbar reaches the processor through three callbacks that
 * read its step, write it and bracket a drag, so a bank can be edited whether or not its preset
 * key is the live one. Pedal drawbars are bound straight to their parameters instead.
 */
#include "ui/editor/PluginEditor.h"

#include "processor/PresetKeyTables.h"

namespace
{
using Scheme = PhysicalDrawbarComponent::HandleColorScheme;
// Indexed by drawbar and shared by all four banks.
constexpr std::array<Scheme, qrv::kNumDrawbars> kSchemes { Scheme::brown, Scheme::brown, Scheme::white, Scheme::white, Scheme::black,
                                                           Scheme::white, Scheme::black, Scheme::black, Scheme::white };

// One of the four bank rows: which manual and which adjustable preset key it stands for.
struct BankWiring
{
    // Names the editor's array without needing an editor, so the table can be built before any
    // drawbar exists.
    NewProjectAudioProcessorEditor::DrawbarBank NewProjectAudioProcessorEditor::*bank;
    bool lowerManual;
    int presetKey;
};
} // namespace

void NewProjectAudioProcessorEditor::wireDrawbarBanks()
{
    const BankWiring banks[] {
        { &NewProjectAudioProcessorEditor::upperASharpDrawbars, false, kPresetKeyASharp },
        { &NewProjectAudioProcessorEditor::upperBDrawbars, false, kPresetKeyB },
        { &NewProjectAudioProcessorEditor::lowerASharpDrawbars, true, kPresetKeyASharp },
        { &NewProjectAudioProcessorEditor::lowerBDrawbars, true, kPresetKeyB },
    };

    for (int i = 0; i < qrv::kNumDrawbars; ++i)
    {
        const juce::String label (NewProjectAudioProcessor::kDrawbarNames[(size_t) i]);
        const juce::String upperId (NewProjectAudioProcessor::kDrawbarParamIds[(size_t) i]);
        const juce::String lowerId (NewProjectAudioProcessor::kLowerDrawbarParamIds[(size_t) i]);
        const juce::String upperLearnName = "Upper Drawbar " + label;
        const juce::String lowerLearnName = "Lower Drawbar " + label;

        for (const auto& wiring : banks)
        {
            const bool lower = wiring.lowerManual;
            // Two-way choice: a key other than B is treated as A#, so a third key would need its
            // own accessors below.
            const bool bSet = wiring.presetKey == kPresetKeyB;

            // The loop variables are captured by value because the drawbar keeps these callbacks
            // long after the loops have ended.
            std::function<int()> getStep = [this, i, lower, bSet] {
                auto& p = audioProcessor;
                return lower ? (bSet ? p.getLowerBDrawbarStep (i) : p.getLowerASharpDrawbarStep (i))
                             : (bSet ? p.getUpperBDrawbarStep (i) : p.getUpperASharpDrawbarStep (i));
            };
            std::function<void (int)> setStep = [this, i, lower, bSet] (int v) {
                auto& p = audioProcessor;
                if (lower)
                    bSet ? p.setLowerBDrawbarStep (i, v) : p.setLowerASharpDrawbarStep (i, v);
                else
                    bSet ? p.setUpperBDrawbarStep (i, v) : p.setUpperASharpDrawbarStep (i, v);
            };
            // Only the live bank moves a host parameter, so only its drag is a host gesture; the end is
            // always sent because the processor ends only a gesture it opened.
            std::function<void (bool)> onGesture = [this, i, lower, key = wiring.presetKey] (bool starting) {
                auto& p = audioProcessor;
                const char* id = (lower ? NewProjectAudioProcessor::kLowerDrawbarParamIds
                                        : NewProjectAudioProcessor::kDrawbarParamIds)[(size_t) i];
                // The live key is read when the drag starts. With B selected on the upper manual,
                // dragging an upper A# drawbar opens no gesture.
                if (! starting)
                    p.endGuiGesture (id);
                else if ((lower ? p.lowerPresetKey : p.upperPresetKey).load() == key)
                    p.beginGuiGesture (id);
            };

            auto& drawbar = (this->*wiring.bank)[(size_t) i];
            drawbar = std::make_unique<PhysicalDrawbarComponent> (std::move (getStep), std::move (setStep), label, kSchemes[(size_t) i],
                                                                  std::move (onGesture));
            // Both banks of a manual pass the same parameter ID, so learning from an A# or a B
            // drawbar addresses the same parameter.
            drawbar->onRightClick = [this, id = lower ? lowerId : upperId, name = lower ? lowerLearnName : upperLearnName] {
                audioProcessor.showMidiLearnPopupMenu (id, name, false);
            };
            addAndMakeVisible (*drawbar);
        }
    }

    const char* pedalIds[] { "pedal16", "pedal8" };
    const char* pedalLabels[] { "16'", "8'" };
    for (size_t k = 0; k < pedalDrawbars.size(); ++k)
    {
        pedalDrawbars[k] = std::make_unique<PhysicalDrawbarComponent> (*audioProcessor.apvts.getParameter (pedalIds[k]),
                                                                       ControlEdits::ofOrgan (audioProcessor, pedalIds[k]), pedalLabels[k],
                                                                       Scheme::brown, std::function<void()>());
        // Captures k alone and rebuilds the texts, since the local arrays above are gone by the
        // time of a click.
        pedalDrawbars[k]->onRightClick = [this, k] {
            const juce::String label (k == 0 ? "16'" : "8'");
            audioProcessor.showMidiLearnPopupMenu (k == 0 ? "pedal16" : "pedal8", "Pedal Drawbar " + label, false);
        };
        addAndMakeVisible (*pedalDrawbars[k]);
    }
}
