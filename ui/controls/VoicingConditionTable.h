#pragma once

#include <array>

class NewProjectAudioProcessor;

// The four generator conditions offered by the luthier deck, the editor and the 3D workbench: each
// selects the engine's voicing preset of the same index and sets six key-click and leakage parameters.
inline constexpr int kNumVoicingConditions = 4;
inline constexpr int kNumVoicingConditionParams = 6;

inline constexpr std::array<const char*, kNumVoicingConditions> kPresetLabels {
    "Recapped Mylar Spec", "Original Wax Caps", "Road-Worn / Drifted", "Flat Lab Reference"
};

// The parameters a condition sets, in the order they are written.
inline constexpr std::array<const char*, kNumVoicingConditionParams> kVoicingConditionParamIds {
    "leakage", "leakTone", "leakFloor", "keyClick", "clickScrub", "clickColor"
};

// Values in the parameters' own 0..1 units, columns as kVoicingConditionParamIds. Aged wax capacitors
// leak more and brighter and their contacts scrub longer; the lab reference is nearly clean.
inline constexpr std::array<std::array<float, kNumVoicingConditionParams>, kNumVoicingConditions> kVoicingConditionTable {{
    { 0.22f, 0.32f, 0.35f, 0.22f, 0.34f, 0.38f },
    { 0.52f, 0.60f, 0.62f, 0.28f, 0.56f, 0.46f },
    { 0.74f, 0.78f, 0.78f, 0.36f, 0.76f, 0.62f },
    { 0.05f, 0.25f, 0.15f, 0.18f, 0.25f, 0.35f },
}};

// Message thread: the engine's voicing preset `index` (clamped to 0..3), then the six parameters through
// the host-notifying path without a gesture; a parameter missing from the tree is skipped.
void applyVoicingCondition (NewProjectAudioProcessor& processor, int index);
