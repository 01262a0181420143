#pragma once

#include <array>

#include "engine/OrganConstants.h"

// One complete console registration, offered to the host and the editor as a program.
struct ClassicRegistration
{
    const char* name;
    std::array<int, qrv::kNumDrawbars> upperB;       // the live upper drawbars and the upper B set
    std::array<int, qrv::kNumDrawbars> upperASharp;
    std::array<int, qrv::kNumDrawbars> lowerB;       // the live lower drawbars and the lower B set
    std::array<int, qrv::kNumDrawbars> lowerASharp;
    int pedal16;
    int pedal8;
    int vibratoMode;                                  // 0..5: V1, V2, V3, C1, C2, C3
    bool vibratoOn;
    bool percOn;
    bool percSoft;
    bool percFast;
    bool percThird;
    int rotarySpeed;                                  // 0 STOP, 1 SLOW, 2 FAST
};

constexpr int kNumClassicRegistrations = 24;

extern const std::array<ClassicRegistration, kNumClassicRegistrations> kClassicRegistrations;
