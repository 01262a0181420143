/*
 * Sets up the organ's processor and runs its audio callback. Each block applies pending motor and
 * note-reset requests, merges the on-screen notes with the host's MIDI, then alternates between
 * handling due events and rendering a slice. A slice passes through motor, engine, vibrato, preamp
 * and output stage in that order, since each works with what the earlier ones left in the buffers
 * or the motor state. Other threads hand in settings through atomics and a note queue, and read
 * back the levels published at the end of the block.
 */
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

#include "engine/DspPrimitives.h"
#include "ui/editor/PluginEditor.h"

namespace
{
// Meters for the console lights: a percussion strike fills its meter, which falls back like a lamp.
constexpr float kPercussionMeterDecaySeconds = 0.09f;
constexpr float kKeyClickFlashDecaySeconds = 0.055f;
// A peak of 0.3125 already fills the meter, as 0.3125 * 3.2 = 1.
constexpr float kPercussionMeterGain = 3.2f;

constexpr int kReverbEnabledIndex = ParameterSet::indexOf ("reverbEnabled");
constexpr int kReverbDecayIndex = ParameterSet::indexOf ("reverbDecay");
// The indices are looked up at compile time, so renaming either ID in the table stops the build
// instead of disabling the tail calculation.
static_assert (kReverbEnabledIndex >= 0 && kReverbDecayIndex >= 0);

// The standalone wrapper registers the application factory; a plug-in host does not.
bool runsAsStandaloneApplication()
{
    return juce::JUCEApplicationBase::createInstance != nullptr;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout NewProjectAudioProcessor::createParameterLayout()
{
    return ParameterSet::createLayout();
}

NewProjectAudioProcessor::NewProjectAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Quorvane91Parameters", createParameterLayout())
{
    // Looked up by ID once, so later access by table position needs no string search. The tree
    // owns what these pointers refer to.
    for (int i = 0; i < ParameterSet::kNumParameters; ++i)
    {
        rawParams[(size_t) i] = apvts.getRawParameterValue (ParameterSet::kTable[(size_t) i].id);
        parameters[(size_t) i] = apvts.getParameter (ParameterSet::kTable[(size_t) i].id);
    }

    for (auto* id : kAllRtParamIds)
        hostTeller.add (id, apvts.getParameter (id), apvts.getRawParameterValue (id));
    for (auto* id : kExtraRtParamIds)
        hostTeller.add (id, apvts.getParameter (id), apvts.getRawParameterValue (id));

    clearActiveMidiNotes();

    // Standalone, the player starts the motor; hosted, the organ is ready to sound.
    motor.setInitialState (! runsAsStandaloneApplication());
    applyMotorSpeedRatio();

    // The stages receive pointers to the tree's live values, not copies, so the pointers are good
    // only as long as apvts exists.
    Tp91Preamp::ParameterSources preampSources;
    preampSources.masterGain = apvts.getRawParameterValue ("masterGain");
    preampSources.drive = apvts.getRawParameterValue ("drive");
    preampSources.warmth = apvts.getRawParameterValue ("warmth");
    preampSources.swellMin = apvts.getRawParameterValue ("swellMin");
    preampSources.swellCurve = apvts.getRawParameterValue ("swellCurve");
    preampSources.preampTone = apvts.getRawParameterValue ("preampTone");
    preamp.bindParameters (preampSources);

    OutputStage::ParameterSources outputSources;
    outputSources.consoleOutputMode = apvts.getRawParameterValue ("consoleOutputMode");
    outputSources.reverbStationaryAux = apvts.getRawParameterValue ("reverbStationaryAux");
    outputStage.bindParameters (outputSources);

    keyboardState.addListener (&screenKeyboardNotes);
    // Reserved here so that filling the buffer in the audio callback need not allocate.
    screenKeyboardMidi.ensureSize (ScreenKeyboardQueue::kBufferBytes);

    stateLayout = apvts.copyState().createXml();

    startTimerHz (60);
}

NewProjectAudioProcessor::~NewProjectAudioProcessor()
{
    // Cleared first, so a callback that tests its copy of the flag from here on finds the
    // processor gone. The timer stops before the members go, because its tick uses hostTeller.
    aliveFlag->store (false);
    stopTimer();
    keyboardState.removeListener (&screenKeyboardNotes);
}

const juce::String NewProjectAudioProcessor::getName() const
{
    return "QUORVANE 91";
}

std::atomic<float>* NewProjectAudioProcessor::rawParam (int index) const noexcept
{
    // An index outside the table, such as -1 from a failed lookup, gives null, so callers must
    // test the result.
    return juce::isPositiveAndBelow (index, ParameterSet::kNumParameters) ? rawParams[(size_t) index] : nullptr;
}

juce::RangedAudioParameter* NewProjectAudioProcessor::parameterAt (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, ParameterSet::kNumParameters) ? parameters[(size_t) index] : nullptr;
}

void NewProjectAudioProcessor::clearActiveMidiNotes() noexcept
{
    // Clears the bookkeeping only. Keys already down in the engine stay down, so the audio
    // callbacks pair this with engine.resetKeys; otherwise no record would be left to release them
    // by.
    for (auto& channel : activeNotes)
        channel.fill (ActiveNote {});
    for (auto& manual : noteRefCount)
        manual.fill (0);
}

void NewProjectAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // Hosts run processBlock under this lock, so no block can use the buffers while they are
    // reassigned.
    const juce::ScopedLock sl (getCallbackLock());

    currentSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;

    // Sized for the longest slice rather than the host's block, because processBlock passes the
    // same limit to sliceEnd.
    dryBusBuffer.assign ((size_t) qrv::kMaxSliceSamples, 0.0f);
    percussionBusBuffer.assign ((size_t) qrv::kMaxSliceSamples, 0.0f);

    // The output paths start at their levels for the current routing instead of fading in.
    outputStage.prepare (currentSampleRate, kestroDirectDiBlend.load());

    engine.prepare (currentSampleRate);
    vibrato.prepare (currentSampleRate);
    reverb.prepare (currentSampleRate);
    cabinet.prepare (currentSampleRate);
    motor.prepare (currentSampleRate);

    updateDrawbarsFromParameters();
    keyboardState.reset();
    screenKeyboardNotes.discard();
    clearActiveMidiNotes();

    preamp.prepare (currentSampleRate, kestroBassEqDb.load(), kestroTrebleEqDb.load());

    keyClickFlash = 0.0f;
    percussionEnvelope = 0.0f;
    swellPosition = preamp.currentSwellPosition();
    percussionBusLevel = 0.0f;
    keyClickFlashLevel = 0.0f;
}

void NewProjectAudioProcessor::releaseResources()
{
    engine.resetKeys (true);
    vibrato.reset();
    reverb.reset();
    cabinet.reset();
    keyboardState.reset();
    screenKeyboardNotes.discard();
    clearActiveMidiNotes();
    preamp.releaseResources();
    outputStage.releaseResources();
    keyClickFlash = 0.0f;
    percussionEnvelope = 0.0f;
    percussionBusLevel = 0.0f;
    keyClickFlashLevel = 0.0f;
}

void NewProjectAudioProcessor::updateSmootherTargets() noexcept
{
    preamp.updateSmootherTargets();
    outputStage.updateSmootherTargets (kestroDirectDiBlend.load (std::memory_order_relaxed));
}

// The generator's wheels and the scanner's rotor share the motor's shaft.
void NewProjectAudioProcessor::applyMotorSpeedRatio() noexcept
{
    // The engine and the vibrato keep their own copies, so this must follow whatever changes the
    // motor's ratio: its initial state, a command or an advanced slice.
    engine.motorSpeedRatio = motor.motorSpeedRatio;
    vibrato.motorSpeedRatio = motor.motorSpeedRatio;
}

void NewProjectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const HostTeller::BlockScope blockScope (hostTeller, transportPlaying());

    buffer.clear();
    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0)
        return;

    if (motor.applyPendingCommand())
        applyMotorSpeedRatio();

    // The exchange takes each request once; one that arrives later waits for the next block.
    // Discarding the queue before it is drained below keeps older on-screen notes from starting
    // again after the reset.
    if (resetNotesPending.exchange (false))
    {
        clearActiveMidiNotes();
        engine.resetKeys (true);
        screenKeyboardNotes.discard();
    }

    screenKeyboardMidi.clear();
    screenKeyboardNotes.drainInto (screenKeyboardMidi);

    updateDrawbarsFromParameters();
    updateSmootherTargets();
    preamp.beginBlock (preampTubeAgeMode.load (std::memory_order_relaxed));

    const int numChannels = buffer.getNumChannels();
    float* ch0 = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    float* ch1 = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    MergedMidiCursor cursor (midi, screenKeyboardMidi);
    for (int pos = 0; pos < numSamples;)
    {
        // The events handled here may have changed parameters, so the engine and the smoothers
        // take the new values before the next slice is rendered.
        if (BlockMidi::handleBatch (cursor, pos, [this] (const juce::MidiMessage& m) { handleMidiEvent (m); }))
        {
            updateDrawbarsFromParameters();
            updateSmootherTargets();
        }

        // The slice must be at least one sample long, or pos would stand still and the loop would
        // not end.
        const int sliceLength = BlockMidi::sliceEnd (cursor, pos, numSamples, qrv::kMaxSliceSamples) - pos;
        renderSlice (ch0, ch1, pos, sliceLength);
        pos += sliceLength;
    }

    // Events the slices did not reach are still handled, so a late note-off is not lost; they are
    // heard from the next block on.
    for (; ! cursor.atEnd(); cursor.advance())
        handleMidiEvent (BlockMidi::toMessage (cursor.event()));

    telemetryActiveKeys = engine.activeKeyCount;
    engine.publishWheelActivity();
    float level = 0.0f;
    // The louder of the first two channels counts, so a signal on one side shows at its full
    // level.
    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
        level = std::max (level, buffer.getRMSLevel (ch, 0, numSamples));
    outputLevel = level;
    percussionBusLevel = percussionEnvelope;
    keyClickFlashLevel = keyClickFlash;
    swellPosition = preamp.currentSwellPosition();
    motor.publishRunLevel();
}

void NewProjectAudioProcessor::renderSlice (float* ch0, float* ch1, int pos, int sliceLength) noexcept
{
    // Before prepareToPlay the buses are empty; the stages then get null instead of a buffer too
    // short for the slice.
    float* dryBus = (int) dryBusBuffer.size() >= sliceLength ? dryBusBuffer.data() : nullptr;
    float* percussionBus = (int) percussionBusBuffer.size() >= sliceLength ? percussionBusBuffer.data() : nullptr;
    float* out0 = ch0 != nullptr ? ch0 + pos : nullptr;
    float* out1 = ch1 != nullptr ? ch1 + pos : nullptr;

    // Advanced before the engine renders, so the wheels and the scanner turn at this slice's
    // speed.
    const MotorSliceOutput motorSlice = motor.advanceSlice (sliceLength);
    applyMotorSpeedRatio();

    engine.renderBlock (out0, dryBus, percussionBus, sliceLength,
                        motorSlice.runLevel > 0.0f && testToneEnabled.load (std::memory_order_relaxed));

    const float sampleRate = (float) currentSampleRate;
    // The exponentials are recomputed only when the slice length or the rate changes. For 64
    // samples at 48 kHz the percussion factor is exp(-64 / 4320), about 0.985.
    if (sliceLength != meterDecayLength || ! (sampleRate == meterDecayRate))
    {
        percussionMeterDecay = std::exp (-(float) sliceLength / (kPercussionMeterDecaySeconds * sampleRate));
        keyClickFlashDecay = std::exp (-(float) sliceLength / (kKeyClickFlashDecaySeconds * sampleRate));
        meterDecayLength = sliceLength;
        meterDecayRate = sampleRate;
    }
    // Decay comes first and the new peak second, so a strike shows at once and only the fall is
    // gradual.
    percussionEnvelope *= percussionMeterDecay;
    if (percussionBus != nullptr)
    {
        float peak = 0.0f;
        for (int i = 0; i < sliceLength; ++i)
            peak = std::max (peak, std::abs (percussionBus[i]));
        percussionEnvelope = std::max (percussionEnvelope, juce::jlimit (0.0f, 1.0f, kPercussionMeterGain * peak));
    }
    percussionEnvelope = qrv::dsp::flushTiny (percussionEnvelope);
    keyClickFlash = qrv::dsp::flushTiny (keyClickFlash * keyClickFlashDecay);

    vibrato.processBlock (out0, out1, sliceLength);

    // Without an output channel the motor, engine, vibrato and meters have still advanced; only
    // the stages that need a buffer are left out.
    if (out0 == nullptr)
        return;

    preamp.processSlice (out0, out1, dryBus, percussionBus, sliceLength, motorSlice, engine.keyStrikeEnergy,
                         kestroBassEqDb.load (std::memory_order_relaxed), kestroTrebleEqDb.load (std::memory_order_relaxed));
    runOutputStage (out0, out1, sliceLength, motorSlice);
}

bool NewProjectAudioProcessor::transportPlaying() const noexcept
{
    // The play head may be used only inside the audio callback. A missing play head or position
    // counts as stopped.
    const auto* head = getPlayHead();
    const auto position = head != nullptr ? head->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();
    return position.hasValue() && position->getIsPlaying();
}

void NewProjectAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const HostTeller::BlockScope blockScope (hostTeller, transportPlaying());

    buffer.clear();
    const int numSamples = buffer.getNumSamples();

    screenKeyboardMidi.clear();
    // An empty block leaves the on-screen notes queued. Otherwise they are drained even while
    // bypassed, so old presses do not pile up and sound later.
    if (numSamples > 0)
        screenKeyboardNotes.drainInto (screenKeyboardMidi);

    // Only releases and controllers pass, so nothing new starts while bypassed.
    for (MergedMidiCursor cursor (midi, screenKeyboardMidi); ! cursor.atEnd(); cursor.advance())
    {
        const auto message = BlockMidi::toMessage (cursor.event());
        if (message.isNoteOff() || message.isController())
            handleMidiEvent (message);
    }

    // Nothing is rendered here, so keys still down after the releases above are let go; they would
    // otherwise sound on when the bypass ends. The rotary holds from pedal and pitch wheel are
    // dropped with them.
    if (engine.activeKeyCount > 0 || sustainRotaryHeld)
    {
        sustainRotaryHeld = false;
        pitchBendRotaryLatched = false;
        clearActiveMidiNotes();
        engine.resetKeys (true);
        screenKeyboardNotes.discard();
    }

    // The meters are zeroed directly, as no slice runs to let them decay.
    telemetryActiveKeys = 0;
    outputLevel = 0.0f;
    keyClickFlash = 0.0f;
    percussionEnvelope = 0.0f;
    percussionBusLevel = 0.0f;
    keyClickFlashLevel = 0.0f;
}

double NewProjectAudioProcessor::getTailLengthSeconds() const
{
    auto* enabled = rawParam (kReverbEnabledIndex);
    // With the reverb off, a fixed quarter second is reported. Otherwise the tail follows the
    // decay control, limited to 0..1 before it is converted to seconds.
    if (enabled != nullptr && enabled->load() < 0.5f)
        return 0.25;

    auto* decay = rawParam (kReverbDecayIndex);
    const float decayValue = decay != nullptr ? decay->load() : 0.45f;
    return (double) ParameterSet::reverbDecaySeconds (juce::jlimit (0.0f, 1.0f, decayValue));
}

bool NewProjectAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty())
        return false;

    // Only the main output decides: mono or stereo is accepted, and a disabled main output is
    // refused.
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* NewProjectAudioProcessor::createEditor()
{
    hostTeller.noteMessageThread();
    return new NewProjectAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The plug-in or standalone wrapper that calls this owns the returned processor and deletes
    // it.
    return new NewProjectAudioProcessor();
}
