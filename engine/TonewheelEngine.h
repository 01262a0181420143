#pragma once

#include "engine/ManualToneStage.h"
#include "engine/OrganConstants.h"
#include "engine/ParameterTable.h"
#include "engine/WheelOscillator.h"
#include "engine/WheelVoicingExchange.h"
#include "engine/Xorshift32.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace qrv
{
// Model of a 91-wheel tonewheel generator with two 61-key manuals (85 key positions each), a pedalboard,
// nine busbar contacts under every manual key, percussion, key click and crosstalk leakage.
// Owned by value by the organ processor; rendered and keyed on the audio thread only. Members are plain
// values: parameter mirrors are pushed by the processor, calibration is written by the message thread,
// telemetry is written by the audio thread; each is read and written whole without a lock.
class TonewheelEngine
{
public:
    enum class Manual : int
    {
        upper = 0, // swell
        lower = 1, // great
        pedal = 2,
    };

    struct ManualKeyState
    {
        bool keyDown = false;
        bool sustained = false;
        float velocity = 0.8f;
        std::array<std::uint8_t, kNumManualContacts> contactState {};
        std::array<int, kNumManualContacts> contactCountdown {};
        std::array<float, kNumManualContacts> contactLevel {};
        std::array<std::uint8_t, kNumManualContacts> extraBounces {};
        std::array<std::uint8_t, kNumManualContacts> bounceCount {};
    };

    // States of a busbar contact.
    enum ContactState : std::uint8_t
    {
        contactOpen = 0,
        contactPending = 1,
        contactFirstTouch = 2,
        contactBounceOpen = 3,
        contactReclose = 4,
        contactSettle = 5,
        contactScrub = 6,
        contactMade = 7,
        contactReleasePending = 8,
        contactBreaking = 9,
    };

    // Per-sub-block constants of the contact state machine.
    struct ContactStepConsts
    {
        float attack = 0.0f;
        float bounce = 0.0f;
        float release = 0.0f;
        double timeScale = 1.0;
        float releaseNoise = 1.0f;
        int settleSamples = 1;
        double sampleRate = 44100.0;
    };

    struct SoloClickEvent
    {
        int midiNote = 0;
        float level = 0.0f;
        bool press = false;
    };

    TonewheelEngine();

    void prepare (double newSampleRate);

    // Wheel accessors for the calibration views (message thread); out-of-range wheels give neutral values.
    double getWheelFrequencyHz (int wheel) const;
    // What the wheel sounds at master tune tuneHz: every readout of a wheel's pitch shows this.
    double getTunedWheelFrequencyHz (int wheel, double tuneHz) const;
    int getWheelTeethCount (int wheel) const;
    float getWheelFactoryMvRms (int wheel) const;
    float getWheelBaseLevel (int wheel) const;
    float getWheelCurrentActivity (int wheel) const;  // as the audio thread last published it
    int getWheelBakeliteTerminal (int wheel) const;
    int getWheelBakeliteStrip (int wheel) const;
    int getWheelAtBakeliteTerminal (int terminal) const;

    // Keys and registration (audio thread).
    void noteOn (int midiNote, int velocity, Manual manual);
    void noteOff (int midiNote, Manual manual);
    void setSustainPedal (bool down);
    void setDrawbarStep (int drawbar, int step);
    void setLowerDrawbarStep (int drawbar, int step);
    void setPedalDrawbarSteps (int step16, int step8);
    void resetKeys (bool hard);

    // Message thread.
    void setLowerFoldbackEnabled (bool on);
    void triggerSoloClickAudition (int midiNote, float level, bool press);
    // True while an audition press or release queued so far has not reached a key scan. Read it before
    // the key masks: once it is false, they show every audition event queued before the read.
    bool auditionEventsPending() const noexcept;

    static int getUpperManualTaperingOhms (int key, int drawbar);

    // Rendering (audio thread). Any output may be null; outputs are overwritten, not accumulated.
    void renderBlock (float* vibratoOut, float* dryOut, float* percussionOut, int numSamples, bool testTone);
    void renderSubBlock (float* vibratoOut, float* dryOut, float* percussionOut, int n, bool testTone);
    // Stores each wheel's activity for the message thread; the processor calls it once per block.
    void publishWheelActivity() noexcept;

    void rebuildKeyToWheelMatrix();
    void triggerKeyContactAttack (ManualKeyState& key, int k, int velocity, Manual manual);
    void triggerKeyContactRelease (ManualKeyState& key, int k);
    float stepSingleContactSample (ManualKeyState& key, int k, int j, float& noise, const ContactStepConsts& c, float hardness, float spread);

    // Percussion settings that need coefficient updates.
    void setPercussionFastDecay (bool fast);
    void setPercCutoffDecay (float scale);

    // Per-wheel calibration and voicing presets (message thread, or a host thread saving or restoring a state; never
    // the audio thread). Each change reaches the generator as a whole new voicing table at the start of its next block.
    void setWheelUserTrimDb (int wheel, float dB);
    float getWheelUserTrimDb (int wheel) const;
    void setWheelUserHarmonicScales (int wheel, float h2, float h3);
    void setWheelUserH2Scale (int wheel, float h2);
    void setWheelUserH3Scale (int wheel, float h3);
    float getWheelUserH2Scale (int wheel) const;
    float getWheelUserH3Scale (int wheel) const;
    void applyLuthierVoicingPreset (int preset);

    // The voicing edits made while it lives reach the generator together, as one table, and are one step to other
    // threads: their edits wait until it ends.
    class VoicingEditBatch
    {
    public:
        explicit VoicingEditBatch (TonewheelEngine& owner);
        ~VoicingEditBatch();
        VoicingEditBatch (const VoicingEditBatch&) = delete;
        VoicingEditBatch& operator= (const VoicingEditBatch&) = delete;

    private:
        TonewheelEngine& engine;
        std::lock_guard<std::recursive_mutex> hold;
    };

    double sampleRate = 44100.0;

    // Wheels.
    std::array<double, kNumWheels> wheelFrequencies {};
    std::array<int, kNumWheels> wheelTeethCount {};
    std::array<double, kNumWheels> wheelToothPhase {};
    std::array<double, kNumWheels> wheelPhaseIncrement {};
    std::array<double, kNumWheels> wheelShaftPhase {};
    std::array<double, kNumWheels> wheelShaftIncrement {};
    std::array<float, kNumWheels> wheelBaseLevel {};
    std::array<float, kNumWheels> wheelLevelTolerance {};
    std::array<float, kNumWheels> wheelEccentricityDepth {};
    std::array<float, kNumWheels> wheelH2Skew {};
    // The voicing the generator plays, taken whole from wheelVoicing at a block start (audio thread).
    std::array<float, kNumWheels> wheelUserTrimGain {};
    std::array<float, kNumWheels> wheelUserH2Scale {};
    std::array<float, kNumWheels> wheelUserH3Scale {};

    // Twelve slow shaft modulators, one per gear-ratio class: the pitch wander of the gear train.
    std::array<double, 12> shaftModulatorPhase {};
    std::array<double, 12> shaftModulatorIncrement {};

    // Contact closing offsets in ms before scaling, per key and contact (factory scatter).
    std::array<std::array<float, kNumManualContacts>, kNumEngineKeys> contactTimingOffsets {};
    Xorshift32 rngState { 324508639u };

    // Settings (parameter mirrors; the processor pushes them every block).
    std::atomic<bool> lowerFoldbackEnabled { true };
    std::atomic<bool> keyMatrixDirty { false };
    bool sustainPedalDown = false;
    bool upperVibratoEnabled = ParameterSet::kDefaultOn<ParameterSet::indexOf ("vibratoEnabled")>;
    bool lowerVibratoEnabled = ParameterSet::kDefaultOn<ParameterSet::indexOf ("vibratoLowerEnabled")>;
    // Written by the message thread (deck, presets, files, state), read by the audio thread once per block.
    std::atomic<bool> factoryTolerance { true };
    std::atomic<int> luthierVoicingPreset { 0 };
    float keyClickLevel = ParameterSet::kDefault<ParameterSet::indexOf ("keyClick")>;
    float clickColor = ParameterSet::kDefault<ParameterSet::indexOf ("clickColor")>;
    float clickScrub = ParameterSet::kDefault<ParameterSet::indexOf ("clickScrub")>;
    float clickRelease = ParameterSet::kDefault<ParameterSet::indexOf ("clickRelease")>;
    float velToClick = ParameterSet::kDefault<ParameterSet::indexOf ("velToClick")>;
    float leakageLevel = ParameterSet::kDefault<ParameterSet::indexOf ("leakage")>;
    float leakageTone = ParameterSet::kDefault<ParameterSet::indexOf ("leakTone")>;
    float leakageFloor = ParameterSet::kDefault<ParameterSet::indexOf ("leakFloor")>;
    float leakageSpread = ParameterSet::kDefault<ParameterSet::indexOf ("leakSpread")>;
    // Published for the 3D workbench as well: relaxed, the audio thread's parameter push is its only writer.
    std::atomic<float> masterTuneHz { ParameterSet::kDefault<ParameterSet::indexOf ("masterTune")> };
    double tuningRatio = 1.0;
    float warmth = ParameterSet::kDefault<ParameterSet::indexOf ("warmth")>;
    bool percussionEnabled = ParameterSet::kDefaultOn<ParameterSet::indexOf ("percEnabled")>;
    bool percussionThird = ParameterSet::kDefaultOn<ParameterSet::indexOf ("percThird")>;
    bool percussionFast = ParameterSet::kDefaultOn<ParameterSet::indexOf ("percFast")>;
    bool percussionSoft = ParameterSet::kDefaultOn<ParameterSet::indexOf ("percSoft")>;
    float percussionNormalVolume = ParameterSet::kDefault<ParameterSet::indexOf ("percNormVol")>;
    float percussionSoftVolume = ParameterSet::kDefault<ParameterSet::indexOf ("percSoftVol")>;
    float percCutoffDecay = ParameterSet::kDefault<ParameterSet::indexOf ("percCutoff")>;
    bool percNoDropMod = ParameterSet::kDefaultOn<ParameterSet::indexOf ("percNoDropMod")>;
    bool percKeep9thMod = ParameterSet::kDefaultOn<ParameterSet::indexOf ("percKeep9thMod")>;
    bool pedalDryMod = ParameterSet::kDefaultOn<ParameterSet::indexOf ("pedalDryMod")>;
    float motorSpeedRatio = 1.0f;  // audio thread: the processor copies the motor's speed in at each slice
    std::atomic<bool> waterfallAssistEnabled { true };  // written by the message thread (menu, state)

    // Registration.
    std::array<int, kNumDrawbars> upperRegistrationSteps = ParameterSet::kDefaultUpperB;
    std::array<int, kNumDrawbars> lowerRegistrationSteps = ParameterSet::kDefaultLowerB;
    std::array<int, kNumPedalDrawbars> pedalRegistrationSteps { ParameterSet::kDefaultInt<ParameterSet::indexOf ("pedal16")>,
                                                             ParameterSet::kDefaultInt<ParameterSet::indexOf ("pedal8")> };
    std::array<float, kNumDrawbars> upperRegistrationGains {};
    std::array<float, kNumDrawbars> lowerRegistrationGains {};
    std::array<float, kNumPedalDrawbars> pedalRegistrationGains {};

    // Keys.
    std::array<ManualKeyState, kNumEngineKeys> upperKeys {};
    std::array<ManualKeyState, kNumEngineKeys> lowerKeys {};
    std::array<ManualKeyState, kNumEngineKeys> pedalKeys {};
    std::array<ManualKeyState, kNumEngineKeys> auditionKeys {};

    // Key-to-wheel matrix (wheel index per key and contact) and tapering gains.
    std::array<std::array<int, kNumManualContacts>, kNumEngineKeys> keyToWheelUpper {};
    std::array<std::array<int, kNumManualContacts>, kNumEngineKeys> keyToWheelLower {};
    std::array<std::array<float, kNumManualContacts>, kNumEngineKeys> keyTaperGainUpper {};
    std::array<std::array<float, kNumManualContacts>, kNumEngineKeys> keyTaperGainLower {};

    // Glissando tracking; index 0 = upper manual and audition, 1 = lower manual.
    std::array<int, 2> lastAttackKey { -1, -1 };
    std::array<int, 2> samplesSinceAttack { 44100, 44100 };
    std::array<int, 2> lastAttackVelocity { 0, 0 };
    std::array<int, 2> repeatedVelocityRun { 0, 0 };
    bool velocityUnreliable = false;

    // Solo key-click audition ring: the message thread fills a slot, then publishes the write index.
    std::array<SoloClickEvent, 32> soloClickQueue {};
    std::atomic<int> soloClickWriteIndex { 0 };
    std::atomic<int> soloClickReadIndex { 0 };
    bool soloAuditionActive = false;
    bool auditionKeysIdle = true; // no audition key held or moving: the per-slice scan of them can be skipped

    // Test tone: it holds upper key 45 apart from the player, so neither releases the other's hold.
    bool testToneActive = false;
    bool playerHoldsTestToneKey = false;

    // Per-wheel drives and smoothed amplitudes.
    std::array<float, kNumWheels> upperWheelTarget {};
    std::array<float, kNumWheels> lowerWheelTarget {};
    std::array<float, kNumPedalWheels> pedalWheelTarget {};
    std::array<float, kNumWheels> percussionWheelTarget {};
    std::array<float, kNumWheels> upperWheelAmplitude {};
    std::array<float, kNumWheels> lowerWheelAmplitude {};
    std::array<float, kNumPedalWheels> pedalWheelAmplitude {};
    std::array<float, kNumWheels> percussionWheelAmplitude {};
    std::array<float, kNumWheels> wheelLevel {};
    std::array<float, kNumWheels> wheelSteadySum {};

    // Smoothing coefficients (set by prepare).
    float contactCoef = 0.0f;
    float crossfadeCoef = 0.0f;
    float amplitudeCoef = 0.0f;

    // Final mix.
    float vibratoGainUpper = 1.0f;
    float vibratoGainLower = 0.0f;
    float percussionDrop = 1.0f;

    // Percussion.
    float percussionCharge = 1.0f;
    float percussionKick = 0.0f;
    float percussionDecayCoef = 0.9995f;
    float percussionRechargeCoef = 0.9994f;
    int percussionKeyCount = 0;

    // The last slice's crosstalk and the drives and controls it came from: a held chord leaves them unchanged
    // for slice after slice, and the crosstalk is a pure function of them.
    struct CrosstalkMemo
    {
        std::array<float, kNumWheels> upperDrive {}, lowerDrive {}, upperLeaked {}, lowerLeaked {};
        float level = 0.0f, tone = 0.0f, floor = 0.0f, spread = 0.0f;
        int activeKeys = -1; // no slice yet
    };
    CrosstalkMemo crosstalkMemo;

    // Telemetry: the audio thread stores these once per note or slice, the message thread reads them
    // for the 3D workbench. Relaxed atomics: each is read whole and no order between them is needed.
    std::atomic<int> lastKeyIndex { 24 };
    std::atomic<float> lastKeyVelocity { 0.8f };
    std::atomic<bool> anyKeyActive { false };
    std::atomic<bool> lastKeyOnLowerManual { false };   // the note behind lastKeyIndex was played on the lower manual
    std::atomic<std::uint64_t> activeKeyMask { 0 };     // the three masks below together
    // Keys held or sustained on each manual and held by the solo audition, bit k for MIDI 36 + k, each
    // stored once per block by the key scan.
    std::atomic<std::uint64_t> upperKeyMask { 0 };
    std::atomic<std::uint64_t> lowerKeyMask { 0 };
    std::atomic<std::uint64_t> auditionKeyMask { 0 };
    // The audition ring's read index as the last key scan found it, stored after the scan's masks: once it
    // equals the write index, every audition press and release queued so far is in the masks read after it.
    std::atomic<int> auditionEventsScanned { 0 };
    // The same for the console's 61-key manuals, where a key outside MIDI 36..96 has no place and is left out.
    std::atomic<std::uint64_t> upperPlayingKeyMask { 0 };
    std::atomic<std::uint64_t> lowerPlayingKeyMask { 0 };
    // Each wheel's activity 0..1 (what getWheelCurrentActivity returns), stored by publishWheelActivity:
    // the amplitudes it comes from change sample by sample and are the audio thread's alone.
    std::array<std::atomic<float>, kNumWheels> wheelActivity {};
    std::atomic<float> keyClickPeakLevel { 0.0f };
    int activeKeyCount = 0;
    int activeWheelCount = 0;
    float keyStrikeEnergy = 0.0f;

    static constexpr int kTestToneKey = 45; // MIDI 69, A 440 Hz
    static constexpr int kMaxMovingKeys = 2 * kNumEngineKeys;
    static constexpr int kMovingChunk = 128; // moving contacts render in chunks so the wheel waves stay in cache
    static constexpr int kShortClickRun = 16;  // runs shorter than this click sample by sample rather than in passes

private:
    WheelVoicingExchange wheelVoicing;
    // Held by every edit of the voicing and by its publishing, and by a batch for its whole life: the message thread
    // edits it while a host thread may restore a state. Recursive, since a batch's own edits take it again. The audio
    // thread never takes it.
    std::recursive_mutex voicingEditLock;
    int voicingBatchDepth = 0;  // open VoicingEditBatch scopes, under voicingEditLock
    // The edited voicing as the getters read it, written with each edit: any thread, the deck's tick among them,
    // reads a wheel without the lock.
    std::array<std::atomic<float>, kNumWheels> editedTrimDb, editedH2Scale, editedH3Scale;
    void mirrorEditedWheel (int wheel) noexcept;  // under voicingEditLock, or before any other thread sees the engine

    // What a render pass learns about the keys and the registration before it synthesises.
    struct SliceState
    {
        int upperActiveKeys = 0;      // upper keys with any contact not open
        int lowerActiveKeys = 0;
        int soundingPedalKeys = 0;
        int upperHeldKeys = 0;        // held or sustained, plus one while the test tone runs
        int upperOneFootMadeKeys = 0; // 1' contact beyond pending with level above 0.25
        bool pedalsDry = false;       // pedals to the dry bus instead of the lower manual
        bool testTone = false;
        bool upperOneFootCounts = true;
        std::array<float, kNumDrawbars> upperGains {}; // registration as it sounds (1' removed under percussion)
        std::array<float, kNumDrawbars> upperEffective {};
        std::array<float, kNumDrawbars> lowerEffective {};
        float upperLoudness = 0.0f;   // sum of weighted squared gains, S_U
        float lowerLoudness = 0.0f;
    };

    struct MovingKey
    {
        std::uint8_t manual = 0; // 0 upper, 1 lower, 2 audition
        std::uint8_t key = 0;
    };

    // One moving contact's constants for a slice.
    struct MovingContact
    {
        ManualKeyState* key = nullptr;
        std::uint8_t keyIndex = 0;
        std::uint8_t contact = 0;
        std::uint8_t manual = 0;
        std::uint8_t wheel = 0;
        float toneGain = 0.0f;
        float percussionGain = 0.0f;
        float hardness = 0.0f;
        float spread = 0.0f;
        float clickGain = 0.0f;
        float clickThump = 0.0f;
    };

    // (1 - coefficient)^k of the three contact coefficients, k = 0..kMovingChunk.
    struct ContactDecayTables
    {
        std::array<float, kMovingChunk + 1> attack {}, bounce {}, release {};
    };

    // What a contact does over a run of samples that repeat its state's rule.
    struct ContactRun
    {
        float target = 0.0f;
        const float* decay = nullptr; // null: the level holds at target
        float noise = 0.0f;           // click noise amplitude; negative: depends on the countdown and level
    };

    struct ContactClickSetup
    {
        float gain = 0.0f;  // G of the contact for this slice; 0 = no click
        float thump = 0.0f; // P
    };

    void setSampleRateConstants (double rate);
    void buildWheels();
    void buildFactoryTolerances();
    ManualKeyState* keyArray (Manual manual);
    bool anyUpperKeyHeldOrSustained() const;
    void setTestTone (bool on);
    float hardStrike (float strength) const;

    // Render phases.
    void drainAuditionQueue();
    void scanKeys (bool testTone);
    void computeRegistration();
    void collectSteadyContacts (bool testTone);
    void drivePedals (int n);
    void collectAuditionKeys();
    void takeWheelVoicing() noexcept;
    void publishWheelVoicing() noexcept;  // under voicingEditLock
    void computeWheelLevels();
    void applyWheelLoading();
    void advanceShaftModulators (int n);
    // What turns the wheels this slice: the motor's speed and the warmth-dependent depth of swing and wander.
    struct WheelMotion
    {
        double speed = 1.0;
        float eccentricityScale = 1.0f;
        double wanderScale = 0.0;
    };
    template <typename T>
    void advanceWheels (int first, int n, const WheelMotion& motion);
    void renderWheels (float* dryOut, float* percussionOut, int n);
    void renderMovingContacts (float* percussionOut, int n);
    int contactRun (const ManualKeyState& key, int j, int available, const ContactDecayTables& t, ContactRun& run) const;
    void renderContactChunk (MovingContact& mc, const ContactStepConsts& c, const ContactDecayTables& t, const float* wave,
                             float* tone, float* percussion, float* click, int len);
    void renderFinalMix (float* vibratoOut, float* dryOut, int n);
    void updatePartialFades();
    WheelHarmonics wheelHarmonics (int wheel, float q) const;

    // Percussion (TonewheelPercussion.cpp).
    void updatePercussionCoefficients();
    void preparePercussionShaping (double rate);
    void armPercussionStrike();
    float percussionTapScale() const;
    float percussionTapLevel (int wheel, float taperSum) const;
    void updatePercussionWheelTargets();
    float movingTapPercussionGain (const ManualKeyState& key, int k, int wheel, float taperGain) const;
    void processPercussionBus (float* percussionOut, int n);
    void resetPercussion();
    void silenceWheelLevels() noexcept;

    // Key click and leakage (TonewheelClickLeakage.cpp).
    void applyLeakageAndHum (int activeKeys);
    ContactClickSetup contactClickSetup (int wheel, int contact, float taperGain, float effectiveGain) const;
    void prepareClickSlice();
    void prepareClickColouring (double rate);
    void colourClickBus (int manual, float* clickBus, int n);
    void updateKeyClickMeter (int n);
    void resetClickState();

    static constexpr float kContactSilent = 0.0001f;
    static constexpr float kClickGainSilent = 0.000001f;
    static constexpr float kClickNoiseSilent = 0.00001f;

    SliceState slice;
    std::array<MovingKey, kMaxMovingKeys> movingKeys {};
    int numMovingKeys = 0;
    std::array<MovingContact, kMaxMovingKeys * kNumManualContacts> movingContacts {};
    // Per-slice tables of the moving contacts, kept as members so that no slice spends its time clearing them:
    // every entry a slice reads it writes first.
    std::array<int, kMaxMovingKeys + 1> movingGroupStart {};
    std::array<WheelHarmonics, kNumWheels> movingHarmonics {};
    ContactDecayTables movingDecay;
    std::array<float, 3> movingDecayCoefficients { -1.0f, -1.0f, -1.0f }; // attack, bounce, release of movingDecay
    int numMovingContacts = 0;
    std::array<bool, kNumWheels> wheelReleasing {};
    std::array<bool, kNumWheels> wheelCounted {};
    int countedWheels = 0;

    // Each wheel's phase, increment and harmonics at the start of the slice, for the moving contacts.
    std::array<double, kNumWheels> wheelSliceStartPhase {};
    std::array<double, kNumWheels> wheelSliceIncrement {};
    std::array<float, 12> shaftModulation {};
    std::array<double, kNumWheels> wheelShaftModulation {}; // each wheel's note class modulator, this slice
    std::array<float, kNumWheels> wheelSliceEccentricity {};

    // Fade of each wheel's 2nd, 3rd and 5th partial towards the top of the band, for the tuning and rate it was
    // computed at: it changes only with them, and the cosine is too dear to take for every wheel every slice.
    std::array<std::array<float, 3>, kNumWheels> wheelPartialFade {};
    double partialFadeTuning = 0.0;
    double partialFadeRate = 0.0;
    float wheelWarmthHarmonics = 1.0f;

    // decay[i] = (1 - amplitudeCoef)^(i + 1): closed form of the per-sample amplitude smoothing.
    std::array<float, kMaxEngineSubBlock> amplitudeDecay {};

    std::array<float, kMaxEngineSubBlock> upperToneBus {};
    std::array<float, kMaxEngineSubBlock> lowerToneBus {};
    std::array<float, kMaxEngineSubBlock> upperClickBus {};
    std::array<float, kMaxEngineSubBlock> lowerClickBus {};
    std::array<float, kMaxEngineSubBlock> waveScratch {};

    // A wheel that sounds this slice, as its set-up leaves it for the wave pass.
    struct SoundingWheel
    {
        int wheel = 0;
        WavePhasors phasors;
        WheelHarmonics harmonics;
        float upper = 0.0f, lower = 0.0f, pedal = 0.0f, percussion = 0.0f; // targets with the eccentric swing
    };
    std::array<SoundingWheel, kNumWheels> soundingWheels {};
    std::array<std::array<float, kMovingChunk>, kNumWheels> movingWave {};
    bool pedalSounded = false;

    ManualToneStage upperToneStage;
    ManualToneStage lowerToneStage;
    TptOnePole percussionDropFilter;
    dsp::OnePole pedalLowpass360;
    dsp::OnePole pedalLowpass6200;

    // Percussion keyer: the strike's thump, the tap's high-pass, the body resonance and the output filter.
    dsp::OnePole percussionKickLowpass;
    dsp::OnePole percussionInputLowpass;
    dsp::OnePole percussionBodyLowpass;
    dsp::Svf percussionToneFilter;
    float percussionKickDecay = 0.0f;

    // Click colouring of one manual: a woody 52..195 Hz band and the contact noise above it, low-passed at the colour.
    struct ClickColourFilters
    {
        dsp::OnePole lowpass195;
        dsp::OnePole lowpass52;
        dsp::OnePole colourLow;
        dsp::OnePole colourLow2;

        bool atRest (float threshold) const noexcept
        {
            return std::abs (lowpass195.y) < threshold && std::abs (lowpass52.y) < threshold
                   && std::abs (colourLow.y) < threshold && std::abs (colourLow2.y) < threshold;
        }
        void reset() noexcept
        {
            lowpass195.reset();
            lowpass52.reset();
            colourLow.reset();
            colourLow2.reset();
        }
    };
    std::array<ClickColourFilters, 2> clickColourFilters {}; // upper (and audition), lower
    float clickRawPeak = 0.0f;      // largest contact click of the slice, before colouring
    float clickColouredPeak = 0.0f; // largest coloured click of the slice
    float clickMeterEnvelope = 0.0f;

    // Click settings of one slice, fixed before the contacts move.
    struct ClickSliceConstants
    {
        bool active = false;      // click on and the generator turning
        float motor = 0.0f;       // motor speed, capped at synchronous
        float colour = 0.0f;      // noise share of the contact scrub
        float releaseFactor = 0.0f;
        float breakSign = 0.0f;   // a breaking contact kicks the other way
    };
    ClickSliceConstants clickSlice;

    // The noise generator and the raw peak come in as references so that the contact loop can keep them in
    // locals: as members, every sample would store and reload them behind the click bus writes.
    static float contactClickSample (const ClickSliceConstants& slice, const ContactClickSetup& setup, int state, float noise,
                                     float oldLevel, float newLevel, float wave, Xorshift32& rng, float& rawPeak);
    static float contactNoiseOfDraw (std::uint32_t draw);
    static float contactClickOfNoise (float r, float sign, float delta, float noise, float wave, float motor, float colour,
                                      const ContactClickSetup& setup);

    // Scratch of one contact run (audio thread): its levels feed the tone and the click passes, and the clicks are
    // computed in passes so that only the noise draws stay serial.
    struct ClickRunScratch
    {
        std::array<float, kMovingChunk + 1> level {}; // level[0] before the run, level[k + 1] after its sample k
        std::array<float, kMovingChunk> noise {};
        std::array<std::uint32_t, kMovingChunk> draw {};
        std::array<float, kMovingChunk> random {}, click {}, peak {};
    };
    ClickRunScratch clickRun;
    void renderRunClicks (const ContactClickSetup& setup, int state, const ContactRun& run, int countdownStart, float releaseNoise,
                          float settleScale, const float* wave, float* click, int count);
    void renderShortRunClicks (const ContactClickSetup& setup, int state, const ContactRun& run, int countdownStart, float releaseNoise,
                               float settleScale, const float* wave, float* click, int count);
};

// Click of one moving contact for one sample. Inline: the contact loop calls it for every sample of every
// moving contact. Each call that clicks consumes one draw of the run-time noise generator.
inline float TonewheelEngine::contactClickSample (const ClickSliceConstants& clickSlice, const ContactClickSetup& setup, int state, float noise,
                                                  float oldLevel, float newLevel, float wave, Xorshift32& rng, float& rawPeak)
{
    if (! clickSlice.active || setup.gain <= kClickGainSilent || noise <= kClickNoiseSilent) return 0.0f;

    const std::uint32_t draw = rng.next();
    float delta = newLevel - oldLevel;
    float sign = 1.0f;
    if (state == contactBreaking || state == contactOpen)
    {
        sign = clickSlice.breakSign;
        delta = std::abs (delta) * clickSlice.releaseFactor;
    }
    const float click = contactClickOfNoise (contactNoiseOfDraw (draw), sign, delta, noise, wave, clickSlice.motor, clickSlice.colour, setup);
    rawPeak = std::max (rawPeak, 2.5f * std::abs (click));
    return click;
}

// The contact noise of one draw, triangular in -1..1. The sum stays below 2^17, so the signed conversion gives the
// same float and vectorises on every x86-64.
inline float TonewheelEngine::contactNoiseOfDraw (std::uint32_t draw)
{
    return (float) (std::int32_t) ((draw & 0xFFFFu) + (draw >> 16)) * (1.0f / 65536.0f) - 1.0f;
}

// The click of one sample from its noise: the one formula of the sample-by-sample and the run paths.
inline float TonewheelEngine::contactClickOfNoise (float r, float sign, float delta, float noise, float wave, float motor, float colour,
                                                   const ContactClickSetup& setup)
{
    const float v = wave * motor;
    const float scrub = colour * r;
    return (sign * setup.thump * noise * motor + ((0.54f * scrub + 0.12f * v) * noise + (0.45f * v + 0.55f * scrub) * 0.24f * delta) * motor) * setup.gain;
}
} // namespace qrv
