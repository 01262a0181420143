#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/OrganConstants.h"
#include "engine/RotaryCabinet.h"
#include "engine/ScannerVibrato.h"
#include "engine/SpringReverb.h"
#include "engine/TonewheelEngine.h"
#include "processor/BlockMidi.h"
#include "processor/ClassicRegistrations.h"
#include "processor/ControllerProfiles.h"
#include "processor/MidiLearn.h"
#include "processor/MotorModel.h"
#include "processor/NoteRouting.h"
#include "processor/OutputStage.h"
#include "processor/ParameterSet.h"
#include "processor/PresetDrawbarSets.h"
#include "processor/HostTeller.h"
#include "processor/ScreenKeyboardQueue.h"
#include "processor/Tp91Preamp.h"
#include "processor/TributeSnapshot.h"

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
    // Message thread: why the last state offered to setStateInformation was refused (it then changed
    // nothing); empty after a state that was applied.
    juce::String lastStateRestoreFault;

    // Per-wheel calibration files, message thread (PluginState.cpp forwards to CalibrationFiles.h).
    bool saveWheelCalibrationToFile (const juce::File& file) const;
    bool loadWheelCalibrationFromFile (const juce::File& file, juce::String& message);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Passes parameter changes made off the message thread to the host, 60 times a second.
    void timerCallback() override { hostTeller.tellPass(); }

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

    // Any thread: the organ's write, which the parameter and the engine take at once; told to the host now on the
    // message thread, otherwise at the next timer tick. Unknown IDs and non-finite values are ignored.
    void setParamNormalizedRT (const char* id, float normalised) { hostTeller.write (id, normalised); }
    void setParamSteppedRT (const char* id, float value) { hostTeller.writeInUnits (id, value); }
    // Message thread: the organ's own edit told through the parameter's listeners at once, in no gesture of its own
    // (a factory reset brackets its own, a voicing condition none). Unknown IDs and non-finite values are ignored.
    void setParamNotifyingHost (const char* id, float normalised) { hostTeller.write (id, normalised, HostTeller::Gesture::none); }
    // Message thread: brackets a GUI drag in one gesture, inside which the changes told open none of their own.
    void beginGuiGesture (const char* id) { hostTeller.gesture (id, true); }
    void endGuiGesture (const char* id) { hostTeller.gesture (id, false); }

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
    bool motorStateRestored = false;  // message thread: standalone, the first state restore has stopped the motor
    Tp91Preamp preamp;  // preamp and swell, with the master-gain and drive smoothers
    OutputStage outputStage;  // reverb routing, half-moon paths, DI blend, soft clip and motor gate; audio thread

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

    // Counts restored states. A restore tells no parameter's listeners (the host would take that for edits), so the
    // editor shows the restored values in its controls that follow a parameter when it sees this move.
    std::atomic<std::uint32_t> parameterRestores { 0 };

    // Published by the audio thread for the user interface; a reader may see a value one block old.
    std::atomic<int> telemetryActiveKeys { 0 };
    std::atomic<float> outputLevel { 0.0f };
    std::atomic<float> swellPosition { 0.82f };
    std::atomic<float> percussionBusLevel { 0.0f };
    std::atomic<float> keyClickFlashLevel { 0.0f };

    // Audio thread: envelopes behind the published meters; the MIDI handler raises the click flash.
    float keyClickFlash = 0.0f;
    float percussionEnvelope = 0.0f;
    // Their decay over one slice, for the slice length and rate they were computed at (0: none yet).
    int meterDecayLength = 0;
    float meterDecayRate = 0.0f;
    float percussionMeterDecay = 1.0f, keyClickFlashDecay = 1.0f;

    double currentSampleRate = 44100.0;

    // Holds true while the processor lives; asynchronous callbacks keep a copy and test it first.
    std::shared_ptr<std::atomic<bool>> aliveFlag = std::make_shared<std::atomic<bool>> (true);

    // The parameter's raw value, by declaration position; null for a missing parameter.
    std::atomic<float>* rawParam (int index) const noexcept;
    // The parameter itself, by declaration position; null for a missing parameter.
    juce::RangedAudioParameter* parameterAt (int index) const noexcept;
    // The parameter's normalised value as a save stores it, by declaration position: a value handed back late by the
    // host, which the parameter holds for a moment, does not count.
    float standingValue (int index) const noexcept
    {
        return parameterAt (index) != nullptr ? hostTeller.standingValue (*parameterAt (index)) : 0.0f;
    }

    // Typed controls (ControlSurface.cpp): setters clamp and write through the real-time path,
    // ignoring values that are not finite; getters read the raw values. Message thread, except the
    // rotary speed and vibrato mode setters, which the MIDI code also calls on the audio thread.
    void setVibratoEnabled (bool on);
    bool isVibratoEnabled() const;
    void setVibratoLowerEnabled (bool on);
    bool isVibratoLowerEnabled() const;
    void setVibratoModeIndex (int mode) noexcept;
    int getVibratoModeIndex() const noexcept;
    void setCapacitorEra (int era);
    int getCapacitorEra() const;
    void setPercussionEnabled (bool on);
    bool isPercussionEnabled() const;
    void setPercussionSoft (bool on);
    bool isPercussionSoft() const;
    void setPercussionFast (bool on);
    bool isPercussionFast() const;
    void setPercussionThirdHarmonic (bool on);
    bool isPercussionThirdHarmonic() const;
    void setPercNoDropMod (bool on);
    bool isPercNoDropMod() const;
    void setPercKeep9thMod (bool on);
    bool isPercKeep9thMod() const;
    void setPercNormalVolume (float volume);
    float getPercNormalVolume() const;
    void setPercSoftVolume (float volume);
    float getPercSoftVolume() const;
    void setPercCutoff (float scale);
    float getPercCutoff() const;
    void setKeyClickLevel (float level);
    float getKeyClickLevel() const;
    void setClickScrub (float scrub);
    float getClickScrub() const;
    void setClickColor (float color);
    float getClickColor() const;
    void setClickRelease (float release);
    float getClickRelease() const;
    void setVelToClick (float amount);
    float getVelToClick() const;
    void setLeakageLevel (float level);
    float getLeakageLevel() const;
    void setLeakageTone (float tone);
    float getLeakageTone() const;
    void setMasterTuneHz (float hz);
    float getMasterTuneHz() const;
    void setPreampDrive (float drive);
    float getPreampDrive() const;
    void setPreampWarmth (float warmth);
    float getPreampWarmth() const;
    void setPreampTone (float tone);
    float getPreampTone() const;
    void setPedalDryMod (bool on);
    bool isPedalDryMod() const;
    void setSwellMin (float floor);
    float getSwellMin() const;
    void setSwellCurve (float curve);
    float getSwellCurve() const;
    void setSwellPedalLevel (float level);
    float getSwellPedalLevel() const;
    void setReverbEnabled (bool on);
    bool isReverbEnabled() const;
    void setReverbMix (float mix);
    float getReverbMix() const;
    void setReverbDecay (float decay);
    float getReverbDecay() const;
    void setReverbStationaryAux (bool on);
    bool isReverbStationaryAux() const;
    void setRotaryEnabled (bool on);
    bool isRotaryEnabled() const;
    void setRotarySpeedIndex (int speed) noexcept;
    int getRotarySpeedIndex() const noexcept;
    void setRotaryDrive (float drive);
    float getRotaryDrive() const;
    void setRotarySpread (float spread);
    float getRotarySpread() const;
    void setRotaryDiffuser (bool on);
    bool isRotaryDiffuser() const;
    void setRotaryPulley (int pulley);
    int getRotaryPulley() const;
    void setRotaryModelRc2 (bool on);
    bool isRotaryModelRc2() const;
    void setRotaryRoomType (int type);
    int getRotaryRoomType() const;
    void setRotaryPlacement (int placement);
    int getRotaryPlacement() const;
    void setRotaryRoomAmount (float amount);
    float getRotaryRoomAmount() const;
    void setConsoleOutputMode (int mode);
    int getConsoleOutputMode() const;
    void setPreampTubeAgeMode (int mode);
    void setTestToneEnabled (bool on);
    void triggerKeyClickSoloAudition (int key, float level, bool press);
    void triggerSpringReverbPluck (int spring, float position, float strength);

    // Preset keys and banks (Registrations.cpp). Key selection and the preset-set rule also run on
    // the audio thread, from MIDI notes, program changes and drawbar controllers.
    void selectUpperPresetKey (int key) noexcept;
    void selectLowerPresetKey (int key) noexcept;
    int getUpperASharpDrawbarStep (int drawbar) const noexcept;
    int getLowerASharpDrawbarStep (int drawbar) const noexcept;
    int getUpperBDrawbarStep (int drawbar) const noexcept;
    int getLowerBDrawbarStep (int drawbar) const noexcept;
    void setUpperASharpDrawbarStep (int drawbar, int step) noexcept;
    void setLowerASharpDrawbarStep (int drawbar, int step) noexcept;
    void setUpperBDrawbarStep (int drawbar, int step) noexcept;
    void setLowerBDrawbarStep (int drawbar, int step) noexcept;
    // A drawbar step from a controller: into the set of the manual's live A# or B key, moving the
    // live drawbar with it; on a fixed key into the B set only.
    void applyDrawbarStepToPresetSet (bool lowerManual, int drawbar, int step) noexcept;
    RegistrationSteps getCurrentRegistrationSteps() const noexcept;
    // Message thread: every parameter to its default, the banks and keys to factory, the console
    // settings and MIDI options to their starting values, and every held note released.
    void resetToFactoryDefaults();

    // Preset keys: 0..11, 11 (B) at construction; written by both threads.
    std::atomic<int> upperPresetKey { kPresetKeyB };
    std::atomic<int> lowerPresetKey { kPresetKeyB };
    PresetDrawbarSets presetSteps;
    std::atomic<int> currentProgram { 0 };

    // Tribute console (TributeMode.cpp). Message thread, except the percussion trim, which a
    // controller profile also sets on the audio thread.
    void setKestroTributeMode (bool enable, bool applyPreset);
    void setKestroRc3RotaryMode (bool on);
    void setKestroPercVolumeTrim (float trim) noexcept;
    float getKestroPercVolumeTrim() const noexcept;
    void setChorusMixDepth (float depth);
    // Forgets the console saved when the tribute registration was loaded; for a state restore.
    void discardTributeSnapshot() noexcept { tributeSnapshot.valid = false; }

    static constexpr float kDefaultChorusMixDepth = 0.5f;
    std::atomic<bool> kestroTributeMode { false };
    std::atomic<float> chorusMixDepth { kDefaultChorusMixDepth };

    // Controller profiles (ControllerProfiles.cpp).
    static const char* getMidiProfileName (int profile);
    void setMidiControllerProfile (int profile, bool manual);
    // Audio thread: a controller that neither a learned mapping nor a global controller claimed.
    void applyMidiProfileControl (int controller, int value, int channel) noexcept;

    // Written by the message thread (hardware detection, menu, state), read per controller message.
    std::atomic<int> midiProfile { 0 };
    std::atomic<bool> midiProfileManual { false };

    // Keyboard split and octave shift, message thread: a change releases every note at the next block.
    void setSplitEnabled (bool enabled);
    void setSplitPointMidiNote (int note);  // 36..84
    void setSplitLowerOctaveUp (bool up);
    void setOctaveShift (int shift);        // -3..3

    // Message thread: the on-screen manuals play on channels 15 (upper) and 16 (lower).
    void triggerManualNoteOn (bool lowerManual, int note, int velocity);
    void triggerManualNoteOff (bool lowerManual, int note);
    static juce::String getMidiNoteName (int note);  // 60 gives "C4"

    // Audio thread: controller 64 as sustain pedal or rotary switch; the clock is passed in so the
    // hold that brakes the rotors is measured from the message's own time.
    void handleSustainController (int value, std::uint32_t nowMs);

    // MIDI options, written by the message thread (menus, state) and read per message.
    std::atomic<bool> midiPresetKeys { true };  // notes 24..35 select preset keys
    std::atomic<bool> sustainControlsRotary { false };
    std::atomic<bool> pitchBendRotary { true };
    std::atomic<bool> invertDrawbarCCs { false };
    // Both cabinet microphones at one position, for a single-microphone mono output.
    std::atomic<bool> monoOutputMode { false };

    // Audio thread: the sustain pedal as rotary switch.
    std::uint32_t sustainRotaryDownMs = 0;
    int savedRotarySpeed = 1;

    // MIDI learn (MidiLearn*.cpp): which controller drives which learnable parameter.
    MidiLearnTable midiLearn;
    void startMidiLearnForParam (const juce::String& paramId);                     // message thread
    void setLearnedCC (const juce::String& paramId, int controller, int channel);  // message thread
    void clearAllMidiLearnMappings();                                              // message thread
    // Audio thread: applies every mapping of this controller (128 = pitch wheel); true when one matched.
    bool applyLearnedMidiControl (int controller, int value, int channel);
    // Audio thread: a 7-bit value as drawbar step into the preset set of the manual's current key.
    void setDrawbarStepFromCC (bool lowerManual, int drawbarIndex, int value);
    // Message thread: the right-click learn menu of a console control; nothing for an unlearnable ID.
    void showMidiLearnPopupMenu (const juce::String& paramId, const juce::String& displayName, bool isButton);
    juce::PopupMenu createMidiLearnPopupMenu (const juce::String& paramId, const juce::String& displayName, bool isButton);
    // The menu's answer; dropped once the processor is gone.
    std::function<void (int)> createMidiLearnMenuCallback (const juce::String& paramId);

private:
    // MIDI handling (MidiHandling.cpp, MidiControllers.cpp, MidiLearnControl.cpp).
    NoteRouting::Settings routingSnapshot() const noexcept;
    float rawValueOr (int parameterIndex, float fallback) const noexcept;
    void handleNoteOn (int channel, int note, int velocity, const NoteRouting::Settings& routing);
    void handleNoteOff (int channel, int note, const NoteRouting::Settings& routing);
    bool releaseActiveNote (ActiveNote& entry) noexcept;  // true when the engine key was released
    void handlePitchWheel (int channel, int wheelValue);
    void handleController (int channel, int controller, int value);
    void handleModulationWheel (int value);
    int currentRotarySpeed() const noexcept;
    void toggleLearnedParameter (int learnIndex);
    void selectPresetKeyFromMidi (int channel, int presetKey) noexcept;

private:
    void selectPresetKey (bool lowerManual, int key) noexcept;
    int presetKeyOf (bool lowerManual) const noexcept;
    int liveDrawbarStep (bool lowerManual, int drawbar) const noexcept;
    int getBankStep (bool lowerManual, bool bBank, int drawbar) const noexcept;
    void setBankStep (bool lowerManual, bool bBank, int drawbar, int step) noexcept;
    void captureTributeSnapshot();
    void restoreTributeSnapshot();

    TributeSnapshot tributeSnapshot;  // message thread only

    void updateSmootherTargets() noexcept;
    void applyMotorSpeedRatio() noexcept;
    void renderSlice (float* ch0, float* ch1, int pos, int sliceLength) noexcept;

    // The stages after the preamp (SignalChain.cpp).
    void runOutputStage (float* ch0, float* ch1, int sliceLength, const MotorSliceOutput& motorSlice) noexcept;

    // Audio thread: whether the host's transport plays this block.
    bool transportPlaying() const noexcept;
    void restoreParameters (const std::array<float, ParameterSet::kNumParameters>& values);

    // Render buses: sized in prepareToPlay, never on the audio thread.
    std::vector<float> dryBusBuffer, percussionBusBuffer;

    // The on-screen manuals' notes reach the audio thread through this queue, not through the
    // keyboard state, whose lock the audio thread must not take.
    ScreenKeyboardQueue screenKeyboardNotes;
    // The on-screen notes of the current block; its capacity is reserved at construction.
    juce::MidiBuffer screenKeyboardMidi;

    std::array<std::atomic<float>*, ParameterSet::kNumParameters> rawParams {};
    std::array<juce::RangedAudioParameter*, ParameterSet::kNumParameters> parameters {};
    HostTeller hostTeller;  // after the tree, whose parameters it listens to

    // Held by a save while it reads the organ's settings and by a restore while it writes them, so a save never holds
    // half of a restored state. Neither calls the host while holding it. Never the audio thread.
    std::mutex stateDocumentLock;

    // The saved state's elements as the parameter tree lays them out, made once at construction: a save on a host
    // thread fills in a copy of it instead of reading the tree, which the message thread writes.
    std::unique_ptr<const juce::XmlElement> stateLayout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewProjectAudioProcessor)
};
