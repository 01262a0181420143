#include "ui/editor/PluginEditor.h"

namespace
{
using Scheme = PhysicalDrawbarComponent::HandleColorScheme;
constexpr std::array<Scheme, qrv::kNumDrawbars> kSchemes { Scheme::brown, Scheme::brown, Scheme::white, Scheme::white, Scheme::black,
                                                           Scheme::white, Scheme::black, Scheme::black, Scheme::white };
} // namespace

void NewProjectAudioProcessorEditor::wireDrawbarBanks()
{
    auto& p = audioProcessor;
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
    {
        const juce::String label (NewProjectAudioProcessor::kDrawbarNames[(size_t) i]);
        const auto scheme = kSchemes[(size_t) i];

        auto make = [&] (DrawbarBank& bank, std::function<int()> get, std::function<void (int)> set) {
            bank[(size_t) i] = std::make_unique<PhysicalDrawbarComponent> (std::move (get), std::move (set), label, scheme,
                                                                           std::function<void (bool)>());
            addAndMakeVisible (*bank[(size_t) i]);
        };
        make (upperASharpDrawbars, [&p, i] { return p.getUpperASharpDrawbarStep (i); }, [&p, i] (int v) { p.setUpperASharpDrawbarStep (i, v); });
        make (upperBDrawbars, [&p, i] { return p.getUpperBDrawbarStep (i); }, [&p, i] (int v) { p.setUpperBDrawbarStep (i, v); });
        make (lowerASharpDrawbars, [&p, i] { return p.getLowerASharpDrawbarStep (i); }, [&p, i] (int v) { p.setLowerASharpDrawbarStep (i, v); });
        make (lowerBDrawbars, [&p, i] { return p.getLowerBDrawbarStep (i); }, [&p, i] (int v) { p.setLowerBDrawbarStep (i, v); });
    }

    const char* pedalIds[] { "pedal16", "pedal8" };
    const char* pedalLabels[] { "16'", "8'" };
    for (size_t k = 0; k < pedalDrawbars.size(); ++k)
    {
        pedalDrawbars[k] = std::make_unique<PhysicalDrawbarComponent> (*p.apvts.getParameter (pedalIds[k]), pedalLabels[k], Scheme::brown,
                                                                       std::function<void()>());
        addAndMakeVisible (*pedalDrawbars[k]);
    }
}
