#include "processor/PluginProcessor.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/CabinetTables.h"
#include "engine/VoicingPresets.h"
#include "processor/CalibrationFiles.h"
#include "processor/DocumentChecks.h"
#include "processor/ExactDecimalText.h"

namespace
{
constexpr int kStateVersion = 3;

// A state is some ten kilobytes of XML two elements deep: the root and one element per parameter. Far larger
// or deeper documents are damage or attack, and the framework's recursive parser would not survive the depth.
constexpr int kMaxStateTextBytes = 1 << 20;
constexpr int kMaxStateNesting = 4;
constexpr int kStateTextOffset = 8;  // the framework's wrapping: a magic number and the text's length

constexpr float kDefaultMicDistance = 0.25f;
constexpr float kTributeEqLimitDb = 6.0f;  // the cheek panel's bass and treble pots span +-6 dB
constexpr int kMaxTubeAgeMode = 2;
// The per-wheel lists show trims to 2 decimals and scales to 3, and more where a value needs them to come back
// exactly: a calibration loaded from a file or set on the deck must survive a save and restore unchanged.
constexpr int kWheelTrimDecimals = 2;
constexpr int kWheelScaleDecimals = 3;

// Parameters the document also carries as root attributes, which override the parameter tree's values.
constexpr std::array<const char*, 11> kParametersAlsoInAttributes {
    "rotaryDiffuser", "rotaryPulley", "rotaryModelRc2", "rotaryRoomType", "rotaryPlacement", "rotaryRoomAmount",
    "pedalDryMod", "reverbStationaryAux", "consoleOutputMode", "capacitorEra", "preampTone"
};

const juce::Identifier kParamIdAttribute ("id");
const juce::Identifier kParamValueAttribute ("value");

// The preset-set keys, in the order of PresetDrawbarSets::Set.
constexpr std::array<const char*, PresetDrawbarSets::kNumSets> kPresetSetPrefixes { "uAS_", "uB_", "lAS_", "lB_" };

constexpr const char* kLearnCcPrefix = "learnCC_";
constexpr const char* kLearnChannelPrefix = "learnCh_";
constexpr const char* kLearnInvertPrefix = "learnInv_";
constexpr const char* kLearnTogglePrefix = "learnTog_";
constexpr int kMaxMidiChannel = 16;

// The standalone wrapper registers the application factory; a plug-in host does not.
bool runsAsStandaloneApplication()
{
    return juce::JUCEApplicationBase::createInstance != nullptr;
}

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

const ParameterSet::Entry& entryOf (const char* id)
{
    const int index = ParameterSet::indexOf (id);
    jassert (index >= 0);
    return ParameterSet::kTable[(size_t) index];
}

// A parameter's value in its own units, clamped to its range, as the parameter holds it (the engine's raw value
// follows it); its default when it is missing.
float parameterValue (const NewProjectAudioProcessor& p, int index)
{
    const auto& entry = ParameterSet::kTable[(size_t) index];
    const auto* parameter = p.parameterAt (index);
    if (parameter == nullptr)
        return entry.defaultValue;
    const float value = parameter->convertFrom0to1 (p.standingValue (index));
    return std::clamp (finiteOr (value, entry.defaultValue), entry.minValue, entry.maxValue);
}

// Console parameters that the document also carries as root attributes: bools as 0 and 1,
// stepped kinds as whole numbers, reals as doubles.
void writeParameterAttribute (const NewProjectAudioProcessor& p, juce::XmlElement& xml, const char* id)
{
    const int index = ParameterSet::indexOf (id);
    const auto& entry = ParameterSet::kTable[(size_t) index];
    const float value = parameterValue (p, index);
    switch (entry.kind)
    {
        case ParameterSet::Kind::boolean:  xml.setAttribute (id, value >= 0.5f ? 1 : 0); break;
        case ParameterSet::Kind::integer:
        case ParameterSet::Kind::choice:   xml.setAttribute (id, (int) std::lround (value)); break;
        case ParameterSet::Kind::decimal:  xml.setAttribute (id, (double) value); break;
    }
}

// A whole-number attribute as the framework reads one (leading white space skipped, 0 for text that is no
// number), but saturating instead of overflowing on a long run of digits.
int wholeNumberAttribute (const juce::XmlElement& xml, const juce::StringRef name, int fallback)
{
    if (! xml.hasAttribute (name))
        return fallback;
    const auto text = xml.getStringAttribute (name).trimStart().toStdString();
    const char* first = text.data();
    const char* const last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    long long value = 0;
    const auto parsed = std::from_chars (first, last, value);
    if (parsed.ec == std::errc::result_out_of_range)
        return first != last && *first == '-' ? INT_MIN : INT_MAX;
    if (parsed.ec != std::errc())
        return 0;
    return (int) std::clamp<long long> (value, INT_MIN, INT_MAX);
}

std::optional<float> readParameterAttribute (const juce::XmlElement& xml, const char* id)
{
    if (! xml.hasAttribute (id))
        return std::nullopt;

    const auto& entry = entryOf (id);
    switch (entry.kind)
    {
        case ParameterSet::Kind::boolean:
            return xml.getBoolAttribute (id) ? 1.0f : 0.0f;
        case ParameterSet::Kind::integer:
        case ParameterSet::Kind::choice:
            return (float) std::clamp (wholeNumberAttribute (xml, id, 0), (int) entry.minValue, (int) entry.maxValue);
        case ParameterSet::Kind::decimal:
            break;
    }
    const double value = xml.getDoubleAttribute (id);
    if (! std::isfinite (value))
        return std::nullopt;
    return std::clamp ((float) value, entry.minValue, entry.maxValue);
}

bool readBool (const juce::XmlElement& xml, const char* name, bool fallback)
{
    return xml.hasAttribute (name) ? xml.getBoolAttribute (name) : fallback;
}

int readInt (const juce::XmlElement& xml, const char* name, int fallback, int lo, int hi)
{
    return std::clamp (wholeNumberAttribute (xml, name, fallback), lo, hi);
}

float readReal (const juce::XmlElement& xml, const char* name, float fallback, float lo, float hi)
{
    if (! xml.hasAttribute (name))
        return fallback;
    const double value = xml.getDoubleAttribute (name);
    return std::isfinite (value) ? std::clamp ((float) value, lo, hi) : fallback;
}

template <typename Getter>
juce::String joinWheelValues (int decimals, Getter&& valueOfWheel)
{
    juce::StringArray values;
    for (int k = 0; k < qrv::kNumWheels; ++k)
        values.add (exactDecimalText (valueOfWheel (k), decimals));
    return values.joinIntoString (",");
}

// One per-wheel list of the document: NaN marks a wheel the list leaves at voicing preset 0,
// which is every wheel past the list's end and every value that is not finite.
using WheelValues = std::array<float, qrv::kNumWheels>;

WheelValues readWheelValues (const juce::XmlElement& xml, const char* name)
{
    WheelValues values;
    values.fill (std::numeric_limits<float>::quiet_NaN());
    if (! xml.hasAttribute (name))
        return values;

    juce::StringArray tokens;
    tokens.addTokens (xml.getStringAttribute (name), ",", "");
    const int count = std::min (tokens.size(), qrv::kNumWheels);
    for (int k = 0; k < count; ++k)
        values[(size_t) k] = (float) tokens[k].getDoubleValue();  // a token that is no number reads as 0
    return values;
}

using LearnEntry = MidiLearnTable::Mapping;

// Everything a state document sets, read and checked in full before the first value reaches the organ,
// so a document that cannot be read leaves the organ untouched and one that can is applied whole.
struct StateDocument
{
    std::array<float, ParameterSet::kNumParameters> parameters {};

    int midiProfile = 0;
    bool midiProfileManual = false;
    bool invertDrawbarCCs = false;
    bool sustainControlsRotary = false;
    bool pitchBendRotary = true;
    bool waterfallAssist = true;
    bool midiPresetKeys = true;
    bool monoOutputMode = false;

    bool splitEnabled = false;
    int splitPointMidiNote = 60;
    bool splitLowerOctaveUp = false;
    int octaveShift = 0;

    bool lowerFoldback = true;
    int upperPresetKey = kPresetKeyB;
    int lowerPresetKey = kPresetKeyB;
    std::optional<int> currentProgram;  // a document saved before the program was kept leaves it as it is

    bool tributeMode = false;
    bool rc3RotaryMode = false;
    int micModel = 0;
    float micDistance = kDefaultMicDistance;

    bool motorRunEnabled = true;
    int tubeAgeMode = 0;
    float chorusMixDepth = NewProjectAudioProcessor::kDefaultChorusMixDepth;
    float bassEqDb = 0.0f;
    float trebleEqDb = 0.0f;
    float directDiBlend = 0.0f;

    std::array<DrawbarSteps, PresetDrawbarSets::kNumSets> presetSets = PresetDrawbarSets::kFactorySets;

    WheelValues trimsDb {}, h2Scales {}, h3Scales {};
    std::optional<int> voicingPreset;
    std::optional<bool> factoryTolerance;

    std::array<LearnEntry, MidiLearnTable::kNumLearnable> learn {};
};

// Every parameter the document names takes its value; one it does not name, or names with a value
// that is not finite, takes its default.
void readParameters (const juce::XmlElement& xml, StateDocument& doc)
{
    for (int i = 0; i < ParameterSet::kNumParameters; ++i)
    {
        const auto& entry = ParameterSet::kTable[(size_t) i];
        float value = entry.defaultValue;
        if (auto* child = xml.getChildByAttribute (kParamIdAttribute, entry.id))
        {
            const double saved = child->getDoubleAttribute (kParamValueAttribute, (double) entry.defaultValue);
            if (std::isfinite (saved))
                value = std::clamp ((float) saved, entry.minValue, entry.maxValue);
        }
        doc.parameters[(size_t) i] = value;
    }
}

void readLearnMappings (const juce::XmlElement& xml, StateDocument& doc)
{
    for (int i = 0; i < MidiLearnTable::kNumLearnable; ++i)
    {
        const juce::String id (ParameterSet::kLearnableParamIds[(size_t) i]);
        const int controller = wholeNumberAttribute (xml, kLearnCcPrefix + id, MidiLearnTable::kUnmapped);
        // Nothing sends a controller above the pitch wheel's 128; such an entry is damage, not a mapping.
        if (controller < 0 || controller > MidiLearnTable::kPitchWheel)
            continue;

        auto& entry = doc.learn[(size_t) i];
        entry.controller = controller;
        const int channel = wholeNumberAttribute (xml, kLearnChannelPrefix + id, MidiLearnTable::kAnyChannel);
        entry.channel = channel >= 0 && channel <= kMaxMidiChannel ? channel : MidiLearnTable::kAnyChannel;
        entry.inverted = readBool (xml, (kLearnInvertPrefix + id).toRawUTF8(), false);
        entry.toggle = readBool (xml, (kLearnTogglePrefix + id).toRawUTF8(), false);
    }
}

StateDocument readStateDocument (const juce::XmlElement& xml)
{
    StateDocument doc;
    readParameters (xml, doc);

    doc.midiProfile = readInt (xml, "midiProfile", 0, 0, kNumMidiProfiles - 1);
    doc.midiProfileManual = readBool (xml, "midiProfileManual", doc.midiProfile != 0) && doc.midiProfile > 0;
    doc.invertDrawbarCCs = readBool (xml, "invertDrawbarCCs", false);
    doc.sustainControlsRotary = readBool (xml, "sustainControlsRotary", false);
    doc.pitchBendRotary = readBool (xml, "pitchBendRotary", true);
    doc.waterfallAssist = readBool (xml, "waterfallAssist", true);
    doc.midiPresetKeys = readBool (xml, "midiPresetKeys", true);
    doc.monoOutputMode = readBool (xml, "monoOutputMode", false);

    doc.splitEnabled = readBool (xml, "splitEnabled", false);
    doc.splitPointMidiNote = readInt (xml, "splitPointMidiNote", NoteRouting::Settings {}.splitPoint,
                                      NoteRouting::kMinSplitPoint, NoteRouting::kMaxSplitPoint);
    doc.splitLowerOctaveUp = readBool (xml, "splitLowerOctaveUp", false);
    doc.octaveShift = readInt (xml, "octaveShift", 0, NoteRouting::kMinOctaveShift, NoteRouting::kMaxOctaveShift);

    doc.lowerFoldback = readBool (xml, "lowerFoldback", true);
    doc.upperPresetKey = readInt (xml, "upperPresetKey", kPresetKeyB, 0, kNumPresetKeys - 1);
    doc.lowerPresetKey = readInt (xml, "lowerPresetKey", kPresetKeyB, 0, kNumPresetKeys - 1);
    if (xml.hasAttribute ("currentProgram"))
        doc.currentProgram = readInt (xml, "currentProgram", 0, 0, kNumClassicRegistrations - 1);

    doc.tributeMode = readBool (xml, "kestroTributeMode", false);
    doc.rc3RotaryMode = readBool (xml, "kestroRc3RotaryMode", doc.tributeMode);
    doc.micModel = readInt (xml, "rotaryMicModel", 0, 0, qrv::kNumMicModels - 1);
    doc.micDistance = readReal (xml, "rotaryMicDistance", kDefaultMicDistance, 0.0f, 1.0f);

    for (const char* id : kParametersAlsoInAttributes)
        if (const auto value = readParameterAttribute (xml, id))
            doc.parameters[(size_t) ParameterSet::indexOf (id)] = *value;

    doc.motorRunEnabled = readBool (xml, "motorRunEnabled", true);
    doc.tubeAgeMode = readInt (xml, "preampTubeAgeMode", 0, 0, kMaxTubeAgeMode);
    doc.chorusMixDepth = readReal (xml, "chorusMixDepth", NewProjectAudioProcessor::kDefaultChorusMixDepth, 0.0f, 1.0f);
    doc.bassEqDb = readReal (xml, "kestroBassEqDb", 0.0f, -kTributeEqLimitDb, kTributeEqLimitDb);
    doc.trebleEqDb = readReal (xml, "kestroTrebleEqDb", 0.0f, -kTributeEqLimitDb, kTributeEqLimitDb);
    doc.directDiBlend = readReal (xml, "kestroDirectDiBlend", 0.0f, 0.0f, 1.0f);

    for (size_t s = 0; s < kPresetSetPrefixes.size(); ++s)
        for (int i = 0; i < qrv::kNumDrawbars; ++i)
        {
            auto& step = doc.presetSets[s][(size_t) i];
            step = readInt (xml, (kPresetSetPrefixes[s] + juce::String (i)).toRawUTF8(), step, 0, qrv::kMaxDrawbarStep);
        }

    doc.trimsDb = readWheelValues (xml, "wheelLevelTrimsDb");
    doc.h2Scales = readWheelValues (xml, "wheelH2Scales");
    doc.h3Scales = readWheelValues (xml, "wheelH3Scales");
    if (xml.hasAttribute ("luthierVoicingPreset"))
        doc.voicingPreset = readInt (xml, "luthierVoicingPreset", 0, qrv::kCustomVoicingPreset, qrv::kNumVoicingPresets - 1);
    if (xml.hasAttribute ("factoryTolerance"))
        doc.factoryTolerance = xml.getBoolAttribute ("factoryTolerance");

    readLearnMappings (xml, doc);
    return doc;
}

// The document of a state blob, checked before the framework's parser sees it; null with the reason in
// `fault` when there is none or it cannot be read safely.
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes, juce::String& fault)
{
    fault = "The data is not a Quorvane 91 state.";
    if (data == nullptr || sizeInBytes <= kStateTextOffset)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + kStateTextOffset;
    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const int length = std::min (sizeInBytes - kStateTextOffset, declaredLength);
    if (length <= 0)
        return nullptr;
    if (length > kMaxStateTextBytes)
    {
        fault = "The state holds " + juce::String (length) + " bytes of text, more than any Quorvane 91 state.";
        return nullptr;
    }
    if (! juce::CharPointer_UTF8::isValidString (text, length))
    {
        fault = "The state's text is not valid UTF-8: the data is damaged.";
        return nullptr;
    }
    if (! DocumentChecks::xmlNestsWithin (text, (size_t) length, kMaxStateNesting))
    {
        fault = "The state's XML nests elements more than " + juce::String (kMaxStateNesting) + " deep: the data is damaged.";
        return nullptr;
    }
    if (! DocumentChecks::exponentsReadable (text, (size_t) length))
    {
        fault = "The state holds a number whose exponent is too long to read: the data is damaged.";
        return nullptr;
    }

    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml != nullptr)
        fault.clear();
    return xml;
}
} // namespace

void NewProjectAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The parameters hold every change already, told to the host or not: a save reads them and tells nobody from its
    // own thread. It gives the message thread a bounded time to tell the host what it is owed first.
    hostTeller.tellBeforeSave();

    const std::lock_guard<std::mutex> document (stateDocumentLock);
    auto xml = std::make_unique<juce::XmlElement> (*stateLayout);

    // Each parameter's own value: the engine's follows it, and may lag it while a host's edit races a restore.
    for (int i = 0; i < ParameterSet::kNumParameters; ++i)
    {
        if (parameterAt (i) == nullptr)
            continue;
        const char* id = ParameterSet::kTable[(size_t) i].id;
        auto* child = xml->getChildByAttribute (kParamIdAttribute, id);
        if (child == nullptr)
        {
            child = xml->createNewChildElement ("PARAM");
            child->setAttribute (kParamIdAttribute, id);
        }
        child->setAttribute (kParamValueAttribute, (double) parameterValue (*this, i));
    }

    // A fresh set of attributes, so their order is always the same and no unmapped learn entry lingers.
    xml->removeAllAttributes();

    auto& x = *xml;
    x.setAttribute ("stateVersion", kStateVersion);
    x.setAttribute ("midiProfile", midiProfile.load());
    x.setAttribute ("midiProfileManual", midiProfileManual.load() ? 1 : 0);
    x.setAttribute ("invertDrawbarCCs", invertDrawbarCCs.load() ? 1 : 0);
    x.setAttribute ("sustainControlsRotary", sustainControlsRotary.load() ? 1 : 0);
    x.setAttribute ("pitchBendRotary", pitchBendRotary.load() ? 1 : 0);
    x.setAttribute ("waterfallAssist", engine.waterfallAssistEnabled.load() ? 1 : 0);
    x.setAttribute ("midiPresetKeys", midiPresetKeys.load() ? 1 : 0);
    x.setAttribute ("monoOutputMode", monoOutputMode.load() ? 1 : 0);
    x.setAttribute ("splitEnabled", splitEnabled.load() ? 1 : 0);
    x.setAttribute ("splitPointMidiNote", splitPointMidiNote.load());
    x.setAttribute ("splitLowerOctaveUp", splitLowerOctaveUp.load() ? 1 : 0);
    x.setAttribute ("octaveShift", octaveShift.load());
    x.setAttribute ("lowerFoldback", engine.lowerFoldbackEnabled.load() ? 1 : 0);
    x.setAttribute ("upperPresetKey", upperPresetKey.load());
    x.setAttribute ("lowerPresetKey", lowerPresetKey.load());
    x.setAttribute ("currentProgram", currentProgram.load());
    x.setAttribute ("kestroTributeMode", kestroTributeMode.load() ? 1 : 0);
    x.setAttribute ("kestroRc3RotaryMode", cabinet.modelRc3.load() ? 1 : 0);
    x.setAttribute ("rotaryMicModel", cabinet.micModel.load());
    x.setAttribute ("rotaryMicDistance", (double) finiteOr (cabinet.micDistance.load(), kDefaultMicDistance));

    // From the parameters, not from the cabinet's copies: those follow only at the next block, and a
    // state saved before it would carry the old values and restore them over the parameters.
    for (const char* id : kParametersAlsoInAttributes)
        writeParameterAttribute (*this, x, id);

    x.setAttribute ("motorRunEnabled", motor.motorRunEnabled.load() ? 1 : 0);
    x.setAttribute ("preampTubeAgeMode", preampTubeAgeMode.load());
    x.setAttribute ("chorusMixDepth", (double) finiteOr (chorusMixDepth.load(), kDefaultChorusMixDepth));
    x.setAttribute ("kestroBassEqDb", (double) finiteOr (kestroBassEqDb.load(), 0.0f));
    x.setAttribute ("kestroTrebleEqDb", (double) finiteOr (kestroTrebleEqDb.load(), 0.0f));
    x.setAttribute ("kestroDirectDiBlend", (double) finiteOr (kestroDirectDiBlend.load(), 0.0f));
    x.setAttribute ("luthierVoicingPreset", engine.luthierVoicingPreset.load());
    x.setAttribute ("factoryTolerance", engine.factoryTolerance.load() ? 1 : 0);

    for (int i = 0; i < qrv::kNumDrawbars; ++i)
        for (int s = 0; s < PresetDrawbarSets::kNumSets; ++s)
            x.setAttribute (kPresetSetPrefixes[(size_t) s] + juce::String (i), presetSteps.get (s, i));

    x.setAttribute ("wheelLevelTrimsDb", joinWheelValues (kWheelTrimDecimals, [this] (int k) { return engine.getWheelUserTrimDb (k); }));
    x.setAttribute ("wheelH2Scales", joinWheelValues (kWheelScaleDecimals, [this] (int k) { return engine.getWheelUserH2Scale (k); }));
    x.setAttribute ("wheelH3Scales", joinWheelValues (kWheelScaleDecimals, [this] (int k) { return engine.getWheelUserH3Scale (k); }));

    for (int i = 0; i < MidiLearnTable::kNumLearnable; ++i)
    {
        const auto mapping = midiLearn.mapping (i);
        if (mapping.controller < 0)
            continue;
        const juce::String id (ParameterSet::kLearnableParamIds[(size_t) i]);
        x.setAttribute (kLearnCcPrefix + id, mapping.controller);
        x.setAttribute (kLearnChannelPrefix + id, mapping.channel);
        x.setAttribute (kLearnInvertPrefix + id, mapping.inverted ? 1 : 0);
        x.setAttribute (kLearnTogglePrefix + id, mapping.toggle ? 1 : 0);
    }

    copyXmlToBinary (x, destData);
}

void NewProjectAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::String fault;
    const auto xml = readStateXml (data, sizeInBytes, fault);
    if (xml != nullptr && ! xml->hasTagName (stateLayout->getTagName()))
        fault = "The data is another plug-in's state, not a Quorvane 91 state.";

    const std::lock_guard<std::mutex> document (stateDocumentLock);
    lastStateRestoreFault = fault;
    if (fault.isNotEmpty())
    {
        juce::Logger::writeToLog ("Quorvane 91 state not restored: " + fault);
        return;
    }

    const StateDocument doc = readStateDocument (*xml);
    restoreParameters (doc.parameters);

    setMidiControllerProfile (doc.midiProfile, doc.midiProfileManual);
    invertDrawbarCCs.store (doc.invertDrawbarCCs);
    sustainControlsRotary.store (doc.sustainControlsRotary);
    pitchBendRotary.store (doc.pitchBendRotary);
    engine.waterfallAssistEnabled = doc.waterfallAssist;
    midiPresetKeys.store (doc.midiPresetKeys);
    monoOutputMode.store (doc.monoOutputMode);

    bool routingChanged = splitEnabled.exchange (doc.splitEnabled) != doc.splitEnabled;
    routingChanged |= splitPointMidiNote.exchange (doc.splitPointMidiNote) != doc.splitPointMidiNote;
    routingChanged |= splitLowerOctaveUp.exchange (doc.splitLowerOctaveUp) != doc.splitLowerOctaveUp;
    routingChanged |= octaveShift.exchange (doc.octaveShift) != doc.octaveShift;
    // Held notes were routed by the old settings; their note-offs would miss them under the new ones.
    if (routingChanged)
        resetNotesPending.store (true);

    engine.setLowerFoldbackEnabled (doc.lowerFoldback);
    upperPresetKey.store (doc.upperPresetKey);
    lowerPresetKey.store (doc.lowerPresetKey);
    // Only the number: the program's registration came with the parameters, perhaps changed since it was loaded.
    if (doc.currentProgram.has_value())
        currentProgram.store (*doc.currentProgram);

    // The console kept for switching the tribute mode off belongs to the settings being replaced.
    discardTributeSnapshot();
    kestroTributeMode.store (doc.tributeMode);
    cabinet.modelRc3 = doc.rc3RotaryMode;
    cabinet.micModel = doc.micModel;
    cabinet.setMicDistance (doc.micDistance);

    setPreampTubeAgeMode (doc.tubeAgeMode);

    // The motor is forced through its command, which the audio thread applies at its next block.
    if (! runsAsStandaloneApplication())
    {
        motor.motorRunEnabled.store (doc.motorRunEnabled);
        motor.requestForcedState (doc.motorRunEnabled);
    }
    else if (! motorStateRestored)
    {
        // The standalone organ always starts with its motor stopped, whatever was saved.
        motorStateRestored = true;
        motor.motorStartHeld.store (false);
        motor.motorRunEnabled.store (false);
        motor.requestForcedState (false);
    }

    setChorusMixDepth (doc.chorusMixDepth);
    kestroBassEqDb.store (doc.bassEqDb);
    kestroTrebleEqDb.store (doc.trebleEqDb);
    kestroDirectDiBlend.store (doc.directDiBlend);

    for (int s = 0; s < PresetDrawbarSets::kNumSets; ++s)
        presetSteps.assign (s, doc.presetSets[(size_t) s]);

    {
        // The generator takes the restored voicing whole, and another thread's voicing edit waits for all of it.
        const qrv::TonewheelEngine::VoicingEditBatch voicingBatch (engine);
        engine.applyLuthierVoicingPreset (0);
        for (int k = 0; k < qrv::kNumWheels; ++k)
        {
            const float trimDb = doc.trimsDb[(size_t) k];
            if (std::isfinite (trimDb))
                engine.setWheelUserTrimDb (k, trimDb);
            const float h2 = doc.h2Scales[(size_t) k];
            if (std::isfinite (h2))
                engine.setWheelUserHarmonicScales (k, h2, engine.getWheelUserH3Scale (k));
            const float h3 = doc.h3Scales[(size_t) k];
            if (std::isfinite (h3))
                engine.setWheelUserHarmonicScales (k, engine.getWheelUserH2Scale (k), h3);
        }
        if (doc.voicingPreset.has_value())
            engine.luthierVoicingPreset = *doc.voicingPreset;
        engine.factoryTolerance = doc.factoryTolerance.value_or (engine.luthierVoicingPreset != qrv::kFlatLabVoicingPreset);
    }

    midiLearn.clearAll();
    for (int i = 0; i < MidiLearnTable::kNumLearnable; ++i)
    {
        const auto& entry = doc.learn[(size_t) i];
        if (entry.controller < 0)
            continue;
        midiLearn.setMapping (i, entry);
    }
}

// Every parameter reads its restored value the moment the restore returns, on any thread. A restore is no edit: it
// tells the host nothing, now or at a later tick (a host reads the values back after a restore, and would take
// notifications for the player's edits), and a change the host was still owed goes, since the state replaced it.
void NewProjectAudioProcessor::restoreParameters (const std::array<float, ParameterSet::kNumParameters>& values)
{
    hostTeller.beginRestore();
    for (int i = 0; i < ParameterSet::kNumParameters; ++i)
    {
        const char* id = ParameterSet::kTable[(size_t) i].id;
        const auto* record = hostTeller.find (id);
        if (record == nullptr || record->rawValue == nullptr)
            continue;
        auto* parameter = record->parameter;
        // The nearest value the parameter can hold: a stepped one snaps to its grid.
        hostTeller.restoreWrite (id, parameter->convertTo0to1 (parameter->convertFrom0to1 (parameter->convertTo0to1 (values[(size_t) i]))));
    }
    parameterRestores.fetch_add (1);
}

bool NewProjectAudioProcessor::saveWheelCalibrationToFile (const juce::File& file) const
{
    return qrv::saveWheelCalibrationToFile (engine, file);
}

bool NewProjectAudioProcessor::loadWheelCalibrationFromFile (const juce::File& file, juce::String& message)
{
    return qrv::loadWheelCalibrationFromFile (engine, file, message);
}
