#include "gui/GuiTestSupport.h"
#include "gui/ui3d/RotaryCabinet3DViewTestAccess.h"
#include "gui/ui3d/ZBufferTestSupport.h"
#include "ui3d/views/rotary/RotaryCabinet3DView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The power amplifier, the crossover and the woofer, through the recorded z-buffer.
namespace
{
using qrv::ui3d::RotaryCabinet3DView;
using Access = qrv::ui3d::RotaryCabinet3DViewTestAccess;
using qrv::ui3d::ZBufferSubmission3D;
using AmpState = RotaryCabinet3DView::State;
using AmpKind = ZBufferSubmission3D::Kind;
using Builder = Access::Builder;

std::vector<ZBufferSubmission3D> glowsWithBias (const qrvtest::SubmissionLog& log, float bias)
{
    std::vector<ZBufferSubmission3D> found;
    for (const auto& s : log.submissions)
        if (s.kind == AmpKind::Glow && std::abs (s.depthBias - bias) < 1.0e-6f)
            found.push_back (s);
    return found;
}

int countOf (const qrvtest::SubmissionLog& log, AmpKind kind, std::uint32_t rgb)
{
    int n = 0;
    for (const auto& s : log.submissions)
        n += (s.kind == kind && (s.colour.getARGB() & 0xFFFFFFu) == rgb) ? 1 : 0;
    return n;
}

struct RotaryAmp : ::testing::Test
{
    void SetUp() override
    {
        view.setBounds (0, 0, 1000, 400);
        qrvtest::render (view);
    }

    qrvtest::SubmissionLog record (const AmpState& s, Builder builder)
    {
        view.setState (s);
        inside.setupFrame();
        qrvtest::SubmissionLog log;
        inside.zbuffer().beginFrame (inside.viewportRect(), juce::Colours::black, juce::Colours::black);
        inside.zbuffer().setRecorder (&log);
        inside.run (builder);
        inside.zbuffer().setRecorder (nullptr);
        return log;
    }

    RotaryCabinet3DView view;
    const Access inside { view };
};

TEST_F (RotaryAmp, OutputTubesWarmWithDriveAndLevel)
{
    // Heat h shows in the plate glows (alpha 0.48 + 0.42 h, radius 0.13 + 0.14 h); above 0.52 a blue
    // glow joins, at most 0.312 opaque. A meter of 0.541 already counts as full level.
    struct Case { bool on; float drive, meter, heat; };
    const Case cases[] = { { false, 1.0f, 2.0f, -1.0f },  // off: no glow anywhere in the amplifier
                           { true, 0.0f, 0.0f, 0.18f },
                           { true, 0.5f, 0.0f, 0.49f },
                           { true, 0.754f, 0.541f, 1.0f },
                           { true, 1.0f, 2.0f, 1.0f },
                           { true, 0.3f, 0.541f, 0.327f + 0.893f * 0.3f } };
    for (const auto& c : cases)
    {
        AmpState s;
        s.rotaryEnabled = c.on;
        s.rotaryDrive = c.drive;
        s.outputMeter = c.meter;
        s.rotarySpeedIndex = 2;
        const auto log = record (s, Access::buildPowerAmpRc1Chassis3D);
        SCOPED_TRACE (testing::Message() << "drive " << c.drive << " meter " << c.meter);
        const auto plates = glowsWithBias (log, -0.015f), blue = glowsWithBias (log, -0.018f);
        if (c.heat < 0.0f)
        {
            int glows = 0;
            for (const auto& sub : log.submissions)
                glows += sub.kind == AmpKind::Glow ? 1 : 0;
            EXPECT_EQ (glows, 0);
            continue;
        }
        ASSERT_EQ (plates.size(), 2u);
        EXPECT_NEAR (plates[0].colour.getFloatAlpha(), 0.48f + 0.42f * c.heat, 0.006f);
        const auto centre = inside.camera().toCamera ({ 0.75f, -1.32f, -0.08f });
        EXPECT_NEAR (plates[0].radiusX, (0.13f + 0.14f * c.heat) * inside.camera().focal / centre.z, 0.05f);
        // The RC-1 glow tube's outer glow shares the -0.018 bias; the blue glows are the blue ones.
        int blueGlows = 0;
        for (const auto& b : blue)
            if ((b.colour.getARGB() & 0xFFFFFFu) == 0x4D88FFu)
            {
                ++blueGlows;
                EXPECT_NEAR (b.colour.getFloatAlpha(), 0.65f * (c.heat - 0.52f), 0.006f);
                EXPECT_LE (b.colour.getFloatAlpha(), 0.312f + 0.004f);
            }
        EXPECT_EQ (blueGlows, c.heat > 0.52f ? 2 : 0);
    }
}

TEST_F (RotaryAmp, OnlyFastWhileOnLightsTheCan)
{
    struct Case { bool on; int speed; bool lit; };
    const Case cases[] = { { true, 2, true }, { true, 1, false }, { true, 0, false }, { false, 2, false } };
    for (const auto& c : cases)
    {
        AmpState s;
        s.rotaryEnabled = c.on;
        s.rotarySpeedIndex = c.speed;
        const auto log = record (s, Access::buildPowerAmpRc1Chassis3D);
        int litFaces = 0, darkFaces = 0;
        for (const auto& sub : log.submissions)
            if (sub.kind == AmpKind::Poly && std::abs (sub.depthBias + 0.01f) < 1.0e-6f)  // the can's faces
            {
                litFaces += sub.colour.getAlpha() == 0xAA ? 1 : 0;
                darkFaces += sub.colour.getAlpha() == 0x88 ? 1 : 0;
            }
        EXPECT_EQ (litFaces > 0, c.lit) << c.speed;
        EXPECT_EQ (darkFaces > 0, ! c.lit) << c.speed;
        EXPECT_EQ (countOf (log, AmpKind::Glow, 0xFFAA44), c.lit ? 1 : 0) << c.speed;
    }
}

TEST_F (RotaryAmp, TheModelPicksTheGlowTubeOrTheRectifierBoard)
{
    struct Case { bool rc2, on; float drive, meter; int violet, diodeBands; float outerRadius; };
    const Case cases[] = { { false, true, 0.0f, 0.0f, 2, 0, 0.25f },
                           { false, true, 1.0f, 1.0f, 2, 0, 0.25f * 0.88f },  // shrinks by 12 % under full drive and level
                           { false, false, 1.0f, 1.0f, 0, 0, 0.0f },
                           { true, true, 1.0f, 1.0f, 0, 4, 0.0f } };
    for (const auto& c : cases)
    {
        AmpState s;
        s.rotaryModelRc2 = c.rc2;
        s.rotaryEnabled = c.on;
        s.rotaryDrive = c.drive;
        s.outputMeter = c.meter;
        const auto log = record (s, Access::buildPowerAmpRc1Chassis3D);
        SCOPED_TRACE (testing::Message() << "rc2 " << c.rc2 << " on " << c.on);
        EXPECT_EQ (countOf (log, AmpKind::Glow, 0x9B2CFF) + countOf (log, AmpKind::Glow, 0xF29CFF), c.violet);
        EXPECT_EQ (countOf (log, AmpKind::Line, 0xD8E0E8), c.diodeBands);
        if (c.outerRadius > 0.0f)
        {
            const auto centre = inside.camera().toCamera ({ 0.74f, -1.34f, 0.18f });
            for (const auto& g : log.submissions)
                if (g.kind == AmpKind::Glow && (g.colour.getARGB() & 0xFFFFFFu) == 0x9B2CFFu)
                {
                    EXPECT_NEAR (g.radiusX, c.outerRadius * inside.camera().focal / centre.z, 0.05f);
                }
        }
        EXPECT_FLOAT_EQ (inside.ampAnchor().x, 0.85f);
        EXPECT_FLOAT_EQ (inside.ampAnchor().y, -1.27f);
        EXPECT_FLOAT_EQ (inside.ampAnchor().z, -0.08f);
    }
}

TEST_F (RotaryAmp, XRayShowsTheVioletGlowTubeOnlyWithRc1)
{
    inside.shellMode() = Access::xRay;
    for (const bool rc2 : { false, true })
    {
        AmpState s;
        s.rotaryModelRc2 = rc2;
        view.setState (s);
        const auto image = qrvtest::render (view);
        const auto at = inside.screenOf ({ 0.74f, -1.34f, 0.18f });
        int violet = 0;
        for (int y = (int) at.y - 8; y <= (int) at.y + 8; ++y)
            for (int x = (int) at.x - 8; x <= (int) at.x + 8; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                violet += (p.getBlue() > p.getGreen() + 60 && p.getRed() > p.getGreen() + 40) ? 1 : 0;
            }
        if (rc2)
            EXPECT_EQ (violet, 0);
        else
            EXPECT_GT (violet, 40);
    }
}

TEST_F (RotaryAmp, TheCrossoverIsTheSameInEveryFrameAndMode)
{
    // Only the amplifier's light spill, which follows the cabinet's switch, drive and level, may
    // change its colours; speed, rotors, microphones and shell mode leave it alone.
    AmpState quiet;
    AmpState loud;
    loud.rotarySpeedIndex = 2;
    loud.hornAngle = 1.3;
    loud.drumAngle = -0.4;
    loud.micModel = 2;
    loud.rotaryModelRc2 = true;
    const auto first = record (quiet, Access::buildCrossover1138603D);
    EXPECT_EQ (countOf (first, AmpKind::Line, 0x1C1917), 6) << "the horn lead's six segments";
    for (const auto mode : { 0, 2 })
    {
        inside.shellMode() = mode;
        const auto other = record (loud, Access::buildCrossover1138603D);
        ASSERT_EQ (other.submissions.size(), first.submissions.size());
        for (size_t i = 0; i < first.submissions.size(); ++i)
        {
            EXPECT_EQ (other.submissions[i].colour, first.submissions[i].colour);
            EXPECT_EQ (other.submissions[i].vertices[0].x, first.submissions[i].vertices[0].x);
        }
    }
}

TEST_F (RotaryAmp, WooferConeAndLevelGlow)
{
    // The level glow hangs below the cone at y -0.6 - e; e = (0.65 + 0.35 sin(horn - 2 drum)) 0.065 meter,
    // at most 0.04. Ten hours at fast later it stands where it did.
    const auto halfPi = juce::MathConstants<double>::halfPi;
    const auto tenHours = 2.0 * juce::MathConstants<double>::pi * 241200.0;
    struct Case { bool on; float meter; double horn, drum; float excursion, alpha; };
    const Case cases[] = {
        { false, 1.0f, halfPi, 0.0, 0.0f, -1.0f },                   // off: no glow whatever the meter
        { true, 0.015f, halfPi, 0.0, 0.0f, -1.0f },                  // exactly the threshold: none
        { true, 0.5f, halfPi, 0.0, 0.0325f, 0.16f },
        { true, 0.5f, halfPi + tenHours, tenHours, 0.0325f, 0.16f },
        { true, 0.875f, -halfPi, 0.0, 0.3f * 0.065f * 0.875f, 0.28f },
        { true, 2.0f, halfPi, 0.0, 0.04f, 0.28f },                   // saturated
    };
    for (const auto& c : cases)
    {
        AmpState s;
        s.rotaryEnabled = c.on;
        s.outputMeter = c.meter;
        s.hornAngle = c.horn;
        s.drumAngle = c.drum;
        const auto log = record (s, Access::buildCenterWooferC15L3D);
        SCOPED_TRACE (testing::Message() << "on " << c.on << " meter " << c.meter << " horn " << c.horn);
        EXPECT_EQ (countOf (log, AmpKind::Glow, 0xD0D8E0), 8) << "bolts stay";
        EXPECT_EQ (countOf (log, AmpKind::Glow, 0x8A929A), 1) << "pole glint stays";
        const auto level = glowsWithBias (log, -0.01f);
        if (c.alpha < 0.0f)
        {
            EXPECT_TRUE (level.empty());
            continue;
        }
        ASSERT_EQ (level.size(), 1u);
        EXPECT_NEAR (level[0].colour.getFloatAlpha(), c.alpha, 0.005f);
        const auto expected = inside.screenOf ({ -0.34f, -0.6f - c.excursion, 0.04f });
        EXPECT_NEAR (level[0].vertices[0].x, expected.x, 0.01f);
        EXPECT_NEAR (level[0].vertices[0].y, expected.y, 0.01f);
        EXPECT_GE (level[0].radiusX, 2.0f);
        EXPECT_LE (level[0].radiusX, 140.0f);
    }
}

TEST_F (RotaryAmp, TheConeRestsWhileTheCabinetIsOff)
{
    AmpState off;
    off.rotaryEnabled = false;
    off.outputMeter = 2.0f;
    off.hornAngle = juce::MathConstants<double>::halfPi;
    AmpState silent;
    silent.outputMeter = 0.0f;
    const auto rest = record (silent, Access::buildCenterWooferC15L3D);
    const auto offLog = record (off, Access::buildCenterWooferC15L3D);
    AmpState loud = off;
    loud.rotaryEnabled = true;
    const auto moving = record (loud, Access::buildCenterWooferC15L3D);
    const auto coneOf = [] (const qrvtest::SubmissionLog& log) {
        std::vector<float> ys;
        for (const auto& s : log.submissions)
            if (s.kind == AmpKind::Poly)
                for (int i = 0; i < s.count; ++i)
                    ys.push_back (s.vertices[(size_t) i].y);
        return ys;
    };
    EXPECT_EQ (coneOf (offLog), coneOf (rest));
    EXPECT_NE (coneOf (moving), coneOf (rest));
}
} // namespace
