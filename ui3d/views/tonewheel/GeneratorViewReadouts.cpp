/*
 * Turns the stored record and the current selection into the strings the view keeps for drawing.
 * refreshDynamicReadouts rounds its inputs into a signature and returns early when that and the
 * status message match the last build; otherwise it stores both and rewrites the texts. The
 * helpers fix number format and zone wording, so a figure reads alike wherever it appears. It
 * copies from wheelLabels, so those must be built before the first call.
 */
#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"

#include <algorithm>
#include <cmath>

// The changing texts of the generator view, rebuilt only when something they show has moved.
namespace qrv::ui3d
{
namespace
{
const juce::String& separator()
{
    // fromUTF8 is needed because juce::String takes a plain char literal as ASCII; the static
    // builds the text once, on first use.
    static const juce::String s = juce::String::fromUTF8 (" \xc2\xb7 ");
    return s;
}

juce::String oneDecimal (float value)
{
    return juce::String (value, 1);
}

juce::String signedTrim (float trim)
{
    // Zero gets the plus sign, and abs keeps a negative zero, which also passes the >= test, from
    // reading "+-0.0".
    return trim >= 0.0f ? "+" + oneDecimal (std::abs (trim)) : oneDecimal (trim);
}

std::int32_t rounded (float value)
{
    return (std::int32_t) std::lround (value);
}

juce::String presetName (int preset)
{
    return preset >= 0 && preset <= 3 ? juce::String (generator::kPresetNames[(std::size_t) preset]) : juce::String ("CUSTOM CAL");
}

juce::String zoneText (int wheel, int preset)
{
    const auto& s = separator();
    // Wheels count from 0 and the tests run upward, each relying on the one before: 0..11, 12..42,
    // 43..47, then the rest. Wheel 45 fails the first two and ends in ZONE 3.
    if (wheel < 12)
        return "ZONE 1" + s + "COMPLEX CAM DIRECT";
    if (wheel < 43)
        return "ZONE 2" + s + "CU EDDY RING";
    if (wheel < 48)
        return "ZONE 3" + s + "XFMR COUPLED";
    return "ZONE 4" + s + "TUNED LC (" + presetName (preset) + ")";
}
} // namespace

void TonewheelGenerator3DView::refreshDynamicReadouts (bool force)
{
    const int w = std::clamp ((int) selectedWheel, 0, kNumWheels - 1);
    const int c = std::clamp ((int) selectedCompartment, 0, generator::kCompartments - 1);
    const auto wi = (std::size_t) w;
    const int teeth = std::max ((int) state.wheelTeeth[wi], 2);
    const float hz = state.wheelFrequencyHz[wi];
    const float trim = state.wheelUserTrimDb[wi];
    const float h2 = state.wheelUserH2Scale[wi];
    const float h3 = state.wheelUserH3Scale[wi];

    // The RPM line: speed below 0 means "unknown", taken from the running flag.
    const float speed = state.motorSpeed >= 0.0f ? state.motorSpeed : (state.motorRunning ? 1.0f : 0.0f);
    // At the reference tune, speed 1 gives 1200 and speed 0.5 gives 600; a tune 1% higher gives
    // 1212 at full speed.
    const int rpm = rounded (state.masterTuneHz / generator::kTuneReferenceHz * speed * 1200.0f);
    // At most one of the three states holds, because each later one excludes those before it.
    // Speed 0.5 with no start contact matches none and falls through to the plain RPM text.
    const bool cranking = state.motorStartContact > 0.15f || state.motorStartHeld;
    const bool synced = ! cranking && state.motorLocked && speed > 0.85f && state.motorRunEnabled;
    const bool stalled = ! cranking && ! synced && speed <= 0.05f;

    ReadoutSignature sig;
    // Each factor keeps at least the decimals its text prints, so smaller jitter rebuilds nothing:
    // 440.001 Hz and 440.002 Hz both give 44000. A new input to the texts needs an entry here, and
    // the array size must grow with it.
    sig.values = { w, c, teeth, rounded (hz * 100.0f), rounded (trim * 10.0f), rounded (h2 * 100.0f), rounded (h3 * 100.0f),
                   state.luthierVoicingPreset, state.activeKeyCount, viewMode, rounded (state.keyClickLevel * 100.0f),
                   rounded (state.clickScrub * 100.0f), rounded (state.leakageLevel * 100.0f), rounded (state.masterTuneHz * 10.0f) };
    sig.motorRunning = state.motorRunning;
    sig.barsInCompartmentOrder = barsInCompartmentOrder;
    // The flags stand beside the rpm because the wording can change while the number does not, as
    // when the start contact rises from 0.1 to 0.2.
    sig.motorValues = { rpm, cranking ? 1 : 0, synced ? 1 : 0, stalled ? 1 : 0, state.motorRunEnabled ? 1 : 0 };

    if (! force && sig == readoutSignature && state.statusMessage == lastStatusMessage)
        return;
    readoutSignature = sig;
    lastStatusMessage = state.statusMessage;

    const auto& S = separator();
    const juce::String C = "C" + juce::String (c + 1);
    const juce::String& L = wheelLabels[wi];
    const juce::String F = oneDecimal (hz);
    const juce::String T = juce::String (teeth) + "T";
    const juce::String trimText = signedTrim (trim);
    // 0 dB is a gap of 18 mil and a louder wheel sits closer: +6 dB gives about 9.0, while -12 dB
    // works out at 71.7 and is held at 68.
    const float gap = std::clamp (18.0f * std::pow (10.0f, -trim / 20.0f), 4.5f, 68.0f);
    const juce::String G = oneDecimal (gap);
    const float outputMv = std::pow (10.0f, trim / 20.0f) * kOrlemFactoryMvRms[wi];
    const juce::String H2 = juce::String (h2, 2), H3 = juce::String (h3, 2);
    const juce::String leakPct = juce::String (rounded (state.leakageLevel * 100.0f));

    compartmentCounterText = C + "/24";
    if (cranking)
        rpmText = juce::String (rpm) + " RPM CRANK";
    else if (synced)
        rpmText = "1200 RPM SYNC";
    else if (stalled)
        rpmText = state.motorRunEnabled ? "0 RPM STALL" : "0 RPM";
    else
        rpmText = juce::String (rpm) + " RPM";

    footerStatusText = C + S + L + S + F + " Hz" + S + T + S + "Gap " + G + " mil" + " (" + trimText + " dB)";
    footerStatusCompactText = C + S + L + S + F + " Hz" + S + trimText + " dB";
    trimCardTitleText = "AIR GAP: " + G + " mil  (" + trimText + " dB)";
    pickupLegendText = C + S + L + S + F + " Hz" + S + T;
    scopeTitleText = "PICKUP EMF & LC FILTER";
    scopeWheelText = "WHEEL " + L + S + F + " Hz" + S + T;
    scopeZoneText = zoneText (w, state.luthierVoicingPreset);
    scopeOutputText = "OUT: " + oneDecimal (outputMv) + " mV RMS (" + trimText + " dB)" + S + "H2: " + H2 + S + "H3: " + H3;
    scopeGapText = "AIR-GAP: " + G + " mil" + S + "STRAY LEAK: " + leakPct + "%";
    dockStatusText = L + S + F + " Hz" + S + trimText + " dB" + S + "H2 " + H2 + S + "H3 " + H3;
    // Appended only when there is a message, so the line never ends in a bare separator.
    if (state.statusMessage.isNotEmpty())
        dockStatusText << S << state.statusMessage;

    miniSliderTexts[0] = "CLICK " + juce::String (rounded (state.keyClickLevel * 100.0f)) + "%";
    miniSliderTexts[1] = "SCRUB " + juce::String (rounded (state.clickScrub * 100.0f)) + "%";
    miniSliderTexts[2] = "LEAK " + leakPct + "%";
    miniSliderTexts[3] = "A=" + oneDecimal (state.masterTuneHz);

    for (int k = 0; k < generator::kSlotsPerCompartment; ++k)
    {
        // Terminals count from 0 but are printed from 1: compartment index 17 covers 68..71, shown
        // as T69 to T72.
        const int j = generator::kSlotsPerCompartment * c + k;
        const int slotWheel = generator::wheelAtTerminal (j);
        if (slotWheel >= 0)
            slotLabels[(std::size_t) k] = wheelLabels[(std::size_t) slotWheel] + " ("
                                          + juce::String (std::max ((int) state.wheelTeeth[(std::size_t) slotWheel], 2)) + "T | T"
                                          + juce::String (j + 1) + ")";
        else
            slotLabels[(std::size_t) k] = "-- (BLANK BALANCING WHEEL | T" + juce::String (j + 1) + ")";
    }
}
} // namespace qrv::ui3d
