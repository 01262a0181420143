/*
 * Moves drawbar registrations between the preset tables, the four stored sets and the live drawbar
 * parameters of each manual. Selecting a program or preset key copies steps into the live
 * parameters through setParamSteppedRT. The selected key then decides which set shares its edits
 * with the live drawbars, and whether a B bank read comes from them. The factory reset puts
 * parameters, sets, keys and the other console settings back together.
 */
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Brings a step into 0..8, so 12 becomes 8 and -2 becomes 0.
int clampStep (int step) noexcept { return std::clamp (step, 0, qrv::kMaxDrawbarStep); }

const auto& liveDrawbarIds (bool lowerManual) noexcept
{
    return lowerManual ? NewProjectAudioProcessor::kLowerDrawbarParamIds : NewProjectAudioProcessor::kDrawbarParamIds;
}

bool isDrawbar (int drawbar) noexcept { return drawbar >= 0 && drawbar < qrv::kNumDrawbars; }

constexpr float kFactoryMicDistance = 0.25f;  // the cabinet microphones' distance as delivered

// Each manual's drawbars are declared in drawbar order, one after the other.
constexpr int kUpperDrawbarsFirst = ParameterSet::indexOf ("drawbar16");
constexpr int kLowerDrawbarsFirst = ParameterSet::indexOf ("lowerDrawbar16");
// liveDrawbarStep adds the drawbar number to the first index, so a parameter inserted inside
// either block must stop the build here instead of shifting the reads.
static_assert (ParameterSet::indexOf ("drawbar1") == kUpperDrawbarsFirst + qrv::kNumDrawbars - 1
               && ParameterSet::indexOf ("lowerDrawbar1") == kLowerDrawbarsFirst + qrv::kNumDrawbars - 1);
} // namespace

int NewProjectAudioProcessor::getNumPrograms()
{
    return kNumClassicRegistrations;
}

int NewProjectAudioProcessor::getCurrentProgram()
{
    return currentProgram.load (std::memory_order_relaxed);
}

const juce::String NewProjectAudioProcessor::getProgramName (int index)
{
    if (index < 0 || index >= kNumClassicRegistrations)
        return {};
    return kClassicRegistrations[(size_t) index].name;
}

void NewProjectAudioProcessor::changeProgramName (int, const juce::String&) {}

// Loads a registration with key B selected on both manuals: its B steps go to the live drawbars
// and the B sets, its A# steps only to their sets. An index outside the table changes nothing.
void NewProjectAudioProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= kNumClassicRegistrations)
        return;

    hostTeller.noteMessageThread();
    const auto& program = kClassicRegistrations[(size_t) index];
    currentProgram.store (index, std::memory_order_relaxed);

    for (int i = 0; i < qrv::kNumDrawbars; ++i)
    {
        setParamSteppedRT (kDrawbarParamIds[(size_t) i], (float) clampStep (program.upperB[(size_t) i]));
        setParamSteppedRT (kLowerDrawbarParamIds[(size_t) i], (float) program.lowerB[(size_t) i]);
    }
    // All four sets are overwritten, edits included, and assign clamps each step on the way in.
    presetSteps.assign (PresetDrawbarSets::upperB, program.upperB);
    presetSteps.assign (PresetDrawbarSets::upperASharp, program.upperASharp);
    presetSteps.assign (PresetDrawbarSets::lowerB, program.lowerB);
    presetSteps.assign (PresetDrawbarSets::lowerASharp, program.lowerASharp);

    setParamSteppedRT ("pedal16", (float) program.pedal16);
    setParamSteppedRT ("pedal8", (float) program.pedal8);

    // The live drawbars now carry the B steps, so the key must say B: getBankStep and setBankStep
    // use it to decide whether a B step is tied to the live drawbars.
    upperPresetKey.store (kPresetKeyB, std::memory_order_relaxed);
    lowerPresetKey.store (kPresetKeyB, std::memory_order_relaxed);

    setParamSteppedRT ("vibratoMode", (float) std::clamp (program.vibratoMode, 0, 5));
    setParamNormalizedRT ("vibratoEnabled", program.vibratoOn ? 1.0f : 0.0f);
    setParamNormalizedRT ("percEnabled", program.percOn ? 1.0f : 0.0f);
    setParamNormalizedRT ("percSoft", program.percSoft ? 1.0f : 0.0f);
    setParamNormalizedRT ("percFast", program.percFast ? 1.0f : 0.0f);
    setParamNormalizedRT ("percThird", program.percThird ? 1.0f : 0.0f);

    setParamSteppedRT ("rotarySpeed", (float) std::clamp (program.rotarySpeed, 0, 2));
}

void NewProjectAudioProcessor::selectUpperPresetKey (int key) noexcept
{
    selectPresetKey (false, key);
}

void NewProjectAudioProcessor::selectLowerPresetKey (int key) noexcept
{
    selectPresetKey (true, key);
}

// Records the key and copies its steps to the manual's live drawbars. Keys are clamped to 0..11:
// -3 acts as key 0, which sets every drawbar to 0, and 15 acts as key 11.
void NewProjectAudioProcessor::selectPresetKey (bool lowerManual, int key) noexcept
{
    const int selected = std::clamp (key, 0, kPresetKeyB);
    (lowerManual ? lowerPresetKey : upperPresetKey).store (selected, std::memory_order_relaxed);

    DrawbarSteps steps {};
    // This tests the unclamped key, but the index still fits the ten-entry tables, since anything
    // below 10 clamps to 0..9. Anything above 10 reads the B set.
    if (key < kPresetKeyASharp)
        steps = (lowerManual ? kLowerConsolePresets : kUpperConsolePresets)[(size_t) selected];
    else
        for (int i = 0; i < qrv::kNumDrawbars; ++i)
            steps[(size_t) i] = presetSteps.get (key == kPresetKeyASharp ? PresetDrawbarSets::aSharpSet (lowerManual)
                                                                        : PresetDrawbarSets::bSet (lowerManual), i);

    const auto& ids = liveDrawbarIds (lowerManual);
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
        setParamSteppedRT (ids[(size_t) i], (float) clampStep (steps[(size_t) i]));
}

int NewProjectAudioProcessor::presetKeyOf (bool lowerManual) const noexcept
{
    return (lowerManual ? lowerPresetKey : upperPresetKey).load (std::memory_order_relaxed);
}

// Reads the raw value, which is in steps and not normalised. Callers must keep drawbar within
// 0..8, because a number outside would give the index of a different parameter.
int NewProjectAudioProcessor::liveDrawbarStep (bool lowerManual, int drawbar) const noexcept
{
    auto* raw = rawParam ((lowerManual ? kLowerDrawbarsFirst : kUpperDrawbarsFirst) + drawbar);
    if (raw == nullptr)
        return 0;
    const float value = raw->load (std::memory_order_relaxed);
    // Finiteness is tested first because lround has no defined result for NaN or infinity. A value
    // of 6.6 reads as 7.
    return std::isfinite (value) ? clampStep ((int) std::lround (value)) : 0;
}

int NewProjectAudioProcessor::getBankStep (bool lowerManual, bool bBank, int drawbar) const noexcept
{
    if (! isDrawbar (drawbar))
        return 0;
    // While key B is selected the live drawbars stand in for the B set, so moves made directly on
    // the parameters show up here.
    if (bBank && presetKeyOf (lowerManual) == kPresetKeyB)
        return liveDrawbarStep (lowerManual, drawbar);
    return presetSteps.get (bBank ? PresetDrawbarSets::bSet (lowerManual) : PresetDrawbarSets::aSharpSet (lowerManual), drawbar);
}

// Stores the step in the bank's set and, if that bank's key is selected, sends it to the live
// drawbar too. With key A# selected, a B edit waits in its set until selectPresetKey copies it.
void NewProjectAudioProcessor::setBankStep (bool lowerManual, bool bBank, int drawbar, int step) noexcept
{
    if (! isDrawbar (drawbar))
        return;
    const int s = clampStep (step);
    presetSteps.set (bBank ? PresetDrawbarSets::bSet (lowerManual) : PresetDrawbarSets::aSharpSet (lowerManual), drawbar, s);
    if (presetKeyOf (lowerManual) == (bBank ? kPresetKeyB : kPresetKeyASharp))
        setParamSteppedRT (liveDrawbarIds (lowerManual)[(size_t) drawbar], (float) s);
}

// In these wrappers the first flag picks the lower manual and the second the B bank.
int NewProjectAudioProcessor::getUpperASharpDrawbarStep (int drawbar) const noexcept { return getBankStep (false, false, drawbar); }
int NewProjectAudioProcessor::getLowerASharpDrawbarStep (int drawbar) const noexcept { return getBankStep (true, false, drawbar); }
int NewProjectAudioProcessor::getUpperBDrawbarStep (int drawbar) const noexcept { return getBankStep (false, true, drawbar); }
int NewProjectAudioProcessor::getLowerBDrawbarStep (int drawbar) const noexcept { return getBankStep (true, true, drawbar); }

void NewProjectAudioProcessor::setUpperASharpDrawbarStep (int drawbar, int step) noexcept { setBankStep (false, false, drawbar, step); }
void NewProjectAudioProcessor::setLowerASharpDrawbarStep (int drawbar, int step) noexcept { setBankStep (true, false, drawbar, step); }
void NewProjectAudioProcessor::setUpperBDrawbarStep (int drawbar, int step) noexcept { setBankStep (false, true, drawbar, step); }
void NewProjectAudioProcessor::setLowerBDrawbarStep (int drawbar, int step) noexcept { setBankStep (true, true, drawbar, step); }

// Routes a drawbar move by the selected key instead of a named bank. With upper key 4 selected,
// moving drawbar 2 to 6 changes the third step of the upper B set and leaves the live drawbar
// alone.
void NewProjectAudioProcessor::applyDrawbarStepToPresetSet (bool lowerManual, int drawbar, int step) noexcept
{
    if (! isDrawbar (drawbar))
        return;
    const int s = clampStep (step);
    const int key = presetKeyOf (lowerManual);
    if (key == kPresetKeyASharp)
    {
        presetSteps.set (PresetDrawbarSets::aSharpSet (lowerManual), drawbar, s);
        setParamSteppedRT (liveDrawbarIds (lowerManual)[(size_t) drawbar], (float) s);
        return;
    }
    // On a fixed key the sounding registration belongs to that key, so the edit only goes into the B set.
    presetSteps.set (PresetDrawbarSets::bSet (lowerManual), drawbar, s);
    if (key == kPresetKeyB)
        setParamSteppedRT (liveDrawbarIds (lowerManual)[(size_t) drawbar], (float) s);
}

RegistrationSteps NewProjectAudioProcessor::getCurrentRegistrationSteps() const noexcept
{
    RegistrationSteps result;
    // Reads the upper manual's live steps, whatever preset key is selected.
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
        result.steps[(size_t) i] = liveDrawbarStep (false, i);
    return result;
}

void NewProjectAudioProcessor::resetToFactoryDefaults()
{
    for (int i = 0; i < ParameterSet::kNumParameters; ++i)
    {
        auto* parameter = parameterAt (i);
        if (parameter == nullptr)
            continue;
        // setParamNotifyingHost writes with Gesture::none, so the gesture around the change is
        // opened and closed here.
        parameter->beginChangeGesture();
        setParamNotifyingHost (ParameterSet::kTable[(size_t) i].id, parameter->getDefaultValue());
        parameter->endChangeGesture();
    }

    presetSteps.restoreFactory();
    upperPresetKey.store (kPresetKeyB);
    lowerPresetKey.store (kPresetKeyB);
    // Only the program number returns to 0; the registration of program 0 is not loaded.
    currentProgram.store (0);

    engine.applyLuthierVoicingPreset (0);
    engine.setLowerFoldbackEnabled (true);

    preampTubeAgeMode.store (0);
    cabinet.micModel = 0;
    cabinet.setMicDistance (kFactoryMicDistance);
    monoOutputMode.store (false);
    setChorusMixDepth (kDefaultChorusMixDepth);
    kestroBassEqDb.store (0.0f);
    kestroTrebleEqDb.store (0.0f);
    kestroDirectDiBlend.store (0.0f);

    // The console saved by the tribute registration belongs to the settings just discarded.
    discardTributeSnapshot();
    setKestroTributeMode (false, true);

    sustainControlsRotary.store (false);
    pitchBendRotary.store (true);
    engine.waterfallAssistEnabled = true;
    midiPresetKeys.store (true);

    splitEnabled.store (false);
    splitPointMidiNote.store (NoteRouting::Settings {}.splitPoint);
    splitLowerOctaveUp.store (false);
    learnSplitPointPending.store (false);
    octaveShift.store (0);
    testToneEnabled.store (false);
    // This raises a request; no notes are reset in this call itself.
    resetNotesPending.store (true);
}
