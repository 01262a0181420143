#pragma once

#include <array>
#include <atomic>

#include "processor/PresetDrawbarSets.h"

// What loading the tribute console's house registration overwrites: taken when the mode is switched
// on with its registration and given back when it is switched off, so the player's own console
// returns unchanged. Message thread only.
struct TributeSnapshot
{
    // Every parameter the house registration writes, besides the live drawbars.
    static constexpr std::array kRegistrationParamIds {
        "pedal16", "pedal8", "vibratoEnabled", "vibratoLowerEnabled", "vibratoMode", "percEnabled",
        "percSoft", "percFast", "percThird", "percKeep9thMod", "percNormVol", "percSoftVol",
        "reverbEnabled", "reverbMix", "reverbDecay", "rotaryEnabled", "rotarySpeed"
    };
    static constexpr int kNumParams = 2 * qrv::kNumDrawbars + (int) kRegistrationParamIds.size();

    // The live drawbars of both manuals, then the registration's parameters.
    static constexpr std::array<const char*, kNumParams> kParamIds = []
    {
        std::array<const char*, kNumParams> ids {};
        size_t n = 0;
        for (auto* id : ParameterSet::kDrawbarParamIds) ids[n++] = id;
        for (auto* id : ParameterSet::kLowerDrawbarParamIds) ids[n++] = id;
        for (auto* id : kRegistrationParamIds) ids[n++] = id;
        return ids;
    }();

    std::atomic<bool> valid { false };  // cleared by a restore on a host thread too
    std::array<float, kNumParams> rawValues {};
    std::array<DrawbarSteps, PresetDrawbarSets::kNumSets> sets {};
    int upperPresetKey = kPresetKeyB;
    int lowerPresetKey = kPresetKeyB;
    float chorusMixDepth = 0.5f;
    float bassEqDb = 0.0f;
    float trebleEqDb = 0.0f;
    float directDiBlend = 0.0f;
    bool modelRc3 = false;
};
