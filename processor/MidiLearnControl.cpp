/*
 * Turns controller messages into parameter changes through the learned bindings.
 * applyLearnedMidiControl tests a message against the whole table, then either flips the parameter
 * on a press or scales the value into a normalised setting, a pedal step or a drawbar step.
 * setDrawbarStepFromCC skips the matching and drives a given drawbar directly, but honours the
 * same invert flags. The remaining methods start a learn or edit the table by parameter ID.
 */
#include "processor/PluginProcessor.h"

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
// indexOf gives -1 for an unknown ID, so removing this one from the learnable list stops the build
// at the assert below.
constexpr int kRotarySpeedLearnIndex = MidiLearnTable::indexOf (std::string_view ("rotarySpeed"));
constexpr int kFirstLowerDrawbarLearnIndex = qrv::kNumDrawbars;       // 9..17
constexpr int kFirstPedalLearnIndex = 2 * qrv::kNumDrawbars;          // 18, 19
constexpr int kSwitchThreshold = 64;
constexpr int kSpeedSlow = 1;
constexpr int kSpeedFast = 2;

static_assert (kRotarySpeedLearnIndex >= 0, "the rotary speed is learnable");
} // namespace

void NewProjectAudioProcessor::startMidiLearnForParam (const juce::String& paramId)
{
    // Replaces any learn already waiting. An ID that is not learnable stores -1, which cancels it.
    midiLearn.learnPendingIndex.store (MidiLearnTable::indexOf (paramId));
}

void NewProjectAudioProcessor::setLearnedCC (const juce::String& paramId, int controller, int channel)
{
    const int index = MidiLearnTable::indexOf (paramId);
    if (index < 0)
        return;

    midiLearn.setController (index, juce::jlimit (MidiLearnTable::kUnmapped, MidiLearnTable::kPitchWheel, controller),
                             juce::jlimit (MidiLearnTable::kAnyChannel, kNumMidiChannels, channel));
}

void NewProjectAudioProcessor::clearAllMidiLearnMappings()
{
    midiLearn.clearAll();
}

bool NewProjectAudioProcessor::applyLearnedMidiControl (int controller, int value, int channel)
{
    const int v = juce::jlimit (0, 127, value);
    const bool globalInvert = invertDrawbarCCs.load (relaxed);
    bool matched = false;

    // The scan does not stop at a match, so one controller can drive several parameters.
    for (int i = 0; i < MidiLearnTable::kNumLearnable; ++i)
    {
        // One snapshot of the binding: its controller, channel and modes belong together.
        const auto mapping = midiLearn.mapping (i);
        if (! MidiLearnTable::matches (mapping, controller, channel))
            continue;

        // Set even when nothing changes, such as on a button release, so the return value means
        // that a binding took the message.
        matched = true;
        const auto slot = (size_t) i;
        const char* id = kLearnableParamIds[slot];

        if (mapping.toggle)
        {
            const bool pressed = v >= kSwitchThreshold;
            // Only the step from below 64 to 64 or more flips the parameter: 0, 127, 127, 0 flips
            // it once. The latch is stored on each matching message, so a release arms the next
            // press.
            if (pressed && ! midiLearn.learnLastState[slot].load (relaxed))
                toggleLearnedParameter (i);
            midiLearn.learnLastState[slot].store (pressed, relaxed);
            continue;
        }

        const bool drawbarOrPedal = MidiLearnTable::isDrawbarOrPedal (i);
        // For drawbars and pedals the two invert flags cancel each other when both are set; other
        // parameters ignore the global one.
        const bool inverted = drawbarOrPedal ? mapping.inverted != globalInvert : mapping.inverted;
        // Inverting before the step conversion mirrors the travel: 100 gives step 7 as it is, but
        // becomes 27 and gives step 1 when inverted.
        const int u = inverted ? 127 - v : v;

        if (! drawbarOrPedal)
            setParamNormalizedRT (id, (float) u / 127.0f);
        else if (i >= kFirstPedalLearnIndex)
            setParamSteppedRT (id, (float) drawbarStepFromControllerValue (u));
        else
            applyDrawbarStepToPresetSet (i >= kFirstLowerDrawbarLearnIndex, i % qrv::kNumDrawbars,
                                         drawbarStepFromControllerValue (u));
    }

    return matched;
}

void NewProjectAudioProcessor::toggleLearnedParameter (int learnIndex)
{
    const char* id = kLearnableParamIds[(size_t) learnIndex];

    if (learnIndex == kRotarySpeedLearnIndex)
    {
        // Any speed below fast goes to fast, and fast goes to slow, so a press never selects a
        // value below slow.
        setParamSteppedRT (id, (float) (currentRotarySpeed() < kSpeedFast ? kSpeedFast : kSpeedSlow));
        return;
    }

    const auto* record = hostTeller.find (id);
    if (record == nullptr || record->rawValue == nullptr)
        return;

    // The raw value is brought to 0..1 so that one halfway test fits any range. The result is
    // always an end of the range: 0.3 goes to 1 and 0.5 goes to 0.
    const float normalised = record->parameter->convertTo0to1 (record->rawValue->load (relaxed));
    setParamNormalizedRT (id, normalised >= 0.5f ? 0.0f : 1.0f);
}

void NewProjectAudioProcessor::setDrawbarStepFromCC (bool lowerManual, int drawbarIndex, int value)
{
    if (drawbarIndex < 0 || drawbarIndex >= qrv::kNumDrawbars)
        return;

    // The invert flag is read from the drawbar's own binding, whether or not a controller is
    // mapped there; lower drawbar 3 reads index 12.
    const int learnIndex = drawbarIndex + (lowerManual ? kFirstLowerDrawbarLearnIndex : 0);
    const int v = juce::jlimit (0, 127, value);
    const bool inverted = midiLearn.mapping (learnIndex).inverted != invertDrawbarCCs.load (relaxed);
    applyDrawbarStepToPresetSet (lowerManual, drawbarIndex, drawbarStepFromControllerValue (inverted ? 127 - v : v));
}
