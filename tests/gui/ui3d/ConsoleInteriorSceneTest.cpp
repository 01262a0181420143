/*
 * Checks the console scene by its recorded pushes rather than by its pixels. A test ticks a state
 * into the view, records one paint, and picks the parts it needs by kind, size, position or
 * colour; their number is usually asserted before any is read, so a filter that matches too much
 * or too little fails first. The view's smoothed levels and phases last from one recording to the
 * next within a test, so the order of recordings can matter. The last test needs no view and
 * compares the terminal table with the engine.
 */
#include "ConsoleInteriorFixture.h"

#include "engine/TonewheelEngine.h"

#include <cmath>

using namespace qrvtest;
using Kind = ScenePush::Kind;

namespace
{
// A t of 0 gives a and a t of 1 gives b. Expected colours are compared exactly, so even a small
// change of a blend factor in the scene can fail a test.
juce::Colour mix (juce::uint32 a, juce::uint32 b, float t)
{
    return juce::Colour (a).interpolatedWith (juce::Colour (b), t);
}

// Only the first colour is compared, alpha included. This singles out a part just as long as no
// other line shares its colour, so a new line in a used colour can upset the counts.
bool isLine (const ScenePush& p, juce::uint32 colour)
{
    return p.kind == Kind::Line && p.colour == juce::Colour (colour);
}

// The 91 tonewheels: x-disks of radius 0.165 on the generator's two wheel rows.
bool isWheel (const ScenePush& p)
{
    // Radius alone is not enough: the flywheel at x -2.2 is an x-disk of 0.165 too. The floats can
    // be compared exactly because the scene pushes these same constants without arithmetic.
    return p.kind == Kind::DiskX && p.size == 0.165f && p.module == 1 && (p.points[0].y == 0.54f || p.points[0].y == 0.45f)
           && p.extent == 0.008f;
}

float compartmentCentre (int u)
{
    // Compartments are 0.18083334 wide and start at x -1.78. Compartment 0 is centred at -1.68958
    // and compartment 23 at 2.46958.
    return -1.78f + ((float) u + 0.5f) * 0.18083334f;
}
} // namespace

// Adds one step to the shared fixture: tick a state, then record the paint that shows it. The view
// belongs to the test, so calls in one test build on each other while separate tests start fresh.
class ConsoleSceneTest : public ConsoleInteriorTest
{
protected:
    // Each tick moves the clock by a sixtieth of a second with the same state. One tick is enough
    // for values shown directly; smoothed levels need more, such as 120 for two seconds. The log
    // is returned by value, so an earlier recording stays valid after the next call.
    ScenePushLog sceneOf (const ConsoleView::State& s, int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
            tick (s);
        return paintAndRecord();
    }
};

// Walnut cabinet, switchboxes and vibrato.

TEST_F (ConsoleSceneTest, SwellPedalPlateRodAndCrankFollowThePedal)
{
    // From swell 0 to 1 the plate's front edge rises by 0.02 while its rear edge drops by 0.21,
    // which leaves it almost level. The pin moves on an arc: both ends share x 0.9003, the middle
    // lies at 0.88, and y goes about 0.0739 to either side of -0.94.
    struct Case
    {
        float swell, plateFrontY, plateRearY, rodY;
        float pinX, pinY;
    };
    const Case cases[] = {
        { 0.0f, -1.36f, -1.14f, -1.16f, 0.9003f, -0.8661f },
        { 0.5f, -1.35f, -1.245f, -1.24f, 0.88f, -0.94f },
        { 1.0f, -1.34f, -1.35f, -1.32f, 0.9003f, -1.0139f },
    };
    for (const auto& c : cases)
    {
        auto s = quietState();
        s.swellPosition = c.swell;
        const auto log = sceneOf (s);
        const auto plates = log.matching ([] (auto& p) { return p.kind == Kind::Polygon && p.colour == juce::Colour (0xFF5E6672); });
        // Exactly one match is required before plates[0] is read, which also shows that the colour
        // belongs to this part alone.
        ASSERT_EQ (plates.size(), 1u);
        EXPECT_EQ (plates[0].module, 3);
        EXPECT_TRUE (near (plates[0].points[0], 0.44f, c.plateFrontY, -0.72f)) << c.swell;
        EXPECT_TRUE (near (plates[0].points[2], 0.8f, c.plateRearY, -0.18f)) << c.swell;

        const auto rods = log.matching ([] (auto& p) { return isLine (p, 0xFFB8C2CF); });
        ASSERT_EQ (rods.size(), 1u);
        EXPECT_TRUE (near (rods[0].points[0], 0.62f, c.rodY, -0.24f)) << c.swell;

        const auto arms = log.matching ([] (auto& p) { return isLine (p, 0xFFE5B354); });
        ASSERT_EQ (arms.size(), 1u);
        EXPECT_TRUE (near (arms[0].points[1], c.pinX, c.pinY, 0.32f)) << c.swell;
        const auto blocks = log.matching ([] (auto& p) { return p.kind == Kind::Cylinder && p.colour == juce::Colour (0xFFC99840); });
        ASSERT_EQ (blocks.size(), 1u);
        EXPECT_NEAR (blocks[0].points[0].x, c.pinX, 1e-4f) << "the slide block follows the pin";
    }
}

TEST_F (ConsoleSceneTest, KeyContactsLightWithTheHeldKeys)
{
    // The lit contacts fit (k + (keys & 3)) % 3 == 0. One key lights 2, 5 and 8, two keys light 1,
    // 4 and 7, and four keys count as 0. With no key held the flash decides: 0.04 leaves all dark,
    // 0.05 lights them.
    struct Case
    {
        int keys;
        float flash;
        std::vector<int> lit;
    };
    const Case cases[] = {
        { 0, 0.04f, {} },
        { 1, 0.0f, { 2, 5, 8 } },
        { 0, 0.05f, { 0, 3, 6, 9 } },
        { 4, 0.0f, { 0, 3, 6, 9 } },  // only the low two bits of the count take part
        { 2, 0.0f, { 1, 4, 7 } },
    };
    for (const auto& c : cases)
    {
        auto s = quietState();
        s.activeKeyCount = c.keys;
        s.keyClickFlashLevel = c.flash;
        const auto log = sceneOf (s);
        // Contacts are found by their end heights and depth, since their colour is what the test
        // examines.
        const auto contacts = log.matching ([] (auto& p) {
            return p.kind == Kind::Line && p.points[0].y == 1.18f && p.points[1].y == 1.26f && p.points[0].z == -0.23f;
        });
        ASSERT_EQ (contacts.size(), 10u);
        std::vector<int> lit;
        for (int k = 0; k < 10; ++k)
        {
            // The index k is the push order, so this ties it to a place: contact 0 at x -0.82,
            // contact 9 at 1.16.
            EXPECT_NEAR (contacts[(size_t) k].points[0].x, -0.82f + 0.22f * (float) k, 1e-5f);
            if (contacts[(size_t) k].colour == juce::Colour (0xFFFFD27D))
                lit.push_back (k);
            else
                EXPECT_EQ (contacts[(size_t) k].colour, juce::Colour (0xFFBE9146));
        }
        EXPECT_EQ (lit, c.lit) << c.keys << " keys, flash " << c.flash;
    }
}

TEST_F (ConsoleSceneTest, LineBoxLightsTheSectionsOfTheSelectedMode)
{
    // Modes that differ by 3 light the same number of sections: 0 and 3 light the first 8, 1 and 4
    // the first 12. Mode 5 lights all 18, and switching the vibrato off darkens them whatever the
    // mode.
    struct Case
    {
        bool on;
        int mode;
        int live;
    };
    const Case cases[] = { { true, 0, 8 }, { true, 3, 8 }, { true, 1, 12 }, { true, 4, 12 }, { true, 5, 18 }, { false, 5, 0 } };
    for (const auto& c : cases)
    {
        auto s = quietState();
        s.vibratoOn = c.on;
        s.vibratoModeIndex = c.mode;
        // Without a level the live sections might not stand out from the base colour, so the meter
        // is held at full.
        s.outputMeter = 1.0f;
        const auto log = sceneOf (s);
        const auto sections = log.matching ([] (auto& p) { return p.kind == Kind::Cylinder && p.points[0].y == 1.135f; });
        ASSERT_EQ (sections.size(), 18u);
        for (size_t k = 0; k < sections.size(); ++k)
        {
            EXPECT_EQ (sections[k].module, 2);
            // Lit means any colour other than the plain one, as the exact shade changes with the
            // signal. Live sections have to come first in push order, without gaps.
            EXPECT_EQ (sections[k].colour != juce::Colour (0xFF784C2C), (int) k < c.live) << "mode " << c.mode << " section " << k;
        }
        // The remainder by 0x1000000 drops the alpha byte, so a glow of this colour is found at
        // any strength. The filter below does the reverse, fixing alpha and position and leaving
        // the colour open.
        const auto rotorGlows = log.matching ([] (auto& p) { return p.kind == Kind::Glow && p.colour.getARGB() % 0x1000000 == 0x52F5FF; });
        const auto vibratoGlows = log.matching ([] (auto& p) { return p.kind == Kind::Glow && p.colour.getAlpha() == 0x99 && p.points[0].x == -2.88f; });
        EXPECT_EQ (vibratoGlows.size(), c.on ? 1u : 0u) << "mode " << c.mode;
        EXPECT_EQ (rotorGlows.size(), c.on && c.mode >= 3 ? 1u : 0u) << "chorus glows cyan";
    }
}

TEST_F (ConsoleSceneTest, RotorTurnsWithTheScannerEvenWithTheVibratoOff)
{
    // A lambda that returns a value can't use ASSERT, which returns void, so a missing blade gives
    // an empty push. Two empty pushes are near each other and fail the final check as well.
    auto blade = [this] (float phase) {
        auto s = quietState();
        s.vibratoOn = false;
        s.scannerPhase = phase;
        const auto log = sceneOf (s);
        const auto blades = log.matching ([] (auto& p) { return p.kind == Kind::Polygon && p.colour == juce::Colour (0xFFB8C2CE); });
        EXPECT_EQ (blades.size(), 1u);
        return blades.empty() ? ScenePush {} : blades[0];
    };
    // The phase counts in turns, so the two recordings are a quarter turn apart and the blade's
    // third corner has to move.
    const auto a = blade (0.0f), b = blade (0.25f);
    EXPECT_FALSE (near (a.points[2], b.points[2].x, b.points[2].y, b.points[2].z, 1e-3f));
}

TEST_F (ConsoleSceneTest, StatorPlatesLightAsTheRotorPasses)
{
    auto s = quietState();
    s.vibratoOn = true;
    s.scannerPhase = 0.0f;
    auto log = sceneOf (s);
    auto plates = log.matching ([] (auto& p) { return p.kind == Kind::Polygon && p.points[0].x == -2.84f && p.second == juce::Colour (0xFF4A2816); });
    auto terminals = log.matching ([] (auto& p) { return p.kind == Kind::Line && p.points[0].x == -2.81f; });
    ASSERT_EQ (plates.size(), 16u);
    ASSERT_EQ (terminals.size(), 16u);
    // Sixteen plates stand pi / 8 or 0.3927 rad apart, and light falls off linearly to nothing at
    // 0.78 rad. A direct neighbour gets 1 - 0.3927 / 0.78 = 0.4965. The second neighbour, at
    // 0.7854 rad, is just outside and shows the plain colour, which differs from the colour that
    // lit plates blend from.
    const float sideT = 1.0f - (juce::MathConstants<float>::pi / 8.0f) / 0.78f;  // 0.4965
    EXPECT_EQ (plates[0].colour, mix (0xFFC9963E, 0xFF56F6FF, 0.72f));
    EXPECT_EQ (plates[1].colour, mix (0xFFC9963E, 0xFF56F6FF, 0.72f * sideT));
    EXPECT_EQ (plates[15].colour, mix (0xFFC9963E, 0xFF56F6FF, 0.72f * sideT));
    EXPECT_EQ (plates[2].colour, juce::Colour (0xFFB5873A));
    for (const size_t lit : { 0u, 1u, 15u })
        EXPECT_EQ (terminals[lit].colour, juce::Colour (0xFF78F8FF)) << lit;
    EXPECT_EQ (terminals[2].colour, juce::Colour (0xFFDFB059));

    // Plate 0 at t 0.2: a lit plate with a dark terminal.
    s.scannerPhase = 0.8f * 0.78f / juce::MathConstants<float>::twoPi;
    // This phase puts the rotor at 0.8 x 0.78 = 0.624 rad from plate 0, so t is 1 - 0.8 = 0.2. The
    // terminal's limit therefore lies above 0.2, and at or below the neighbours' 0.4965.
    log = sceneOf (s);
    plates = log.matching ([] (auto& p) { return p.kind == Kind::Polygon && p.points[0].x == -2.84f && p.second == juce::Colour (0xFF4A2816); });
    terminals = log.matching ([] (auto& p) { return p.kind == Kind::Line && p.points[0].x == -2.81f; });
    EXPECT_EQ (plates[0].colour, mix (0xFFC9963E, 0xFF56F6FF, 0.72f * 0.2f));
    EXPECT_EQ (terminals[0].colour, juce::Colour (0xFFDFB059));

    // The scanner phase is left where it was, so the same rotor position that lit plate 0 now has
    // to leave it plain.
    s.vibratoOn = false;
    log = sceneOf (s);
    plates = log.matching ([] (auto& p) { return p.kind == Kind::Polygon && p.points[0].x == -2.84f && p.second == juce::Colour (0xFF4A2816); });
    for (const auto& plate : plates)
        EXPECT_EQ (plate.colour, juce::Colour (0xFFB5873A));
}

TEST_F (ConsoleSceneTest, CapacitorEraColoursBusbarsLineBoxAndLeads)
{
    // Era 0 has its own busbar and line box colours. Eras 1 to 3 share theirs and can be told
    // apart only by the lead colour.
    struct Case
    {
        int era;
        juce::uint32 busbar, lineBox, lineBoxEdge, lead;
    };
    const Case cases[] = {
        { 0, 0xFF2C5A38, 0xFF4E311B, 0xFF7C5232, 0xFFCC9B4E },
        { 1, 0xFF23272E, 0xFF3A424C, 0xFF748192, 0xFF9E2424 },
        { 2, 0xFF23272E, 0xFF3A424C, 0xFF748192, 0xFFE8C632 },
        { 3, 0xFF23272E, 0xFF3A424C, 0xFF748192, 0xFFAEB8C4 },
    };
    for (const auto& c : cases)
    {
        auto s = quietState();
        s.capacitorEra = c.era;
        const auto log = sceneOf (s);
        // The parts are picked by their box dimensions because their colours are under test. For
        // the line box these are half sizes: 0.95 and 0.14 for a box 1.9 wide and 0.28 high.
        const auto busbars = log.matching ([] (auto& p) { return p.kind == Kind::Box && p.points[1].x == 2.1f && p.points[1].y == 0.016f; });
        ASSERT_EQ (busbars.size(), 2u);
        for (const auto& b : busbars)
            EXPECT_EQ (b.colour, juce::Colour (c.busbar)) << c.era;
        const auto boxes = log.matching ([] (auto& p) { return p.kind == Kind::Box && p.points[1].x == 0.95f && p.points[1].y == 0.14f; });
        ASSERT_EQ (boxes.size(), 1u);
        EXPECT_EQ (boxes[0].colour, juce::Colour (c.lineBox)) << c.era;
        EXPECT_EQ (boxes[0].second, juce::Colour (c.lineBoxEdge)) << c.era;
        const auto leads = log.matching ([] (auto& p) { return p.kind == Kind::Line && p.points[0].y == 1.165f && p.points[1].y == 1.295f; });
        ASSERT_EQ (leads.size(), 18u);
        EXPECT_EQ (leads[0].colour, juce::Colour (c.lead)) << c.era;
    }
}

// Motors and tonewheel generator.

TEST_F (ConsoleSceneTest, RunMotorHumsOnlyWhileSwitchedOnButNotStarted)
{
    // The hum needs the run switch on, the motor not locked and a speed below 0.15; the second
    // case shows that 0.15 itself is already too fast.
    struct Case
    {
        bool runEnabled, locked;
        float speed;
        bool hums;
    };
    const Case cases[] = {
        { true, false, 0.1f, true }, { true, false, 0.15f, false }, { true, true, 0.1f, false }, { false, false, 0.1f, false },
    };
    for (const auto& c : cases)
    {
        auto s = quietState();
        s.motorRunEnabled = c.runEnabled;
        s.motorLocked = c.locked;
        s.motorSpeed = c.speed;
        const auto log = sceneOf (s, 3);
        const auto glows = log.matching ([] (auto& p) { return p.kind == Kind::Glow && p.colour == juce::Colour (0x88FF9E3B); });
        EXPECT_EQ (glows.size(), c.hums ? 1u : 0u) << c.speed;
        const auto bodies = log.matching ([] (auto& p) { return p.kind == Kind::Box && p.colour == juce::Colour (0xFF39404A) && p.points[0].x == -2.38f; });
        ASSERT_EQ (bodies.size(), 1u);
        // The body rests at y 0.52, so this is how far the hum has moved it. A still motor has to
        // show exactly 0, which works because its height is then pushed unchanged.
        const float shake = std::abs (bodies[0].points[0].y - 0.52f);
        EXPECT_LE (shake, 0.007f);
        if (c.hums)
            EXPECT_GT (shake, 0.0f);
        else
            EXPECT_EQ (shake, 0.0f);
    }
}

TEST_F (ConsoleSceneTest, SilentWheelsShowTheirBaseColours)
{
    const auto log = sceneOf (quietState());
    const auto wheels = log.matching (isWheel);
    // 22 compartments of four wheels and one of three make 91; the last compartment is empty.
    ASSERT_EQ (wheels.size(), 91u);
    for (const auto& w : wheels)
    {
        EXPECT_EQ (w.colour, juce::Colour (0xFFB8C4D4));
        EXPECT_EQ (w.third, juce::Colour (0xFF586370));
        EXPECT_TRUE (w.second == juce::Colour (0xFF9B7A62) || w.second == juce::Colour (0xFF8A96A6));
    }
    // Wheels 13 to 43 inclusive are 31. The other 60 take the steel colour, as the loop above
    // allows no third choice.
    EXPECT_EQ (log.matching ([] (auto& p) { return isWheel (p) && p.second == juce::Colour (0xFF9B7A62); }).size(), 31u) << "bronze 13..43";
    // 23 filled compartments with two front slots each give 46.
    EXPECT_EQ (log.matching ([] (auto& p) { return isLine (p, 0xFFC57339) && p.points[0].z == 0.29f; }).size(), 46u)
        << "dark pickups on the front slots 0 and 2 of every filled compartment";
    EXPECT_TRUE (log.matching ([] (auto& p) { return p.kind == Kind::Glow && p.colour.getARGB() % 0x1000000 == 0x58F6FF; }).empty());
    const auto cans = log.matching ([] (auto& p) { return p.kind == Kind::Box && p.points[0].y == 0.875f; });
    ASSERT_EQ (cans.size(), 48u);
    for (const auto& can : cans)
        EXPECT_EQ (can.colour, juce::Colour (0xFF677280));
}

TEST_F (ConsoleSceneTest, ASoundingWheelGlowsInItsCompartment)
{
    auto s = quietState();
    s.wheelActivity[84] = 0.5f;  // wheel 85: compartment 0, slot 0
    const auto log = sceneOf (s);
    // The x is the result of arithmetic and gets a tolerance, while row and depth are compared as
    // they stand. The wheel sits left of its compartment's centre at -1.68958.
    const auto wheel = log.matching ([] (auto& p) { return isWheel (p) && std::abs (p.points[0].x + 1.74655f) < 1e-4f && p.points[0].y == 0.54f && p.points[0].z == 0.05f; });
    ASSERT_EQ (wheel.size(), 1u);
    // Activity 0.5 blends the first colour by 0.5 and the second by 0.85 x 0.5 = 0.425. The third
    // takes the glow colour g outright.
    const auto g = mix (0xFFFFB248, 0xFF52F7FF, 0.31f);
    EXPECT_EQ (wheel[0].colour, mix (0xFFB8C4D4, 0xFFFFF0C8, 0.5f));
    EXPECT_EQ (wheel[0].second, juce::Colour (0xFF8A96A6).interpolatedWith (g, 0.425f));
    EXPECT_EQ (wheel[0].third, g);
    const auto glows = log.matching ([] (auto& p) { return p.kind == Kind::Glow && p.colour.getARGB() % 0x1000000 == 0x58F6FF; });
    ASSERT_EQ (glows.size(), 1u);
    EXPECT_TRUE (near (glows[0].points[0], -1.74655f, 0.54f, 0.15f));
    EXPECT_NEAR (glows[0].size, 0.15f, 1e-6f);
    EXPECT_EQ (log.matching ([] (auto& p) { return isLine (p, 0xFF6AF5FF); }).size(), 1u) << "its pickup is lit";
}

TEST_F (ConsoleSceneTest, WheelThresholdsAreExact)
{
    // Each limit belongs to the quiet side. At 0.2 the pickup is lit but no glow appears, at 0.08
    // the wheel is tinted but its pickup stays dark, and at 0.02 the wheel keeps its base colour.
    // Only 0.21 shows all three.
    struct Case
    {
        float activity;
        bool glow, litPickup, baseColours;
    };
    const Case cases[] = { { 0.2f, false, true, false }, { 0.08f, false, false, false }, { 0.02f, false, false, true }, { 0.21f, true, true, false } };
    for (const auto& c : cases)
    {
        auto s = quietState();
        s.wheelActivity[84] = c.activity;
        const auto log = sceneOf (s);
        EXPECT_EQ (log.matching ([] (auto& p) { return p.kind == Kind::Glow && p.colour.getARGB() % 0x1000000 == 0x58F6FF; }).size(), c.glow ? 1u : 0u) << c.activity;
        EXPECT_EQ (log.matching ([] (auto& p) { return isLine (p, 0xFF6AF5FF); }).size(), c.litPickup ? 1u : 0u) << c.activity;
        const auto wheel = log.matching ([] (auto& p) { return isWheel (p) && std::abs (p.points[0].x + 1.74655f) < 1e-4f && p.points[0].z == 0.05f && p.points[0].y == 0.54f; });
        ASSERT_EQ (wheel.size(), 1u);
        EXPECT_EQ (wheel[0].colour == juce::Colour (0xFFB8C4D4), c.baseColours) << c.activity;
    }
}

TEST_F (ConsoleSceneTest, CompartmentsGearsAndRotationMarks)
{
    auto s = quietState();
    auto log = sceneOf (s);
    // The bounds reach 0.09 to each side, a little less than half a compartment, so no wheel can
    // be counted in two of them. The lambda reads log by reference and would see a later recording
    // if called after it changes.
    auto wheelsIn = [&] (int u) {
        const float lo = compartmentCentre (u) - 0.09f, hi = compartmentCentre (u) + 0.09f;
        return log.matching ([&] (auto& p) { return isWheel (p) && p.points[0].x > lo && p.points[0].x < hi; }).size();
    };
    EXPECT_EQ (wheelsIn (0), 4u);
    EXPECT_EQ (wheelsIn (22), 3u);
    EXPECT_EQ (wheelsIn (23), 0u);

    const auto gears = log.matching ([] (auto& p) { return p.kind == Kind::DiskX && p.size == 0.11f && p.points[0].z == -0.22f; });
    ASSERT_EQ (gears.size(), 12u);
    // The last gear stands at -1.78 + 23 x 0.18083334, the border between compartments 22 and 23.
    EXPECT_NEAR (gears.back().points[0].x, 2.37917f, 1e-4f);

    const auto marked = log.matching ([] (auto& p) { return isWheel (p) && p.flag; });
    // Of the 91 filled slots 0 to 90, the marked ones are 0, 3 and so on up to 90, which makes 31.
    EXPECT_EQ (marked.size(), 31u) << "every third terminal slot, while the motor runs";

    s.motorRunning = false;
    s.wheelRotationPhase[84] = 1.0f;
    log = sceneOf (s);
    EXPECT_TRUE (log.matching ([] (auto& p) { return isWheel (p) && p.flag; }).empty());
    const auto wheel85 = log.matching ([] (auto& p) { return isWheel (p) && std::abs (p.points[0].x + 1.74655f) < 1e-4f && p.points[0].z == 0.05f && p.points[0].y == 0.54f; });
    ASSERT_EQ (wheel85.size(), 1u);
    // Each wheel has a fixed offset of 0.47 rad times its index, to which its phase is added:
    // 39.48 + 1 = 40.48 rad here. The sum is not wrapped to one turn.
    EXPECT_NEAR (wheel85[0].angle, 0.47f * 84.0f + 1.0f, 1e-4f) << "a stopped wheel keeps its angle";
}

TEST_F (ConsoleSceneTest, BendixPinionSlidesWithTheStartContact)
{
    // The pinion travels 0.22 along x, so contact 0.5 puts it at 2.86 - 0.11 = 2.75. Gold follows
    // the contact and is absent at 0.5 even when the start switch is held. The glow follows the
    // held switch, as the two cases at 0.5 show.
    struct Case
    {
        float contact;
        bool held;
        float x;
        bool gold, glow;
    };
    const Case cases[] = {
        { 0.0f, false, 2.86f, false, false }, { 1.0f, true, 2.64f, true, true }, { 0.5f, true, 2.75f, false, true }, { 0.5f, false, 2.75f, false, false },
    };
    for (const auto& c : cases)
    {
        auto s = quietState();
        s.motorStartContact = c.contact;
        s.motorStartHeld = c.held;
        const auto log = sceneOf (s);
        const auto pinions = log.matching ([] (auto& p) { return p.kind == Kind::DiskX && p.size == 0.1f && p.extent == 0.03f; });
        ASSERT_EQ (pinions.size(), 1u);
        EXPECT_NEAR (pinions[0].points[0].x, c.x, 1e-5f);
        EXPECT_EQ (pinions[0].colour, juce::Colour (c.gold ? 0xFFFFD27D : 0xFFCFD8E3)) << c.contact;
        EXPECT_EQ (pinions[0].flag, c.held);
        EXPECT_EQ (log.matching ([] (auto& p) { return p.kind == Kind::Glow && p.colour == juce::Colour (0x99FFE07A); }).size(), c.glow ? 1u : 0u)
            << c.contact;
    }
}

TEST_F (ConsoleSceneTest, VoicingPresetDressesTheCapacitors)
{
    auto s = quietState();
    s.voicingPresetIndex = 1;
    const auto log = sceneOf (s);
    // The capacitors are found by their height alone, so that a wrong colour or radius shows up in
    // the checks below and not as a missing part.
    const auto caps = log.matching ([] (auto& p) { return p.kind == Kind::DiskX && p.points[0].y == 0.965f; });
    ASSERT_EQ (caps.size(), 43u);
    for (const auto& cap : caps)
    {
        EXPECT_EQ (cap.colour, juce::Colour (0xFFCC984C));
        EXPECT_EQ (cap.second, juce::Colour (0xFF1C1712));
        EXPECT_EQ (cap.size, 0.026f);
    }
}

// Preamp, reverb, socket and wiring.

TEST_F (ConsoleSceneTest, TubesGlowWithDriveAndLevel)
{
    // An extent of 1.35 marks the tube glows. Their sizes come back in push order, which is the
    // tube number used below.
    auto tubeRadii = [this] (const ConsoleView::State& s, int ticks) {
        const auto log = sceneOf (s, ticks);
        std::vector<float> radii;
        for (const auto& g : log.matching ([] (auto& p) { return p.kind == Kind::Glow && p.extent == 1.35f; }))
            radii.push_back (g.size);
        return radii;
    };
    auto silent = quietState();
    // The silent run has to come first: levels left over from the loud one would still be fading
    // in the same view. The radius is 0.085 + 0.06 x level, or 0.1006 at the resting level of
    // 0.26.
    const auto dim = tubeRadii (silent, 1);
    ASSERT_EQ (dim.size(), 8u);
    for (const float r : dim)
        EXPECT_NEAR (r, 0.085f + 0.06f * 0.26f, 1e-6f) << "tubes glow dimly in silence";

    auto loud = quietState();
    loud.preampDrive = 1.0f;
    loud.outputMeter = 1.0f;
    loud.percussionBusLevel = 1.0f;
    // Two seconds of ticks bring the smoothed levels close enough to full for the 1e-5 tolerance.
    // Tubes 1 to 4 then have radius 0.1438 and the others 0.145.
    const auto bright = tubeRadii (loud, 120);
    ASSERT_EQ (bright.size(), 8u);
    for (size_t i = 0; i < bright.size(); ++i)
    {
        // Tubes 1..4 carry neither the output nor the percussion: 0.26 + 0.4 + 0.32.
        const float level = (i >= 1 && i <= 4) ? 0.98f : 1.0f;
        EXPECT_NEAR (bright[i], 0.085f + 0.06f * level, 1e-5f) << "tube " << i;
    }
}

TEST_F (ConsoleSceneTest, ReverbOffHangsTheSpringsStraightAndKillsItsCables)
{
    auto s = quietState();
    s.reverbEnabled = true;
    s.reverbMix = 1.0f;
    s.outputMeter = 1.0f;
    tick (s);
    s.reverbEnabled = false;  // the excitation is still high: the view must ignore it
    const auto log = sceneOf (s);
    // Without this the test would prove little, since springs with no excitation hang straight
    // anyway.
    ASSERT_GT (inside.springExcitation(), 0.5f);
    const auto springs = log.matching ([] (auto& p) { return p.kind == Kind::Line && p.module == 4 && p.size == 0.015f; });
    ASSERT_EQ (springs.size(), 42u);
    for (const auto& spring : springs)
    {
        EXPECT_EQ (spring.colour, juce::Colour (0xFF9DA8B6));
        EXPECT_NEAR (spring.points[0].x, 3.2f, 1e-6f);
        EXPECT_NEAR (spring.points[1].x, 3.2f, 1e-6f);
    }
    // Both reverb cables carry their plain strands only: no signal pulse.
    const juce::Colour plain[] = { juce::Colour (0xFF4A2426), mix (0xFF4A2426, 0xFFE85252, 0.42f), juce::Colour (0xFF223247),
                                   mix (0xFF223247, 0xFF569EF0, 0.42f) };
    // Width 0.021 picks out the strands of the reverb cables. The list must not be empty, or the
    // loop below would pass without checking a colour.
    const auto strands = log.matching ([] (auto& p) { return p.kind == Kind::Line && p.size == 0.021f; });
    ASSERT_FALSE (strands.empty());
    for (const auto& strand : strands)
        EXPECT_NE (std::find (std::begin (plain), std::end (plain), strand.colour), std::end (plain));
}

TEST_F (ConsoleSceneTest, CabinetOffDarkensTheConnectorAndItsCables)
{
    // Counts the lines of the two cabinet cables that show none of their plain colours, neither
    // base nor the base blended 0.42 towards its stripe. What is left carries the signal pulse.
    // Lines with an alpha below 0xFF are left out.
    auto cabinetCableGlows = [] (const ScenePushLog& log) {
        return log.matching ([] (auto& p) {
                      return p.kind == Kind::Line && ((p.size == 0.046f && p.module == 5) || (p.size == 0.034f && p.module == 0)) && p.colour != juce::Colour (0xFF2C2016)
                             && p.colour != mix (0xFF2C2016, 0xFF7A5C3E, 0.42f) && p.colour != juce::Colour (0xFF686F78)
                             && p.colour != mix (0xFF686F78, 0xFFB0B8C2, 0.42f) && p.colour.getAlpha() == 0xFF;
                  })
            .size();
    };
    auto connectorGlows = [] (const ScenePushLog& log) {
        return log.matching ([] (auto& p) { return p.kind == Kind::Glow && p.colour.getARGB() % 0x1000000 == 0xFFB444; }).size();
    };
    auto s = quietState();
    s.rotaryEnabled = true;
    s.outputMeter = 1.0f;
    s.hornSpeedHz = 6.7f;
    // Half a second of ticks lets the meter level rise and the pulse move along before the cables
    // are examined.
    auto log = sceneOf (s, 30);
    EXPECT_EQ (connectorGlows (log), 1u);
    EXPECT_GT (cabinetCableGlows (log), 0u) << "a signal pulse runs along the cables";

    s.rotaryEnabled = false;
    // A single tick follows the switch-off, so the smoothed level is still up. The switch itself
    // has to silence the connector and the cables at once.
    log = sceneOf (s);
    EXPECT_EQ (connectorGlows (log), 0u);
    EXPECT_EQ (cabinetCableGlows (log), 0u);
}

TEST_F (ConsoleSceneTest, WithoutKeysTheLoomShowsPlainCloth)
{
    auto s = quietState();
    // The output is at full in both recordings, so only the number of held keys can account for
    // the change.
    s.outputMeter = 1.0f;
    auto log = sceneOf (s, 10);
    auto bundles = log.matching ([] (auto& p) { return p.kind == Kind::Line && p.size == 0.048f && p.points[0].y == 1.035f; });
    ASSERT_EQ (bundles.size(), 24u);
    for (const auto& b : bundles)
        EXPECT_EQ (b.colour, juce::Colour (0xFF78593A));

    s.activeKeyCount = 5;
    log = sceneOf (s, 10);
    bundles = log.matching ([] (auto& p) { return p.kind == Kind::Line && p.size == 0.048f && p.points[0].y == 1.035f; });
    // The pulse travels, so which bundles are lit depends on the moment; one is enough.
    const auto lit = std::count_if (bundles.begin(), bundles.end(), [] (auto& b) { return b.colour != juce::Colour (0xFF78593A); });
    EXPECT_GT (lit, 0) << "held keys send a pulse along the loom";
}

TEST_F (ConsoleSceneTest, CompartmentDropsTakeTheColourOfTheirLoudestWheel)
{
    // Nine cloth colours repeat along the 24 compartments, so compartment 23 takes entry 23 % 9 =
    // 5.
    static const juce::uint32 kCloth[9] = { 0xFF7A4829, 0xFFB3362B, 0xFFCF6E28, 0xFFD6B038, 0xFF3B8248,
                                            0xFF32629E, 0xFF6F458C, 0xFF8B9098, 0xFFDFD4BC };
    auto s = quietState();
    s.wheelActivity[84] = 0.05f;  // compartment 0 (wheel 85)
    s.wheelActivity[32] = 1.0f;   // compartment 6 (wheel 33)
    s.wheelActivity[41] = 0.2f;   // compartment 0 as well (wheel 42): the loudest counts
    const auto log = sceneOf (s);
    auto dropOf = [&] (int u) {
        const float x = compartmentCentre (u);
        // Width, upper end and centre together identify one drop. A missing one is reported and
        // then gives a default colour, so the comparison fails instead of reading an empty list.
        const auto drops = log.matching ([x] (auto& p) {
            return p.kind == Kind::Line && p.size == 0.013f && std::abs (p.points[0].x - x) < 1e-5f && p.points[0].y == 0.81f;
        });
        EXPECT_EQ (drops.size(), 1u) << u;
        return drops.empty() ? juce::Colour() : drops[0].colour;
    };
    // The larger of 0.05 and 0.2 counts, and the two are not added: the blend is 0.85 x 0.2 =
    // 0.17. A full wheel gives 0.85 in compartment 6, and compartment 23 has no wheel to tint it.
    EXPECT_EQ (dropOf (0), mix (kCloth[0], 0xFF66F8FF, 0.85f * 0.2f));
    EXPECT_EQ (dropOf (6), mix (kCloth[6], 0xFF66F8FF, 0.85f));
    EXPECT_EQ (dropOf (23), juce::Colour (kCloth[23 % 9]));

    // The quiet wheel gets a recording of its own because the louder one hid it above. A blend of
    // 0.85 x 0.05 would already change the colour, so the exact match shows that 0.05 is treated
    // as silence.
    auto quiet = quietState();
    quiet.wheelActivity[84] = 0.05f;
    const auto quietLog = sceneOf (quiet);
    const auto drop0 = quietLog.matching ([] (auto& p) {
        return p.kind == Kind::Line && p.size == 0.013f && std::abs (p.points[0].x - compartmentCentre (0)) < 1e-5f && p.points[0].y == 0.81f;
    });
    ASSERT_EQ (drop0.size(), 1u);
    EXPECT_EQ (drop0[0].colour, juce::Colour (kCloth[0])) << "0.05 keeps the plain colour";
}

TEST_F (ConsoleSceneTest, Rc3SwapsTheSocketTagAndNothingElse)
{
    // Two views fed the same ticks, one with the cabinet in RC-3 mode.
    auto run = [this] (bool rc3, std::vector<int>& labels) {
        // A new view for each run starts both from the same smoothed levels and phases. The shared
        // clock isn't reset between them, so the scenes can match only if the view goes by elapsed
        // time.
        ConsoleView v;
        v.setBounds (0, 0, 1180, 381);
        v.setTagsEnabled (true);
        auto s = quietState();
        s.rotaryEnabled = true;
        s.outputMeter = 0.6f;
        s.modelRc3 = rc3;
        for (int i = 0; i < 5; ++i)
        {
            clock.advance (1000.0 / 60.0);
            v.setState (s);
        }
        ScenePushLog log;
        ConsoleAccess in (v);
        in.setPushRecorder (&log);
        render (v);
        // The view was given the address of the local log, so it is detached before log is
        // returned.
        in.setPushRecorder (nullptr);
        for (int i = 0; i < in.tagCount(); ++i)
            labels.push_back (in.tags()[(size_t) i].labelId);
        return log;
    };
    std::vector<int> rc1Labels, rc3Labels;
    const auto rc1 = run (false, rc1Labels);
    const auto rc3 = run (true, rc3Labels);

    ASSERT_EQ (rc1Labels.size(), rc3Labels.size());
    EXPECT_NE (std::find (rc1Labels.begin(), rc1Labels.end(), 9), rc1Labels.end());
    // The labels must agree one by one, with 10 standing exactly where 9 stood, so the swap may
    // not change the order either.
    for (size_t i = 0; i < rc1Labels.size(); ++i)
        EXPECT_EQ (rc3Labels[i], rc1Labels[i] == 9 ? 10 : rc1Labels[i]);
    ASSERT_EQ (rc1.pushes.size(), rc3.pushes.size());
    for (size_t i = 0; i < rc1.pushes.size(); ++i)
    {
        const auto& a = rc1.pushes[i];
        const auto& b = rc3.pushes[i];
        // A tolerance of 0 makes near an exact comparison.
        EXPECT_TRUE (a.kind == b.kind && a.colour == b.colour && a.second == b.second && a.third == b.third && a.size == b.size
                     && near (a.points[0], b.points[0].x, b.points[0].y, b.points[0].z, 0.0f))
            << "push " << i;
    }
}

TEST_F (ConsoleSceneTest, CableHelpersTakeAtMostTwelvePointsAndSixtyFourSegments)
{
    tick (quietState());
    // The recorder is attached only after this call, so the log holds nothing but the cables
    // pushed by hand below.
    inside.emitScene3D();  // a frame and camera to push into
    ScenePushLog log;
    inside.setPushRecorder (&log);
    const juce::Colour base (0xFF102030), stripe (0xFF405060);
    // The strands are recognised by the width of 0.03 passed to each call, and the log is cleared
    // between calls so that the counts don't add up.
    auto strands = [&] { return log.matching ([&] (auto& p) { return p.kind == Kind::Line && p.size == 0.03f; }); };

    inside.pushBraidedCable3D ({ 0.0f, 0.0f, 0.5f }, { 0.5f, 0.2f, 0.5f }, { 1.0f, 0.0f, 0.5f }, 100000, 0.03f, base, stripe, 0.0f, {}, 0, false);
    // 100000 segments are cut to 64, and the -5 below is raised to 4, so neither can ask for a
    // runaway or empty loop.
    EXPECT_EQ (strands().size(), 64u);
    log.pushes.clear();
    inside.pushBraidedCable3D ({ 0.0f, 0.0f, 0.5f }, { 0.5f, 0.2f, 0.5f }, { 1.0f, 0.0f, 0.5f }, -5, 0.03f, base, stripe, 0.0f, {}, 0, false);
    EXPECT_EQ (strands().size(), 4u);

    // Fourteen points: the route ends at the twelfth.
    log.pushes.clear();
    inside.pushRoutedCable3D ({ { 0.0f, 0.0f, 0.5f }, { 0.2f, 0.0f, 0.5f }, { 0.2f, 0.2f, 0.5f }, { 0.4f, 0.2f, 0.5f }, { 0.4f, 0.4f, 0.5f },
                              { 0.6f, 0.4f, 0.5f }, { 0.6f, 0.6f, 0.5f }, { 0.8f, 0.6f, 0.5f }, { 0.8f, 0.8f, 0.5f }, { 1.0f, 0.8f, 0.5f },
                              { 1.0f, 1.0f, 0.5f }, { 1.2f, 1.0f, 0.5f }, { 3.0f, 1.0f, 0.5f }, { 3.0f, 3.0f, 0.5f } },
                            0.03f, base, stripe, 0.0f, {}, 0, false);
    // The twelfth point is (1.2, 1.0, 0.5) and the two after it lie at x 3. Any strand ending
    // beyond 1.2 would show that a surplus point was used.
    const auto route = strands();
    ASSERT_FALSE (route.empty());
    EXPECT_TRUE (near (route.back().points[1], 1.2f, 1.0f, 0.5f, 1e-4f));
    for (const auto& strand : route)
        EXPECT_LE (strand.points[1].x, 1.2f + 1e-4f);

    log.pushes.clear();
    inside.pushRoutedCable3D ({ { 0.0f, 0.0f, 0.5f } }, 0.03f, base, stripe, 0.0f, {}, 0, false);
    EXPECT_TRUE (log.pushes.empty()) << "one point draws nothing";
    inside.setPushRecorder (nullptr);
}

TEST (ConsoleSceneTables, TerminalTableFollowsTheEnginesBakeliteStrips)
{
    // The table holds wheel numbers from 1, with 0 for a terminal without a wheel. The engine
    // counts from 0, hence the + 1. All 96 entries are covered, so a change to the engine's strips
    // has to be carried over to the table.
    const qrv::TonewheelEngine engine;
    for (int terminal = 0; terminal < qrv::kNumWheels; ++terminal)
        EXPECT_EQ (ConsoleAccess::kTessiverTerminals[(size_t) terminal], engine.getWheelAtBakeliteTerminal (terminal) + 1) << terminal;
    for (int terminal = qrv::kNumWheels; terminal < 96; ++terminal)
        EXPECT_EQ (ConsoleAccess::kTessiverTerminals[(size_t) terminal], 0);
}
