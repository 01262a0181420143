#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/OrganConstants.h"
#include "engine/RotaryCabinet.h"
#include "engine/ScannerVibrato.h"
#include "engine/SpringReverb.h"
#include "engine/TonewheelEngine.h"
#include "processor/BlockMidi.h"
#include "processor/MotorModel.h"
#include "processor/ParameterSet.h"
#include "processor/RtParamCache.h"
#include "processor/ScreenKeyboardQueue.h"
#include "processor/Tp91Preamp.h"

// The organ's plug-in processor: owns the parameter tree, the tonewheel engine and the effects,
// cuts every host block into slices at MIDI events and runs the signal chain per slice.
// The host or the standalone wrapper calls it; the editor and the 3D workbench read and set it.
class NewProjectAudioProcessor : public juce::AudioProcessor,
                                 public juce::Timer
{
public:
    NewProjectAudioProcessor();
    ~NewProjectAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Passes parameter changes made off the message thread to the host, 60 times a second.
    void timerCallback() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    static constexpr const auto& kDrawbarParamIds = ParameterSet::kDrawbarParamIds;
    static constexpr const auto& kLowerDrawbarParamIds = ParameterSet::kLowerDrawbarParamIds;
    static constexpr const auto& kDrawbarNames = ParameterSet::kDrawbarNames;
    static constexpr const auto& kDefaultUpperB = ParameterSet::kDefaultUpperB;
    static constexpr const auto& kDefaultLowerB = ParameterSet::kDefaultLowerB;
    static constexpr const auto& kDefaultLowerASharp = ParameterSet::kDefaultLowerASharp;
    static constexpr const auto& kLearnableParamIds = ParameterSet::kLearnableParamIds;
    static constexpr const auto& kAllRtParamIds = ParameterSet::kAllRtParamIds;
    static constexpr const auto& kExtraRtParamIds = ParameterSet::kExtraRtParamIds;

    // Any thread: writes the raw value at once; tells the host now on the message thread,
    // otherwise at the next timer tick. Unknown IDs and non-finite values are ignored.
    void setParamNormalizedRT (const char* id, float normalised);
    void setParamSteppedRT (const char* id, float value);
    // Message thread: brackets a GUI drag so that the notifications inside it open no gestures of their own.
    void beginGuiGesture (const char* id);
    void endGuiGesture (const char* id);

    // Audio thread: one incoming MIDI message.
    void handleMidiEvent (const juce::MidiMessage& message);
    // Audio thread (and prepareToPlay): copies the parameter values into the engine and the effects.
    void updateDrawbarsFromParameters() noexcept;
    void clearActiveMidiNotes() noexcept;

    juce::AudioProcessorValueTreeState apvts;
    juce::MidiKeyboardState keyboardState;  // on-screen manuals, channels 15 and 16; message thread only
    qrv::TonewheelEngine engine;
    qrv::ScannerVibrato vibrato;
    qrv::SpringReverb reverb;
    qrv::RotaryCabinet cabinet;
    MotorModel motor;   // start/run motor: switches, forced states and published speed live in it
    Tp91Preamp preamp;  // preamp and swell, with the master-gain and drive smoothers

    struct ActiveNote
    {
        bool active = false;
        int manual = 0;
        int mappedNote = -1;
    };
    static constexpr int kNumMidiChannels = 16;
    static constexpr int kNumMidiNotes = 128;
    static constexpr int kNumManuals = 3;

    // Audio thread only: where each held channel note was routed, and how many hold each engine key.
    std::array<std::array<ActiveNote, kNumMidiNotes>, kNumMidiChannels> activeNotes {};
    std::array<std::array<std::uint8_t, kNumMidiNotes>, kNumManuals> noteRefCount {};

    // Written by the message thread, read by the audio thread.
    std::atomic<bool> testToneEnabled { false };
    std::atomic<bool> resetNotesPending { false };
    std::atomic<bool> splitEnabled { false };
    std::atomic<int> splitPointMidiNote { 60 };
    std::atomic<bool> splitLowerOctaveUp { false };
    std::atomic<bool> learnSplitPointPending { false };
    std::atomic<int> octaveShift { 0 };
    std::atomic<int> midiEventCounter { 0 };

    // Audio thread: rotary controls from the sustain pedal and the pitch wheel.
    bool pitchBendRotaryLatched = false;
    bool sustainRotaryHeld = false;

    // Tribute console settings and tube age, written by the message thread, read once per block or slice.
    std::atomic<int> preampTubeAgeMode { 0 };
    std::atomic<float> kestroBassEqDb { 0.0f };
    std::atomic<float> kestroTrebleEqDb { 0.0f };
    std::atomic<float> kestroDirectDiBlend { 0.0f };

    // Published by the audio thread for the user interface; a reader may see a value one block old.
    std::atomic<int> telemetryActiveKeys { 0 };
    std::atomic<float> outputLevel { 0.0f };
    std::atomic<float> swellPosition { 0.82f };
    std::atomic<float> percussionBusLevel { 0.0f };
    std::atomic<float> keyClickFlashLevel { 0.0f };

    // Audio thread: envelopes behind the published meters; the MIDI handler raises the click flash.
    float keyClickFlash = 0.0f;
    float percussionEnvelope = 0.0f;

    double currentSampleRate = 44100.0;

    // Holds true while the processor lives; asynchronous callbacks keep a copy and test it first.
    std::shared_ptr<std::atomic<bool>> aliveFlag = std::make_shared<std::atomic<bool>> (true);

    // The parameter's raw value, by declaration position; null for a missing parameter.
    std::atomic<float>* rawParam (int index) const noexcept;

private:
    void updateSmootherTargets() noexcept;
    void applyMotorSpeedRatio() noexcept;
    void renderSlice (float* ch0, float* ch1, int pos, int sliceLength) noexcept;

    // The stages after the preamp (SignalChain.cpp).
    void runOutputStage (float* ch0, float* ch1, int sliceLength, const MotorSliceOutput& motorSlice) noexcept;

    bool onMessageThread() const noexcept;
    void notifyHost (RtParam& record, float normalised);
    void storeInSavedState (const RtParam& record);

    static constexpr int kOutputDelaySamples = 8192;

    // Render buses and delay lines: sized in prepareToPlay, never on the audio thread.
    std::vector<float> dryBusBuffer, percussionBusBuffer, reverbSendBuffer;
    std::vector<float> diDelayLine, stationaryDelayLeft, stationaryDelayRight;
    int diWriteIndex = 0;
    int stationaryWriteIndex = 0;
    float stationaryGain = 0.0f;
    float rotaryGain = 1.0f;

    // The on-screen manuals' notes reach the audio thread through this queue, not through the
    // keyboard state, whose lock the audio thread must not take.
    ScreenKeyboardQueue screenKeyboardNotes;
    // The on-screen notes of the current block; its capacity is reserved at construction.
    juce::MidiBuffer screenKeyboardMidi;

    std::array<std::atomic<float>*, ParameterSet::kNumParameters> rawParams {};
    RtParamCache rtParams;

    // Thread that runs the timer and the GUI; compared without the message manager's lock.
    std::atomic<juce::Thread::ThreadID> messageThreadId { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewProjectAudioProcessor)
};
