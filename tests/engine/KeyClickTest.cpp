#include "engine/TonewheelEngine.h"
#include "support/EngineRender.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qrvtest::noteOffAt;
using qrvtest::noteOnAt;

constexpr double kRate = 48000.0;
constexpr int kMiddleC = 60;

int ms (double milliseconds) { return qrvtest::samplesFor (milliseconds * 0.001, kRate); }

// The click lives above the registration's partials: with 16', 5 1/3' and 8' on middle C nothing tonal reaches 2 kHz.
double clickBandDb (const std::vector<float>& mix, int from)
{
    return qrvtest::bandEnergyDb (mix.data() + from, ms (15), kRate, 2000.0, 8000.0);
}

// A held middle C, released at 200 ms; leakage off so only the keying is heard.
std::vector<float> playAndRelease (float clickLevel, float clickRelease, float motor = 1.0f)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    engine->leakageLevel = 0.0f;
    engine->keyClickLevel = clickLevel;
    engine->clickRelease = clickRelease;
    engine->motorSpeedRatio = motor;
    return qrvtest::manualsMix (qrvtest::renderEngine (*engine, ms (300), { noteOnAt (0, kMiddleC), noteOffAt (ms (200), kMiddleC) }));
}
} // namespace

TEST (KeyClick, ClickIsClearAtTheOnsetAndAbsentWithoutIt)
{
    const auto clicked = playAndRelease (1.0f, 0.55f);
    const auto clean = playAndRelease (0.0f, 0.55f);
    EXPECT_GT (clickBandDb (clicked, 0), -40.0);
    EXPECT_LT (clickBandDb (clean, 0), -75.0);
    EXPECT_GT (clickBandDb (clicked, 0) - clickBandDb (clean, 0), 40.0);
    // Once the contacts have settled the click is over: the held tone alone, as without click.
    EXPECT_NEAR (clickBandDb (clicked, ms (100)), clickBandDb (clean, ms (100)), 1.0);
}

TEST (KeyClick, ReleaseBurstFollowsTheReleaseSetting)
{
    const int release = ms (200);
    EXPECT_GT (clickBandDb (playAndRelease (1.0f, 0.55f), release), -60.0);
    // With no release click the breaking contacts make no more noise than a click-free key.
    EXPECT_NEAR (clickBandDb (playAndRelease (1.0f, 0.0f), release), clickBandDb (playAndRelease (0.0f, 0.55f), release), 1.0);
    EXPECT_LT (clickBandDb (playAndRelease (1.0f, 0.0f), release), -90.0);
}

TEST (KeyClick, StoppedMotorMakesNoClickAndNoHum)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    engine->keyClickLevel = 1.0f;
    engine->leakageLevel = 1.0f;
    engine->motorSpeedRatio = 0.0f;
    const auto keyed = qrvtest::manualsMix (qrvtest::renderEngine (*engine, ms (300), { noteOnAt (0, kMiddleC), noteOffAt (ms (200), kMiddleC) }));
    EXPECT_EQ (qrvtest::peakAbs (keyed.data(), (int) keyed.size()), 0.0);
    EXPECT_EQ (engine->keyClickPeakLevel, 0.0f);
    const auto idle = qrvtest::manualsMix (qrvtest::renderEngine (*engine, ms (100)));
    EXPECT_EQ (qrvtest::peakAbs (idle.data(), (int) idle.size()), 0.0);
}

TEST (KeyClick, MeterCatchesThePeakAtOnceAndFallsByOneOverEIn65Ms)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    engine->keyClickLevel = 1.0f;
    qrvtest::renderEngine (*engine, 64, { noteOnAt (0, kMiddleC) }, { 64 });
    EXPECT_GT (engine->keyClickPeakLevel, 0.0f) << "the first slice already shows the click";

    qrvtest::renderEngine (*engine, ms (100), {}, { 64 }); // the contacts have settled: no new click
    const float held = engine->keyClickPeakLevel;
    ASSERT_GT (held, 0.001f);
    qrvtest::renderEngine (*engine, ms (65), {}, { 64 });
    EXPECT_NEAR (engine->keyClickPeakLevel / held, std::exp (-1.0), 0.01);
}

// A soft audition (level 0.05..0.12) must strike like any other and let go on release.
TEST (KeyClick, SoftAuditionClicksAndReleasesCleanly)
{
    for (const float level : { 0.05f, 0.08f, 0.12f })
    {
        auto engine = qrvtest::makePreparedEngine (kRate);
        engine->leakageLevel = 0.0f;
        engine->keyClickLevel = 1.0f;
        engine->triggerSoloClickAudition (kMiddleC, level, true);
        const auto pressed = qrvtest::manualsMix (qrvtest::renderEngine (*engine, ms (100)));
        EXPECT_GT (clickBandDb (pressed, 0), -60.0) << "level " << level;
        EXPECT_GT (engine->keyClickPeakLevel, 0.0f) << "level " << level;

        engine->triggerSoloClickAudition (kMiddleC, level, false);
        qrvtest::renderEngine (*engine, ms (100));
        const auto& key = engine->auditionKeys[kMiddleC - 24];
        EXPECT_FALSE (key.keyDown) << "level " << level;
        for (const auto state : key.contactState) EXPECT_EQ (state, qrv::TonewheelEngine::contactOpen) << "level " << level;
        EXPECT_FALSE (engine->soloAuditionActive) << "level " << level;
    }
}
