/*
 * Saves and loads wheel calibrations through real files in a temporary folder and checks what
 * reaches both the disk and the engine. The fixture gives each test its own folder and engine.
 * Most tests put a file there, either with the saver or from handwritten text or bytes, run the
 * loader on it, and then look at the engine's trims, scales, preset and tolerance flag and at the
 * text left in `message`. Snapshots taken before a load are the yardstick for refusals: a refused
 * file must leave the engine equal to its snapshot. The large case tables run through one loop
 * each, so the engine is rebuilt wherever an accepted case would otherwise colour the next one.
 */
#include "processor/CalibrationFiles.h"

#include "engine/OrganConstants.h"
#include "engine/TonewheelEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using qrv::kNumWheels;

// The calibration a file carries, as the engine holds it.
struct Calibration
{
    // Arrays are indexed from 0 while files and messages number wheels from 1, so index 4 is what
    // a file calls wheel 5.
    std::array<float, kNumWheels> trimDb {};
    std::array<float, kNumWheels> h2 {};
    std::array<float, kNumWheels> h3 {};
    // The tests expect -1 here after every successful load, whatever preset the engine or the file
    // named before.
    int preset = 0;
    bool factoryTolerance = true;

    // Copies through the engine's getters into plain arrays, so a snapshot outlives later loads,
    // edits and even replacement of the engine it came from.
    static Calibration of (const qrv::TonewheelEngine& engine)
    {
        Calibration c;
        for (int w = 0; w < kNumWheels; ++w)
        {
            c.trimDb[(size_t) w] = engine.getWheelUserTrimDb (w);
            c.h2[(size_t) w] = engine.getWheelUserH2Scale (w);
            c.h3[(size_t) w] = engine.getWheelUserH3Scale (w);
        }
        c.preset = engine.luthierVoicingPreset;
        c.factoryTolerance = engine.factoryTolerance;
        return c;
    }

    // Floats are compared exactly, without a tolerance, so a refused load that changed a single
    // trim by one rounding step already counts as a change.
    bool operator== (const Calibration& o) const
    {
        return trimDb == o.trimDb && h2 == o.h2 && h3 == o.h3 && preset == o.preset && factoryTolerance == o.factoryTolerance;
    }
};

// Googletest builds a new fixture object for every test, so no folder, engine or message carries
// over from one test to another; only cases looped inside a single test share them.
class CalibrationFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random part of the name keeps test processes that run at the same time out of each
        // other's folders.
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qrv-calfiles-" + juce::String::toHexString (juce::Random().nextInt64()), "", false);
        // A failed assertion here ends SetUp with `engine` still null; googletest then skips the
        // test body, so nothing dereferences it.
        ASSERT_TRUE (dir.createDirectory());
        engine = std::make_unique<qrv::TonewheelEngine>();
    }

    // Runs after failed tests as well and removes nested folders too. Deleting a folder's content
    // needs write permission on that folder, so a test that takes the permission away has to give
    // it back.
    void TearDown() override { dir.deleteRecursively(); }

    // The flags write UTF-8 without a byte-order mark, and the null line ending leaves line ends
    // exactly as given, so a test decides between LF and CR LF in its own text. EXPECT is used
    // because ASSERT needs a function that returns void.
    juce::File writeText (const juce::String& name, const juce::String& text) const
    {
        auto file = dir.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    juce::File writeBytes (const juce::String& name, const std::vector<std::uint8_t>& bytes) const
    {
        // Cases in a loop may reuse one name; each call replaces the whole previous content.
        auto file = dir.getChildFile (name);
        // For an empty file, deleting comes first because create() leaves an existing file's
        // content alone; deleteFile() also succeeds when there is nothing to delete.
        if (bytes.empty())
            EXPECT_TRUE (file.deleteFile() && file.create().wasOk());   // replaceWithData would delete it
        else
            EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    bool load (const juce::File& file)
    {
        // Resetting the text first means a message left by an earlier load cannot satisfy a check
        // on this one. The engine must exist by now, since it is passed by reference.
        message = "unset";
        return qrv::loadWheelCalibrationFromFile (*engine, file, message);
    }

    // A profile written by the organ itself, as text, for fixtures that damage it.
    juce::String savedProfile (const juce::String& name)
    {
        // The extension in `name` picks the layout: "good.csv" yields the table and "good.qrvcal"
        // the JSON document. The file also stays in the test folder.
        const auto file = dir.getChildFile (name);
        EXPECT_TRUE (qrv::saveWheelCalibrationToFile (*engine, file));
        return file.loadFileAsString();
    }

    juce::File dir;
    // Held by pointer so that a test can swap in a new engine halfway and show that values came
    // from the file and not from what the engine still held.
    std::unique_ptr<qrv::TonewheelEngine> engine;
    // Filled by the last load(). Most assertions stream it, so a failure shows the loader's own
    // explanation.
    juce::String message;
};

// Values that expose a writer which rounds: range ends, thirds, neighbours of round numbers, subnormals.
void setAwkwardCalibration (qrv::TonewheelEngine& engine)
{
    // All ten lie within -12 to 6 and the scales below within 0 to 4, so none of them may be
    // clamped on loading. The two arrays must keep the same length, because one size is used to
    // index both.
    const std::array<float, 10> trims { -12.0f, 6.0f, 0.0f, 1.0f / 3.0f, -0.11f, std::nextafter (6.0f, 0.0f),
                                        -11.999999f, 1.0e-30f, -1.0e-39f, 0.0005f };
    const std::array<float, 10> scales { 0.0f, 4.0f, 1.0f, 1.0e-40f, std::nextafter (4.0f, 0.0f), 0.1f,
                                         1.0000001f, std::numeric_limits<float>::denorm_min(), 2.0f / 3.0f, 0.0625f };
    // A fixed seed gives the same values in every run, so a failure can be repeated. It must not
    // be zero: shifts and exclusive-ors of zero stay zero.
    std::uint32_t state = 2463534242u;
    const auto nextUnit = [&state]
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dropping 8 bits leaves a 24-bit integer, which a float holds exactly. Dividing by 2^24
        // then gives a value from 0 up to but not including 1, so rounding cannot push a trim or a
        // scale past its range.
        return (float) (state >> 8) / 16777216.0f;
    };
    for (int w = 0; w < kNumWheels; ++w)
    {
        // The first ten wheels take the listed values, the remaining ones pseudo-random values
        // across the whole range.
        const bool fixed = w < (int) trims.size();
        const float trim = fixed ? trims[(size_t) w] : -12.0f + 18.0f * nextUnit();
        const float h2 = fixed ? scales[(size_t) w] : 4.0f * nextUnit();
        // H3 walks the scales backwards, so a writer or reader that swaps the two columns is
        // caught: wheel 1 gets H2 = scales[0] = 0 and H3 = scales[9] = 0.0625.
        const float h3 = fixed ? scales[(size_t) (trims.size() - 1 - (size_t) w)] : 4.0f * nextUnit();
        engine.setWheelUserTrimDb (w, trim);
        engine.setWheelUserHarmonicScales (w, h2, h3);
    }
}

// The parameter is a file name. Its extension decides which layout the saver writes, so one test
// body covers both layouts.
class CalibrationRoundTripTest : public CalibrationFilesTest, public ::testing::WithParamInterface<const char*>
{
};

// Saves from one engine and loads into another that was moved to a different voicing first, so a
// value the file fails to carry shows up as a leftover of that voicing. Equality is exact, which a
// writer limited to a fixed number of decimals cannot meet for values such as 1/3 or a subnormal.
TEST_P (CalibrationRoundTripTest, EveryValueReadsBackExactly)
{
    setAwkwardCalibration (*engine);
    // False is the value that both layouts give back: JSON stores the flag, while loading a table,
    // which has no column for it, switches it off.
    engine->factoryTolerance = false;
    const auto saved = Calibration::of (*engine);
    const auto file = dir.getChildFile (GetParam());
    ASSERT_TRUE (qrv::saveWheelCalibrationToFile (*engine, file));

    engine = std::make_unique<qrv::TonewheelEngine>();
    engine->applyLuthierVoicingPreset (2);
    ASSERT_TRUE (load (file)) << message;

    const auto loaded = Calibration::of (*engine);
    for (int w = 0; w < kNumWheels; ++w)
    {
        const auto i = (size_t) w;
        EXPECT_EQ (loaded.trimDb[i], saved.trimDb[i]) << "trim of wheel " << w + 1;
        EXPECT_EQ (loaded.h2[i], saved.h2[i]) << "H2 of wheel " << w + 1;
        EXPECT_EQ (loaded.h3[i], saved.h3[i]) << "H3 of wheel " << w + 1;
    }
    // A loaded calibration counts as the user's own, so the preset number becomes -1 even though
    // the JSON layout records one.
    EXPECT_EQ (loaded.preset, -1);
    EXPECT_FALSE (loaded.factoryTolerance);
    // This prefix is common to both success messages, "Loaded 91-wheel JSON calibration: ..." and
    // "Loaded 91 wheels from ...".
    EXPECT_TRUE (message.startsWith ("Loaded 91")) << message;
    // Values exactly on a limit, such as -12, 6 or 4, must not be reported as out of range.
    EXPECT_FALSE (message.contains ("clamped")) << message;
}

// Three names lead to JSON and two to the table. "PROFILE.TXT" also checks that the case of the
// extension does not matter, and "profile" that a missing extension means JSON.
INSTANTIATE_TEST_SUITE_P (Formats, CalibrationRoundTripTest,
                          ::testing::Values ("profile.qrvcal", "profile.json", "profile", "profile.csv", "PROFILE.TXT"));

TEST_F (CalibrationFilesTest, JsonRoundTripCarriesFactoryTolerance)
{
    engine->factoryTolerance = true;
    const auto file = dir.getChildFile ("tol.qrvcal");
    ASSERT_TRUE (qrv::saveWheelCalibrationToFile (*engine, file));
    // Flipping the flag after saving leaves the file as the only place from which true can come
    // back.
    engine->factoryTolerance = false;
    ASSERT_TRUE (load (file)) << message;
    EXPECT_TRUE (engine->factoryTolerance);
    EXPECT_EQ (message, "Loaded 91-wheel JSON calibration: tol.qrvcal");
}

TEST_F (CalibrationFilesTest, TableTargetsGetTheTextLayout)
{
    // The old content is 200 lines of 32 bytes, 6,400 bytes in all and longer than a 93-line
    // profile, so a saver that overwrites without truncating would leave a tail behind.
    auto file = writeText ("CAL.TXT", juce::String::repeatedString ("old content that must disappear\n", 200));
    ASSERT_TRUE (qrv::saveWheelCalibrationToFile (*engine, file));

    juce::MemoryBlock bytes;
    // Raw bytes are read so that the line ends checked below are the ones on disk.
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const juce::String text = bytes.toString();
    juce::StringArray lines;
    // Splitting at LF alone leaves the CR on each line, which is why the expected lines end in
    // "\r".
    lines.addTokens (text, "\n", "");

    ASSERT_TRUE (text.endsWith ("\r\n"));
    // Two comment lines and 91 rows make 93 line ends, so taking out the CR LF pairs must shorten
    // the text by 186 characters.
    EXPECT_EQ (text.length(), text.replace ("\r\n", "").length() + 2 * 93) << "every line, and only CR LF, ends a line";
    EXPECT_EQ (lines[0], "# QUORVANE 91 - 91-Tonewheel Calibration Profile\r");
    EXPECT_EQ (lines[1], "# Wheel(1..91),Terminal,TrimDb,H2Scale,H3Scale\r");
    // Three decimals are the least the writer prints, not the most; the exact round trip above
    // needs more digits for values such as 1/3.
    EXPECT_EQ (lines[2], "1,T90,0.000,1.000,1.000\r");
    // With two comment lines on top, wheel n stands at lines[n + 1]: wheel 47 at index 48 and
    // wheel 91 at index 92. The engine itself counts from 0, hence 46.
    EXPECT_EQ (lines[48], "47,T" + juce::String (engine->getWheelBakeliteTerminal (46)) + ",0.000,1.000,1.000\r");
    EXPECT_EQ (lines[92], "91,T47,0.000,1.000,1.000\r");
}

TEST_F (CalibrationFilesTest, OtherTargetsGetTheJsonLayout)
{
    // Another voicing than the default makes the preset number and the trim of wheel 91 tell a
    // real export from a document full of defaults.
    engine->applyLuthierVoicingPreset (1);
    // No extension, the organ's own, "json" and an unknown one all have to end up as JSON.
    for (const char* name : { "cal", "cal.qrvcal", "cal.json", "cal.cal" })
    {
        SCOPED_TRACE (name);
        const auto file = dir.getChildFile (name);
        ASSERT_TRUE (qrv::saveWheelCalibrationToFile (*engine, file));

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // Stops an empty file here, before its first byte is read.
        ASSERT_GT (bytes.getSize(), 0u);
        EXPECT_EQ (static_cast<const char*> (bytes.getData())[0], '{') << "no byte-order mark";
        const juce::String text = bytes.toString();
        // Once the CR LF pairs are gone, any CR or LF that remains was standing alone.
        EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "line ends are CR LF";

        const auto document = juce::JSON::parse (text);
        // The pointer belongs to `document`, which has to stay alive while `root`, `members` and
        // `wheels` are in use.
        auto* root = document.getDynamicObject();
        ASSERT_NE (root, nullptr);
        const auto& members = root->getProperties();
        // The exact count catches added members as well as missing ones. The parser keeps members
        // in file order, so the loop below checks the order in which they were written.
        ASSERT_EQ (members.size(), 5);
        const std::array<const char*, 5> order { "format", "version", "voicingPreset", "factoryTolerance", "wheels" };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (members.getName (i).toString(), order[(size_t) i]);
        EXPECT_EQ (document["format"].toString(), "QUORVANE_91_Calibration");
        EXPECT_EQ ((int) document["version"], 1);
        EXPECT_EQ ((int) document["voicingPreset"], 1);
        EXPECT_TRUE (document["factoryTolerance"].isBool());

        const auto* wheels = document["wheels"].getArray();
        ASSERT_NE (wheels, nullptr);
        // An assertion rather than an expectation, because getReference (90) below relies on the
        // list being that long.
        ASSERT_EQ (wheels->size(), kNumWheels);
        const auto& first = wheels->getReference (0);
        EXPECT_EQ ((int) first["wheel"], 1);
        EXPECT_EQ (first["terminal"].toString(), "T90");
        EXPECT_EQ ((int) wheels->getReference (90)["wheel"], 91);
        EXPECT_FLOAT_EQ ((float) (double) wheels->getReference (90)["trimDb"], -5.06f);
    }
}

// Each file carries the extension of the other layout. Both name wheel 4, so the second load also
// has to replace the -2.5 that the first one set.
TEST_F (CalibrationFilesTest, ReaderDecidesByContentNotByExtension)
{
    const auto file = writeText ("looks-like-a-table.txt", "{ \"wheels\": [ { \"wheel\": 4, \"trimDb\": -2.5 } ] }");
    ASSERT_TRUE (load (file)) << message;
    EXPECT_EQ (engine->getWheelUserTrimDb (3), -2.5f);
    // The wording shows which reader ran: the JSON reader reports "1-wheel JSON calibration", the
    // table reader "1 wheels from".
    EXPECT_EQ (message, "Loaded 1-wheel JSON calibration: looks-like-a-table.txt");

    const auto table = writeText ("looks-like-json.qrvcal", "4,T1,1.5\n");
    ASSERT_TRUE (load (table)) << message;
    EXPECT_EQ (engine->getWheelUserTrimDb (3), 1.5f);
    EXPECT_EQ (message, "Loaded 1 wheels from looks-like-json.qrvcal");
}

TEST_F (CalibrationFilesTest, OneNumberPerLineFillsWheelsInOrder)
{
    juce::String text;
    // Steps of an eighth are exact in binary and run from -6 to 5.25, inside the trim range. Exact
    // comparison is therefore fair, and nothing is clamped.
    for (int w = 0; w < kNumWheels; ++w)
        text << juce::String (-6.0 + 0.125 * w) << "\r\n";
    // Starting from preset 2 makes the -1 expected below the work of the loader.
    engine->applyLuthierVoicingPreset (2);
    ASSERT_TRUE (load (writeText ("levels.txt", text))) << message;

    for (int w = 0; w < kNumWheels; ++w)
        EXPECT_EQ (engine->getWheelUserTrimDb (w), (float) (-6.0 + 0.125 * w)) << "wheel " << w + 1;
    EXPECT_EQ (message, "Loaded 91 wheels from levels.txt");
    EXPECT_EQ (engine->luthierVoicingPreset, -1);
    EXPECT_FALSE (engine->factoryTolerance);
}

TEST_F (CalibrationFilesTest, TableRowsInTheirVariousShapes)
{
    // Each row tests one rule for splitting cells or reading numbers. When semicolons, tabs or
    // spaces separate the cells, a comma inside a cell is a decimal point:
    // "9;T1;0,500;1,250;0,750" gives trim 0.5, H2 1.25 and H3 0.75. The comment and the header are
    // skipped and not counted, which leaves ten rows.
    const juce::String text = "# hand-made table\n"
                              "Wheel;Terminal;Trim\n"
                              "7,1e-3,1.2\n"                      // an exponent is a number, not a label
                              "8,\"1.5\"\n"                       // a quoted number is still a number
                              "9;T1;0,500;1,250;0,750\n"          // semicolons with decimal commas
                              "10\tC#2\t-1,5\t2\t3\n"             // tabs with decimal commas
                              "11 T5 0,25 1,5 2,5\n"              // spaces with decimal commas
                              "12,T9,\"0,75\",\"1,5\",\"2,5\"\n"  // quoted decimal commas between commas
                              "13,2.5,1.5,0.5\n"                  // no label: the value follows the wheel
                              "  14   -3  \n"
                              "16,T3,0.25,1.5\n"                 // no H3
                              "17, T4, 0.5, 2\n";                // spaces after the separators
    ASSERT_TRUE (load (writeText ("shapes.csv", text))) << message;
    EXPECT_EQ (message, "Loaded 10 wheels from shapes.csv");

    struct Expected { int wheel; float trim, h2, h3; };
    // Wheel 7 shows the label rule: 1e-3 must land in the trim and 1.2 in H2; taken for a label,
    // 1e-3 would vanish and 1.2 would become the trim. Wheel 15 has no row and must keep the
    // engine's defaults, as do the scales a row leaves out.
    const Expected expected[] = { { 7, 0.001f, 1.2f, 1.0f },  { 8, 1.5f, 1.0f, 1.0f },    { 9, 0.5f, 1.25f, 0.75f },
                                  { 10, -1.5f, 2.0f, 3.0f },  { 11, 0.25f, 1.5f, 2.5f },  { 12, 0.75f, 1.5f, 2.5f },
                                  { 13, 2.5f, 1.5f, 0.5f },   { 14, -3.0f, 1.0f, 1.0f },  { 15, 0.0f, 1.0f, 1.0f },
                                  { 16, 0.25f, 1.5f, 1.0f },  { 17, 0.5f, 2.0f, 1.0f } };
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.wheel);
        EXPECT_EQ (engine->getWheelUserTrimDb (e.wheel - 1), e.trim);
        EXPECT_EQ (engine->getWheelUserH2Scale (e.wheel - 1), e.h2);
        EXPECT_EQ (engine->getWheelUserH3Scale (e.wheel - 1), e.h3);
    }
}

// Measured RMS level that the reader turns into `dB` on wheel index `w`.
double mvForTrim (const qrv::TonewheelEngine& engine, int w, double dB)
{
    // `w` counts from 0, so wheels 1 to 12 use the first factor. The tests call this with indices
    // on both sides of the boundary.
    const double mvPerLevel = w < 12 ? 12.2 : 4.74;
    // Turns a trim back into the reading that produces it. At 0 dB that is the wheel's base level
    // in millivolts; -3 dB multiplies it by about 0.708 and +6 dB by about 1.995.
    return engine.getWheelBaseLevel (w) * mvPerLevel * std::pow (10.0, dB / 20.0);
}

// The unit is a running state of the reader: rows before any line naming millivolts are decibels,
// and each such line changes how the rows after it are read. The order of the rows in the text is
// therefore part of the test.
TEST_F (CalibrationFilesTest, MeasuredMillivoltTablesBecomeTrims)
{
    // Twice the square root of 2, the ratio of peak-to-peak to RMS for a sine wave.
    constexpr double peakToPeakPerRms = 2.8284271247;
    const juce::String text = "2,T1,2.5\n"                                      // above any mode line: dB
                              "Wheel,Terminal,mV RMS\n"                         // header that switches to mV
                              "3,T2," + juce::String (mvForTrim (*engine, 2, -3.0), 6) + "\n"
                              "20,T3," + juce::String (mvForTrim (*engine, 19, 1.5), 6) + "\n"
                              "# from here on readings in mVpp\n"
                              "1,T85,0.05\n"                                    // 0.05 Vpp is below the noise floor
                              "30,T4," + juce::String (mvForTrim (*engine, 29, -4.0) * peakToPeakPerRms, 6) + "\n"
                              "40,T5,100000\n";                                 // far too hot: clamped to +6 dB
    ASSERT_TRUE (load (writeText ("measured.csv", text))) << message;
    EXPECT_EQ (engine->getWheelUserTrimDb (1), 2.5f);
    // A small tolerance is needed because the reading is written with six decimals and goes
    // through a logarithm. Values that do not depend on that, such as 2.5 and the two limits, are
    // compared exactly.
    EXPECT_NEAR (engine->getWheelUserTrimDb (2), -3.0f, 0.001f);
    EXPECT_NEAR (engine->getWheelUserTrimDb (19), 1.5f, 0.001f);
    EXPECT_EQ (engine->getWheelUserTrimDb (0), -12.0f);
    EXPECT_NEAR (engine->getWheelUserTrimDb (29), -4.0f, 0.001f);
    EXPECT_EQ (engine->getWheelUserTrimDb (39), 6.0f);
    // Only the 100000 reading counts as clamped. The very weak reading on wheel 1 also ends at a
    // limit, -12, but is not reported.
    EXPECT_EQ (message, "Loaded 6 wheels from measured.csv; 1 value out of range clamped");
}

TEST_F (CalibrationFilesTest, JsonElementsApplyOnlyWhatTheyCarry)
{
    engine->applyLuthierVoicingPreset (2);
    // The expectations refer to this snapshot where the file is silent, so the test does not
    // depend on the numbers inside preset 2.
    const auto before = Calibration::of (*engine);
    // The elements cover no value at all, values beyond both limits, both spellings of the RMS
    // member, and an element with two competing readings. They are also out of wheel order.
    const juce::String text = R"({ "wheels": [
        { "wheel": 5 },
        { "wheel": 6, "trimDb": 9, "h2Scale": 7 },
        { "wheel": 7, "h3Scale": -1, "terminal": "T9" },
        { "wheel": 14, "mVrms": )" + juce::String (mvForTrim (*engine, 13, 1.0), 8) + R"(, "mvpp": 0.01 },
        { "wheel": 3, "mvrms": )" + juce::String (mvForTrim (*engine, 2, -2.0), 8) + R"( }
    ] })";
    ASSERT_TRUE (load (writeText ("partial.json", text))) << message;
    // All five elements count, even wheel 5, which carries no value. The three clamped values are
    // trim 9 to 6, H2 7 to 4 and H3 -1 to 0; the weak peak-to-peak reading that ends at -12 is not
    // among them.
    EXPECT_EQ (message, "Loaded 5-wheel JSON calibration: partial.json; 3 values out of range clamped");

    EXPECT_EQ (engine->getWheelUserTrimDb (4), before.trimDb[4]);
    EXPECT_EQ (engine->getWheelUserH2Scale (4), before.h2[4]);
    EXPECT_EQ (engine->getWheelUserTrimDb (5), 6.0f);
    EXPECT_EQ (engine->getWheelUserH2Scale (5), 4.0f);
    EXPECT_EQ (engine->getWheelUserH3Scale (5), before.h3[5]);
    EXPECT_EQ (engine->getWheelUserH3Scale (6), 0.0f);
    EXPECT_EQ (engine->getWheelUserH2Scale (6), before.h2[6]);
    // The RMS member alone would give +1 dB, so -12 can only come from the 0.01 peak-to-peak
    // member.
    EXPECT_EQ (engine->getWheelUserTrimDb (13), -12.0f) << "a peak-to-peak reading wins over an RMS one";
    EXPECT_NEAR (engine->getWheelUserTrimDb (2), -2.0f, 0.001f);
    EXPECT_EQ (engine->getWheelUserTrimDb (50), before.trimDb[50]) << "wheels the file does not name stay";
    EXPECT_EQ (engine->luthierVoicingPreset, -1);
    EXPECT_FALSE (engine->factoryTolerance) << "a file without the member switches tolerances off";
}

TEST_F (CalibrationFilesTest, TextInOtherEncodingsLoads)
{
    // The three bytes in front are the UTF-8 byte-order mark; left in the first cell, they would
    // spoil the wheel number 5.
    const std::vector<std::uint8_t> utf8 { 0xEF, 0xBB, 0xBF, '5', ',', 'T', '1', ',', '2', '.', '5', '\r', '\n' };
    ASSERT_TRUE (load (writeBytes ("bom8.csv", utf8))) << message;
    EXPECT_EQ (engine->getWheelUserTrimDb (4), 2.5f);

    std::vector<std::uint8_t> utf16 { 0xFF, 0xFE };
    // Each unit is written low byte first, matching the FF FE mark. The accented letter in the
    // comment line checks that text beyond ASCII is accepted.
    for (char16_t unit : std::u16string (u"6,T2,-1.5\r\n# r\u00e9glage\n"))
        utf16.insert (utf16.end(), { (std::uint8_t) (unit & 0xFF), (std::uint8_t) (unit >> 8) });
    ASSERT_TRUE (load (writeBytes ("utf16.txt", utf16))) << message;
    EXPECT_EQ (engine->getWheelUserTrimDb (5), -1.5f);
}

// One document that the loader must refuse, along with a piece of the message it has to give.
struct BadInput
{
    const char* name;
    const char* fileName;
    // Bytes rather than a string, since some cases hold NULs or sequences that are not valid text.
    std::vector<std::uint8_t> bytes;
    // Looked for anywhere in the message, so a case can pin the part that matters and leave the
    // rest open.
    const char* expectedMessage;
};

std::vector<std::uint8_t> bytesOf (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    // Iterators do not convert to bytes, so the braces choose the range constructor and not a list
    // of two elements.
    return { utf8.begin(), utf8.end() };
}

juce::String removeLastWheelFromJson (const juce::String& profile)
{
    auto document = juce::JSON::parse (profile);
    // getArray() points into the parsed document, so the removal shows when the document is
    // written out again. The profile passed in must hold a wheel list.
    document["wheels"].getArray()->removeLast();
    return juce::JSON::toString (document);
}

juce::String addWheelToJson (const juce::String& profile, int wheelNumber)
{
    auto document = juce::JSON::parse (profile);
    // The bare `new` is taken over by the juce::var built from it below, which counts references
    // and frees the object.
    auto* extra = new juce::DynamicObject();
    extra->setProperty ("wheel", wheelNumber);
    extra->setProperty ("trimDb", 1.0);
    document["wheels"].getArray()->add (juce::var (extra));
    return juce::JSON::toString (document);
}

// Each case gives a reason that must appear in the message, and the engine must come out
// unchanged. Many cases hold good values ahead of the bad one, so a loader that applies rows while
// still reading would be caught.
TEST_F (CalibrationFilesTest, BadInputIsRefusedWithAMessageAndChangesNothing)
{
    // Both profiles are taken while the engine still has its defaults. Later edits to the engine
    // do not reach these texts.
    const auto json = savedProfile ("good.qrvcal");
    const auto table = savedProfile ("good.csv");
    auto jsonDuplicate = juce::JSON::parse (json);
    // Index 1 is the entry of wheel 2. Renaming it to 1 keeps the count at 91, so only a check for
    // repeated numbers can refuse the document.
    jsonDuplicate["wheels"][1].getDynamicObject()->setProperty ("wheel", 1);

    // One line more than there are wheels. Such lines carry no wheel number, so the 92nd has
    // nowhere to go.
    juce::String ninetyTwoLines;
    for (int i = 0; i < kNumWheels + 1; ++i)
        ninetyTwoLines << "0.5\n";
    const std::vector<std::uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                          0, 0, 1, 0x68, 0, 0, 0, 0xAC, 8, 6, 0, 0, 0 };
    const std::vector<std::uint8_t> latin1Garbage { '1', ',', 0xE9, 0xE8, 0xFF, 0xC3, '(', '\n' };
    const std::vector<std::uint8_t> utf16WithNul { 0xFF, 0xFE, '1', 0, ',', 0, 0, 0, '2', 0 };
    // Nested past what the framework's recursive parser survives on the message thread's stack.
    constexpr int kDeep = 50000;
    // About 100,000 bytes, and about 300,000 for the object form below. Both stay under the size
    // limit, so it is the nesting check that has to refuse them.
    const auto deepJson = "{\"wheels\":" + juce::String::repeatedString ("[", kDeep) + juce::String::repeatedString ("]", kDeep) + "}";
    const auto deepObjects = juce::String::repeatedString ("{\"a\":", kDeep) + "1" + juce::String::repeatedString ("}", kDeep);

    // Some near-neighbours differ on purpose. A short hand-made list loads, but a document in the
    // organ's own format must name all 91 wheels, so 90 are refused. In JSON, 1e999 parses and is
    // then refused as not finite, while 1e99999999999 has an exponent too large even to be read
    // and gets another message. In a table both would count as not finite.
    const std::vector<BadInput> cases {
        { "empty file", "empty.qrvcal", {}, "Calibration file is empty." },
        { "only white space", "blank.csv", bytesOf (" \r\n\t\n  "), "Calibration file is empty." },
        { "truncated JSON", "cut.qrvcal", bytesOf (json.substring (0, json.length() / 2)), "not valid JSON" },
        { "NaN in JSON", "nan.json", bytesOf (R"({"wheels":[{"wheel":1,"trimDb":NaN}]})"), "not valid JSON" },
        { "empty wheel list", "none.json", bytesOf (R"({"wheels":[]})"), "Invalid JSON calibration structure." },
        { "wheels not a list", "obj.json", bytesOf (R"({"wheels":{"wheel":1,"trimDb":1}})"), "Invalid JSON calibration structure." },
        { "trim as a string", "str.json", bytesOf (R"({"wheels":[{"wheel":1,"trimDb":1},{"wheel":2,"trimDb":"loud"}]})"),
          "Wheel 2: \"trimDb\" is not a number." },
        { "wheel as a string", "wstr.json", bytesOf (R"({"wheels":[{"wheel":"3","trimDb":1}]})"), "no whole \"wheel\" number" },
        { "wheel not whole", "wfrac.json", bytesOf (R"({"wheels":[{"wheel":3.5,"trimDb":1}]})"), "no whole \"wheel\" number" },
        { "element not an object", "elem.json", bytesOf (R"({"wheels":[{"wheel":1,"trimDb":1},5]})"), "entry 2 of \"wheels\" is not an object" },
        { "null scale", "null.json", bytesOf (R"({"wheels":[{"wheel":1,"h2Scale":null}]})"), "\"h2Scale\" is not a number" },
        { "tolerance as text", "tol.json", bytesOf (R"({"factoryTolerance":"yes","wheels":[{"wheel":1,"trimDb":1}]})"),
          "\"factoryTolerance\" is not true or false" },
        { "infinite trim in JSON", "inf.json", bytesOf (R"({"wheels":[{"wheel":1,"trimDb":1e999}]})"), "\"trimDb\" is not a finite number" },
        { "infinite level in JSON", "ninf.json", bytesOf (R"({"wheels":[{"wheel":1,"mVrms":-1e999}]})"), "\"mVrms\" is not a finite number" },
        { "JSON profile of 90 wheels", "90.qrvcal", bytesOf (removeLastWheelFromJson (json)), "holds 90 of the 91 wheels" },
        { "JSON profile of 92 wheels", "92.qrvcal", bytesOf (addWheelToJson (json, 92)), "names wheel 92; wheels are numbered 1 to 91" },
        { "JSON wheel 0", "0.json", bytesOf (R"({"wheels":[{"wheel":0,"trimDb":1}]})"), "names wheel 0" },
        { "JSON wheel twice", "dup.qrvcal", bytesOf (juce::JSON::toString (jsonDuplicate)), "names wheel 1 a second time" },
        { "table profile of 90 wheels", "90.csv", bytesOf (table.upToLastOccurrenceOf ("\r\n91,", false, false) + "\r\n"),
          "holds 90 of the 91 wheels" },
        { "table profile of 92 wheels", "92.csv", bytesOf (table + "92,T92,0.000,1.000,1.000\r\n"), "wheel 92 does not exist" },
        { "92 one-number lines", "92.txt", bytesOf (ninetyTwoLines), "Line 92: more than 91 wheels" },
        { "table wheel twice", "dup.csv", bytesOf ("4,T1,1.0\n5,T2,1.0\n4,T1,2.0\n"), "Line 3: wheel 4 appears a second time" },
        { "table wheel 0", "zero.csv", bytesOf ("0,0.5\n"), "wheel 0 does not exist" },
        { "NaN in a table", "nan.csv", bytesOf ("1,T90,0.5\n2,T1,nan\n"), "Line 2: cell 3 (\"nan\") is not a finite number." },
        { "infinity in a table", "inf.csv", bytesOf ("2,T1,0.5,inf\n"), "cell 4 (\"inf\") is not a finite number" },
        { "minus infinity", "minf.txt", bytesOf ("-Infinity\n"), "is not a finite number" },
        { "overflowing number", "big.csv", bytesOf ("3;T2;1e999\n"), "cell 3 (\"1e999\") is not a finite number" },
        { "word for a value", "word.csv", bytesOf ("1,T90,loud,1,1\n"), "Line 1: cell 3 (\"loud\") is not a number." },
        { "stray word line", "words.txt", bytesOf ("0.5\nTrims\n"), "Line 2: cell 1 (\"Trims\") is not a number." },
        { "decimal commas between commas", "eu.csv", bytesOf ("1,T90,0,500,1,000,1,000\r\n"), "decimal commas" },
        { "decimal commas, no label", "eu2.csv", bytesOf ("3,0,500,1,000\r\n"), "decimal commas" },
        { "no rows at all", "comments.csv", bytesOf ("# nothing here\nWheel,Trim\n"), "No valid tonewheel rows found in file." },
        { "PNG image", "image.qrvcal", png, "binary data" },
        { "bytes that are not UTF-8", "latin.csv", latin1Garbage, "binary data" },
        { "UTF-16 with a NUL", "nul16.txt", utf16WithNul, "binary data" },
        { "JSON arrays nested 50,000 deep", "deep.json", bytesOf (deepJson), "nests objects and arrays more than 8 deep" },
        { "JSON objects nested 50,000 deep", "deep.qrvcal", bytesOf (deepObjects), "nests objects and arrays more than 8 deep" },
        { "20-digit trim", "digits.json", bytesOf (R"({"wheels":[{"wheel":1,"trimDb":18446744073709551617}]})"),
          "\"trimDb\" holds 18446744073709551617, a number too large to be read." },
        { "20-digit wheel number", "wheel.json", bytesOf (R"({"wheels":[{"wheel":18446744073709551617,"trimDb":1}]})"),
          "\"wheel\" holds 18446744073709551617" },
        { "negative 20-digit scale", "neg.json", bytesOf (R"({"wheels":[{"wheel":1,"h2Scale":-98765432109876543210.5}]})"),
          "\"h2Scale\" holds -98765432109876543210.5" },
        { "exponent past an int", "exp.json", bytesOf (R"({"wheels":[{"wheel":1,"h3Scale":1e99999999999}]})"),
          "\"h3Scale\" holds 1e99999999999" },
        { "empty cell between values", "gap.csv", bytesOf ("# Wheel(1..91),Terminal,TrimDb,H2Scale,H3Scale\n47,T16,,1.000,1.000\n"),
          "Line 2: cell 3 is empty." },
        { "empty first cell", "lead.csv", bytesOf ("1,T90,0.5\n;T1;0,5\n"), "Line 2: cell 1 is empty." },
    };

    engine->applyLuthierVoicingPreset (2);
    engine->setWheelUserTrimDb (0, 4.5f);
    // Setting the number last makes the snapshot hold 2. A loader that reset only the preset to -1
    // before refusing would then be noticed.
    engine->luthierVoicingPreset = 2;
    const auto before = Calibration::of (*engine);

    // One engine serves all cases without being rebuilt, because each refusal has to leave it as
    // it was. Comparing with the first snapshot every time shows the first case that breaks this.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (load (writeBytes (c.fileName, c.bytes)));
        EXPECT_TRUE (message.contains (c.expectedMessage)) << message;
        EXPECT_TRUE (Calibration::of (*engine) == before);
    }

    EXPECT_FALSE (load (dir.getChildFile ("missing.qrvcal")));
    EXPECT_EQ (message, "File not found.");
    // A folder gets the same answer as a missing file.
    EXPECT_FALSE (load (dir));
    EXPECT_EQ (message, "File not found.");

    const auto huge = dir.getChildFile ("huge.csv");
    // 50,000 lines of at least 24 bytes come to 1.2 million or more, past the limit of 1,048,576.
    // The rows themselves are well formed but repeat wheel 1, so the message proves that size is
    // checked before content.
    ASSERT_TRUE (huge.replaceWithText (juce::String::repeatedString ("1,T90,0.000,1.000,1.000\n", 50000)));
    EXPECT_FALSE (load (huge));
    EXPECT_EQ (message, "File is too large to be a calibration profile.");
    EXPECT_TRUE (Calibration::of (*engine) == before);
}

// Names one of the three values a wheel carries, so that a case table can say which one it expects
// to change.
enum class Field { trimDb, h2Scale, h3Scale };

// A document built to mislead the reader, and what it must come to: refused with a message holding `refusal`,
// or, when `refusal` is empty, read so that `field` of `wheel` holds exactly `value`.
struct HostileDocument
{
    std::string name;
    std::string text;   // JSON when it begins with an opening brace, a table otherwise
    // Also the switch between the two outcomes: the test loop branches on whether this is empty.
    std::string refusal;
    // Counted from 1, as in the files. Zero remains in refused cases, where neither this nor the
    // two fields below are looked at.
    int wheel = 0;
    Field field = Field::trimDb;
    float value = 0.0f;
};

HostileDocument refused (std::string name, std::string text, std::string refusal)
{
    // The values fill the members in the order they are declared. The first three are all strings,
    // so reordering them would still compile but mix up name, text and refusal.
    return { std::move (name), std::move (text), std::move (refusal) };
}

HostileDocument readAs (std::string name, std::string text, int wheel, Field field, float value)
{
    // The empty braces leave `refusal` empty, which marks the document as one that must load.
    return { std::move (name), std::move (text), {}, wheel, field, value };
}

// The float nearest to the double nearest to a decimal text: what reading a value exactly gives.
float nearest (const std::string& decimal)
{
    double value = 0.0;
    // from_chars ignores the locale, so the decimal point stays a point everywhere. It accepts a
    // leading minus but no plus; text it cannot read leaves the value at 0.
    std::from_chars (decimal.data(), decimal.data() + decimal.size(), value);
    // Rounding goes through double first, as the comment above says. Going straight to float could
    // differ in the last bit and make the exact comparisons fail.
    return (float) value;
}

// Takes the wheel number as files count it and converts it to the engine's index, so callers pass
// 1 to 91.
float fieldOf (const qrv::TonewheelEngine& engine, int wheel, Field field)
{
    switch (field)
    {
        case Field::trimDb: return engine.getWheelUserTrimDb (wheel - 1);
        case Field::h2Scale: return engine.getWheelUserH2Scale (wheel - 1);
        case Field::h3Scale: return engine.getWheelUserH3Scale (wheel - 1);
    }
    return 0.0f;
}

// Nesting from a thousand to a million levels, as arrays, objects or both, in the open or behind strings in
// either kind of quote and with escaped quotes, each as deep as the size limit allows.
void addDeepDocuments (std::vector<HostileDocument>& cases)
{
    // 1,048,576 bytes. Documents are kept below it so that the refusal comes from the depth of
    // nesting and not from the size.
    constexpr std::size_t kSizeLimit = 1 << 20;
    struct Form { const char* name; std::string open, close; };
    struct Hiding { const char* name; std::string before, after; };
    const Form forms[] = { { "arrays", "[", "]" }, { "objects", "{\"a\":", "}" }, { "objects in arrays", "[{\"a\":", "}]" } };
    // Each prefix tries to make a bracket counter lose track of where strings end. After '"' in
    // single quotes, a scanner that knows only double quotes believes it is inside a string and
    // stops counting. The matching `after` closes the trick on the far side.
    const Hiding hidings[] = { { "in the open", "", "" },
                               { "behind a single-quoted double quote", "'\"',", ",'\"'" },
                               { "behind a double-quoted single quote", "\"'\",", ",\"'\"" },
                               { "behind escaped quotes", "\"\\\"\",'\\'',\"\\\\\",", ",'\\\\'" } };
    for (const auto& form : forms)
        for (const auto& hiding : hidings)
            for (const std::size_t depth : { 1000u, 60000u, 400000u, 1000000u })
            {
                const std::string head = "{\"wheels\":[{\"wheel\":5,\"trimDb\":1}," + hiding.before;
                std::string text = head;
                // The 16 spare bytes cover the inner "1", the closing string and "]}", at most 8
                // bytes together. Arrays 400,000 deep need about 800,000 bytes and fit when
                // closed; at 1,000,000 deep they would need two million and go to the next branch.
                if (head.size() + depth * (form.open.size() + form.close.size()) + 16 < kSizeLimit)
                {
                    for (std::size_t i = 0; i < depth; ++i)
                        text += form.open;
                    text += "1";
                    for (std::size_t i = 0; i < depth; ++i)
                        text += form.close;
                    text += hiding.after + "]}";
                }
                else if (head.size() + depth * form.open.size() < kSizeLimit)
                {
                    // Such a document is also malformed, but the expected message is still the one
                    // about depth, so the depth has to be noticed before the missing ends are.
                    for (std::size_t i = 0; i < depth; ++i)
                        text += form.open;   // left open: closed, it would not fit under the limit
                }
                else
                {
                    // Reached by the object forms from 400,000 levels on: at 5 or 6 bytes per
                    // opening they exceed the limit even when left open.
                    continue;
                }
                cases.push_back (refused (std::string (form.name) + " " + std::to_string (depth) + " deep " + hiding.name,
                                          text, "nests objects and arrays more than 8 deep."));
            }
}

// Numbers the framework's reader would overflow on, in every member a profile has, in members it does not read,
// as a bare element of the wheel list, and behind quotes that once hid them.
void addNumbersTooLarge (std::vector<HostileDocument>& cases)
{
    const std::string digits400 (400, '9');
    // The value itself need not be large. 98765432109876543210e-20 is just under 1, but its whole
    // part has 20 digits, and -1e-99999999999 is practically zero, but its exponent does not fit
    // an int. The first number is 2^64 + 1, which would wrap round to 1 in 64 bits and pass for a
    // valid wheel. Ten numbers, each plain and hidden, in 15 places make 300 cases.
    const std::string numbers[] = { "18446744073709551617", "-9223372036854775809", "9223372036854775808", digits400,
                                    "-" + digits400, "1" + std::string (399, '0') + ".5", "98765432109876543210e-20",
                                    "1e999999999999", "-1e-99999999999", "2.5E+0000000000012345678901" };
    // "terminal" and "note" carry no number the calibration needs, but an oversized number has to
    // be refused wherever it stands.
    const char* const wheelMembers[] = { "wheel", "trimDb", "mVrms", "mvrms", "mVpp", "mvpp", "h2Scale", "h3Scale", "terminal", "note" };
    const char* const documentMembers[] = { "format", "version", "voicingPreset", "factoryTolerance" };

    for (const auto& number : numbers)
    {
        // The message shows at most the first 40 characters of a long number, so only those are
        // expected.
        const auto shown = number.substr (0, 40);
        const auto holds = [&shown] (const std::string& member) { return "\"" + member + "\" holds " + shown; };
        for (const bool hidden : { false, true })
        {
            // The single-quoted double quotes around the number make a scanner that knows only
            // double quotes take the number for part of a string.
            const std::string open = hidden ? "'\"'," : "";
            const std::string before = hidden ? "\"note\":'\"'," : "";
            const std::string after = hidden ? ",\"end\":'\"'" : "";
            const std::string where = hidden ? " behind a quote" : "";
            for (const std::string member : wheelMembers)
            {
                // When the number stands for the wheel itself, no second "wheel" member is
                // written, as that would leave open which of the two is read.
                const auto element = member == "wheel" ? "{" + before + "\"wheel\":" + number + ",\"trimDb\":1" + after + "}"
                                                       : "{\"wheel\":5," + before + "\"" + member + "\":" + number + after + "}";
                cases.push_back (refused (number.substr (0, 24) + " as " + member + where, "{\"wheels\":[" + element + "]}", holds (member)));
            }
            // The wheel list here is valid, so the only ground for refusal is the member under
            // test.
            for (const std::string member : documentMembers)
                cases.push_back (refused (number.substr (0, 24) + " as " + member + where,
                                          "{" + before + "\"" + member + "\":" + number + ",\"wheels\":[{\"wheel\":5,\"trimDb\":1}]}",
                                          holds (member)));
            // A bare element has no name of its own, so the message names the member that holds
            // the list.
            cases.push_back (refused (number.substr (0, 24) + " in the wheel list" + where,
                                      "{\"wheels\":[" + open + "{\"wheel\":5,\"trimDb\":1}," + number + "]}", holds ("wheels")));
        }
    }
}

// Refused documents must leave the engine untouched, and accepted ones must give the float nearest
// to the written decimal, however many digits it has.
TEST_F (CalibrationFilesTest, HostileDocumentsAreRefusedOrReadExactly)
{
    const std::string longZeros (380, '0');
    // The nearest double lies one step above 1 + 2^-24, which becomes the float 1.0000001. Cut to
    // 1.00000005960464488, the text would give 1 + 2^-24 itself, and that tie rounds to the even
    // neighbour, 1.0.
    const std::string midpoint = "1.000000059604644886413";   // just past a tie that cutting digits would fall short of
    const std::string tiny = "0.00000000000000000001";
    const std::string third = "0." + std::string (400, '3');
    // JSON readings come first, then refused tables, then accepted ones. An empty cell after a
    // separator counts as a cell, so "5,T1,1," is refused for cell 4, while a row of nothing but
    // separators and a title row with empty cells are skipped. Finite values beyond a range are
    // clamped: 9223372036854775807 reads as trim 6.
    std::vector<HostileDocument> cases {
        readAs ("numbers and brackets in strings of both quotes", R"({"wheels":[{"wheel":5,"terminal":"18446744073709551617]]","note":'1e99999999999 [[{',"trimDb":2.5}]})",
                5, Field::trimDb, 2.5f),
        readAs ("a trim just past a float tie", "{\"wheels\":[{\"wheel\":5,\"trimDb\":" + midpoint + "}]}", 5, Field::trimDb, nearest (midpoint)),
        readAs ("a tiny trim in fixed notation", "{\"wheels\":[{\"wheel\":5,\"trimDb\":" + tiny + "}]}", 5, Field::trimDb, nearest (tiny)),
        readAs ("a 400-digit trim", "{\"wheels\":[{\"wheel\":5,\"trimDb\":-5.5" + longZeros + "1}]}", 5, Field::trimDb, -5.5f),
        readAs ("a 400-digit scale", "{\"wheels\":[{\"wheel\":5,\"h2Scale\":" + third + "}]}", 5, Field::h2Scale, nearest (third)),
        readAs ("a 19-digit whole part with an exponent", "{\"wheels\":[{\"wheel\":5,\"h3Scale\":1234567890123456789e-18}]}",
                5, Field::h3Scale, nearest ("1.234567890123456789")),
        readAs ("the largest 64-bit trim", "{\"wheels\":[{\"wheel\":5,\"trimDb\":9223372036854775807}]}", 5, Field::trimDb, 6.0f),
        readAs ("the most negative readable scale", "{\"wheels\":[{\"wheel\":5,\"h2Scale\":-9223372036854775807}]}", 5, Field::h2Scale, 0.0f),
        readAs ("a trim below every double", "{\"wheels\":[{\"wheel\":5,\"trimDb\":1e-999999999}]}", 5, Field::trimDb, 0.0f),
        readAs ("a wheel number with an exponent", "{\"wheels\":[{\"wheel\":0.05e2,\"trimDb\":-1.25}]}", 5, Field::trimDb, -1.25f),

        refused ("trailing empty cells", "5,,,,\n", "Line 1: cell 2 is empty."),
        refused ("a leading empty cell", ",5,T1,1\n", "Line 1: cell 1 is empty."),
        refused ("an interior empty cell", "5,T1,,1\n", "Line 1: cell 3 is empty."),
        refused ("one trailing separator", "1,T90,0.5\n5,T1,1,\n", "Line 2: cell 4 is empty."),
        refused ("trailing semicolons", "5;T1;1;;\n", "Line 1: cell 4 is empty."),
        refused ("two tabs", "5\t\t1\n", "Line 1: cell 2 is empty."),
        refused ("a separator after the last column", "5,T1,1,2,3,\n", "Line 1: cell 6 is empty."),
        refused ("hex in the H2 column", "56,T1,0.5,0x1p4,1\n", "Line 1: cell 4 (\"0x1p4\") is not a number."),
        refused ("two points", "5,T1,1.0.0\n", "Line 1: cell 3 (\"1.0.0\") is not a number."),
        refused ("a unit", "5,T1,5dB\n", "Line 1: cell 3 (\"5dB\") is not a number."),
        refused ("a unit alone", "1.5\n5dB\n", "Line 2: cell 1 (\"5dB\") is not a number."),
        refused ("two decimal commas", "5;T1;1,2,3\n", "Line 1: cell 3 (\"1,2,3\") is not a number."),
        refused ("two numbers in a cell", "5,T1,1 2\n", "Line 1: cell 3 (\"1 2\") is not a number."),
        refused ("two signs", "5,T1,0.5,--1\n", "Line 1: cell 4 (\"--1\") is not a number."),
        refused ("an exponent without digits", "5,T1,0.5,1,2e\n", "Line 1: cell 5 (\"2e\") is not a number."),
        refused ("a wheel with a fraction", "12.7,T1,1\n", "Line 1: cell 1 (\"12.7\") is not a whole wheel number."),
        refused ("a wheel with a unit", "5x,T1,1\n", "Line 1: cell 1 (\"5x\") is not a whole wheel number."),
        refused ("a 20-digit wheel", "18446744073709551621,T1,1\n", "wheel 18446744073709551621 does not exist"),
        refused ("a 400-digit value", "5,T1," + std::string (400, '9') + "\n", "Line 1: cell 3 (\"" + std::string (40, '9') + "...\") is not a finite number."),
        refused ("an exponent past an int", "5,T1,0.5,1e99999999999\n", "Line 1: cell 4 (\"1e99999999999\") is not a finite number."),

        readAs ("a 400-digit table value", "5,T1,1." + longZeros + "1\n", 5, Field::trimDb, 1.0f),
        readAs ("a table value just past a float tie", "5,T1," + midpoint + "\n", 5, Field::trimDb, nearest (midpoint)),
        readAs ("a tiny table value", "5,T1," + tiny + "\n", 5, Field::trimDb, nearest (tiny)),
        readAs ("a table value below every double", "5,T1,0.5,1e-99999999999\n", 5, Field::h2Scale, 0.0f),
        readAs ("a table value below every 64-bit integer", "5,T1,-9223372036854775809\n", 5, Field::trimDb, -12.0f),
        readAs ("a title row with empty cells", "Calibration 2026,,,,\n5,T1,1.5\n", 5, Field::trimDb, 1.5f),
        readAs ("a blank spreadsheet row", "5,T1,1.5\n,,,,\n6,T2,1\n", 5, Field::trimDb, 1.5f),
    };
    addDeepDocuments (cases);
    addNumbersTooLarge (cases);

    // Building the engine the same way each time keeps the single snapshot below valid for all
    // cases.
    const auto prepare = [this]
    {
        engine = std::make_unique<qrv::TonewheelEngine>();
        engine->applyLuthierVoicingPreset (2);
        engine->setWheelUserTrimDb (0, 4.5f);
        engine->luthierVoicingPreset = 2;
    };
    prepare();
    const auto before = Calibration::of (*engine);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The first character chooses the name, so a text must not be empty. The extension is only
        // for the reader of a failure, as the loader goes by content.
        const auto file = writeBytes (c.text.front() == '{' ? "hostile.json" : "hostile.csv", { c.text.begin(), c.text.end() });
        // A document that outgrew the limit would be refused for its size and hide whether the
        // intended check works.
        ASSERT_LT (file.getSize(), 1 << 20);
        const bool loaded = load (file);
        if (! c.refusal.empty())
        {
            EXPECT_FALSE (loaded);
            EXPECT_TRUE (message.contains (juce::String::fromUTF8 (c.refusal.c_str()))) << message;
            EXPECT_TRUE (Calibration::of (*engine) == before);
            // No rebuild is needed here, since the engine was just compared with the snapshot.
            continue;
        }
        ASSERT_TRUE (loaded) << message;
        EXPECT_EQ (fieldOf (*engine, c.wheel, c.field), c.value);
        // An accepted document has changed the engine, so the starting state is restored before
        // the next refusal is judged.
        prepare();
    }
}

struct ExpectedValue
{
    // Counted from 1; the test subtracts 1 when it indexes the snapshot.
    int wheel;
    Field field;
    float value;
};

// A table (or JSON document) that once loaded values the file does not hold, and what it must come to: refused
// with a message holding `refusal`, or, when `refusal` is empty, loaded with exactly `reads` and nothing else.
struct TableCase
{
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string refusal;
    // This list is complete: a value that is not in it must stay as it was before the load.
    std::vector<ExpectedValue> reads;
};

// Goes straight from the characters to bytes, unlike bytesOf, which passes through juce::String.
// Broken UTF-8 therefore reaches the file unaltered.
std::vector<std::uint8_t> rawBytes (const std::string& text) { return { text.begin(), text.end() }; }

// UTF-16 little-endian with its byte-order mark, from code units that need not pair up.
std::vector<std::uint8_t> utf16Bytes (const std::vector<char16_t>& units)
{
    std::vector<std::uint8_t> bytes { 0xFF, 0xFE };
    for (const auto unit : units)
        bytes.insert (bytes.end(), { (std::uint8_t) (unit & 0xFF), (std::uint8_t) (unit >> 8) });
    return bytes;
}

// Widens each character to one unit, which is right only for ASCII.
std::vector<char16_t> unitsOf (const std::string& ascii) { return { ascii.begin(), ascii.end() }; }

// The first operand is taken by value, so it is the copy that grows and is returned, and chains of
// several pieces work. Standard vectors have no operator+ of their own.
std::vector<char16_t> operator+ (std::vector<char16_t> a, const std::vector<char16_t>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// For accepted cases the whole engine is compared, not only the edited wheels, so a value that
// slips into the wrong column or wheel is caught.
TEST_F (CalibrationFilesTest, TablesAreReadAsWrittenOrRefused)
{
    // A few pairs mark the borders. A comment naming both dB and mV leaves values in decibels, so
    // 2 stays 2 dB. "5,1.5,1,1" is refused under the organ's header, which fixes five cells per
    // row, though a similar row without that header loads in the shapes test. Some literals are
    // split, as in "\xBF" "5,T5", because a hex escape would otherwise swallow the hex digits
    // after it.
    std::vector<TableCase> cases {
        { "an exponent where a label could stand", rawBytes ("Wheel,Trim,H2,H3\n5,1e-3,0.5,0.75\n"), {},
          { { 5, Field::trimDb, nearest ("1e-3") }, { 5, Field::h2Scale, 0.5f }, { 5, Field::h3Scale, 0.75f } } },
        { "a signed upper-case exponent", rawBytes ("Wheel,Trim,H2,H3\n5,-1E+0,0.5,0.75\n"), {},
          { { 5, Field::trimDb, -1.0f }, { 5, Field::h2Scale, 0.5f }, { 5, Field::h3Scale, 0.75f } } },
        { "an exponent with a decimal comma", rawBytes ("5;1,5e-3;0,5;0,75\n"), {},
          { { 5, Field::trimDb, nearest ("1.5e-3") }, { 5, Field::h2Scale, 0.5f }, { 5, Field::h3Scale, 0.75f } } },
        { "a note label in lower case", rawBytes ("5,bb2,1.5,2\n"), {}, { { 5, Field::trimDb, 1.5f }, { 5, Field::h2Scale, 2.0f } } },
        { "a comment naming millivolts", rawBytes ("# trims in dB, not mV\n5,T5,2,1,1\n"), {},
          { { 5, Field::trimDb, 2.0f }, { 5, Field::h2Scale, 1.0f }, { 5, Field::h3Scale, 1.0f } } },
        { "a wheel's row naming millivolts", rawBytes ("5,T5,35 mV\n"), "Line 1: cell 3 (\"35 mV\") is not a number.", {} },
        { "a wheel's cell quoted as a spreadsheet quotes a number kept as text", rawBytes ("5,T5,1\n\"6\",T6,-3.25,1.5,2\n"), {},
          { { 5, Field::trimDb, 1.0f }, { 6, Field::trimDb, -3.25f }, { 6, Field::h2Scale, 1.5f }, { 6, Field::h3Scale, 2.0f } } },
        { "a quoted wheel's row with an empty cell", rawBytes ("5,T5,1\n\"6\",,1\n"), "Line 2: cell 2 is empty.", {} },
        { "a quoted wheel that is no whole number", rawBytes ("5,T5,1\n\"6.5\",T6,1\n"),
          R"(Line 2: cell 1 (""6.5"") is not a whole wheel number.)", {} },
        { "a wheel's cell quoted empty", rawBytes ("5,T5,1\n\"\",T6,-3.25,1.5,2\n"), "Line 2: cell 1 is empty.", {} },
        { "a blank row of quoted empty cells", rawBytes ("5,T5,1\n\"\",\"\",\"\"\n6,T6,2\n"), {},
          { { 5, Field::trimDb, 1.0f }, { 6, Field::trimDb, 2.0f } } },
        { "a byte-order mark opening a row in mid-file, as two joined tables leave it",
          rawBytes ("\xEF\xBB\xBF" "5,T5,1\n\xEF\xBB\xBF" "6,T6,-3.25,1.5,2\n"), {},
          { { 5, Field::trimDb, 1.0f }, { 6, Field::trimDb, -3.25f }, { 6, Field::h2Scale, 1.5f }, { 6, Field::h3Scale, 2.0f } } },
        { "a UTF-16 byte-order mark opening a row in mid-file", utf16Bytes (unitsOf ("5,T5,1\r\n") + std::vector<char16_t> { 0xFEFF } + unitsOf ("6,T6,2\r\n")),
          {}, { { 5, Field::trimDb, 1.0f }, { 6, Field::trimDb, 2.0f } } },
        { "strict UTF-8 at the edges of its ranges",
          rawBytes ("# \xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF\n5,T5,1.5\n6,T6,2\n"), {},
          { { 5, Field::trimDb, 1.5f }, { 6, Field::trimDb, 2.0f } } },
        { "a UTF-16 surrogate pair", utf16Bytes (unitsOf ("# ") + std::vector<char16_t> { 0xD83C, 0xDFB9 } + unitsOf ("\n5,T5,1.5\n")), {},
          { { 5, Field::trimDb, 1.5f } } },
        { "a lone UTF-16 high surrogate", utf16Bytes (unitsOf ("5,T5,1\n# ") + std::vector<char16_t> { 0xD800 } + unitsOf ("\n6,T6,2\n")),
          "binary data at line 2", {} },
        { "a lone UTF-16 low surrogate", utf16Bytes (unitsOf ("5,T5,1\r\n6,T6,2\r\n# ") + std::vector<char16_t> { 0xDC00, 'x' }),
          "binary data at line 3", {} },
        { "rows under the organ's header without the terminal", rawBytes ("# Wheel(1..91),Terminal,TrimDb,H2Scale,H3Scale\n5,1.5,1,1\n"),
          "Line 2: cell 5 is missing; this table's rows have 5 cells (Wheel(1..91),Terminal,TrimDb,H2Scale,H3Scale).", {} },
    };

    // Cells that hold a label character but are no label: refused as values, never skipped.
    const std::pair<std::string, std::string> notLabels[] = { { "inf", "is not a finite number." }, { "nan", "is not a finite number." },
                                                              { "-Infinity", "is not a finite number." }, { "0xAB", "is not a number." },
                                                              { "1.5dB", "is not a number." }, { "1.5 dB", "is not a number." } };
    // Each word stands in cell 2, where a label is allowed. Skipping it as a label would shift 0.5
    // into the trim without any message.
    for (const auto& [value, fault] : notLabels)
        cases.push_back ({ value + " where a label could stand", rawBytes ("Wheel,Trim,H2,H3\n5," + value + ",0.5,0.75\n"),
                           "Line 2: cell 2 (\"" + value + "\") " + fault, {} });

    // Bytes that a lax decoder reads as some other text: overlong forms (C0 80 decodes to a NUL that ends the
    // text), surrogates, code points past U+10FFFF, stray or missing continuation bytes.
    const std::pair<const char*, std::string> badUtf8[] = {
        { "an overlong NUL", "\xC0\x80" },         { "an overlong two-byte form", "\xC1\xBF" },
        { "an overlong three-byte form", "\xE0\x80\xAF" }, { "the last overlong three-byte form", "\xE0\x9F\xBF" },
        { "an overlong four-byte form", "\xF0\x8F\xBF\xBF" }, { "a high surrogate", "\xED\xA0\x80" },
        { "a low surrogate", "\xED\xBF\xBF" },        { "a code point past U+10FFFF", "\xF4\x90\x80\x80" },
        { "a lead byte past U+10FFFF", "\xF5\x80\x80\x80" }, { "the byte FF", "\xFF" },
        { "a stray continuation byte", "\x80" },       { "a sequence cut short", "\xE2\x82" "5" },
    };
    // The bad bytes sit in a comment and in a terminal name, neither of which supplies a value, so
    // the encoding has to be checked over the whole text. Good wheels before and after would show
    // a partial load.
    for (const auto& [what, sequence] : badUtf8)
    {
        cases.push_back ({ std::string (what) + " in a table", rawBytes ("5,T5,1\r\n# note " + sequence + "\r\n6,T6,2\r\n"),
                           "Calibration file is not text (it holds binary data at line 2).", {} });
        cases.push_back ({ std::string (what) + " in JSON",
                           rawBytes ("{\"wheels\":[{\"wheel\":5,\"trimDb\":1},\n{\"wheel\":6,\"terminal\":\"T" + sequence + "\"},\n{\"wheel\":7,\"trimDb\":2}]}"),
                           "Calibration file is not text (it holds binary data at line 2).", {} });
    }
    cases.push_back ({ "a sequence cut short by the end of the file", rawBytes ("5,T5,1\n6,T6,2 \xF0\x9F\x8E"),
                       "binary data at line 2", {} });

    // The organ's own table, saved from another voicing than the one each case starts from, so that a value
    // a cut row leaves unset shows. Each cut of its last row either leaves the row short of cells and is
    // refused, or leaves it whole but for trailing zeros of its last number, which read as the same value.
    engine->applyLuthierVoicingPreset (1);
    // -2.125 is exact in a float and prints with three decimals, so the text of the last row is
    // known in full.
    engine->setWheelUserTrimDb (90, -2.125f);
    engine->setWheelUserHarmonicScales (90, 1.0f, 1.0f);
    const auto saved = Calibration::of (*engine);
    const auto profile = savedProfile ("own.csv").toStdString();
    // The 2 steps over the CR LF found in front of the row.
    const auto lastRow = profile.rfind ("\r\n91,") + 2;
    const std::string row = "91,T47,-2.125,1.000,1.000";
    // Every cut below counts characters of `row`, so a change in the written layout must stop the
    // test here.
    ASSERT_EQ (profile.substr (lastRow), row + "\r\n");
    // Three values for each of the 91 wheels, 273 in all, because a complete profile replaces
    // everything the starting voicing had set.
    std::vector<ExpectedValue> wholeProfile;
    for (int w = 0; w < kNumWheels; ++w)
        wholeProfile.insert (wholeProfile.end(), { { w + 1, Field::trimDb, saved.trimDb[(std::size_t) w] },
                                                   { w + 1, Field::h2Scale, saved.h2[(std::size_t) w] },
                                                   { w + 1, Field::h3Scale, saved.h3[(std::size_t) w] } });
    // Starts at 1 because a cut of 0 would leave no part of the row. The row has 25 characters, so
    // the cuts run from 1 to 24.
    for (std::size_t cut = 1; cut < row.size(); ++cut)
    {
        // The last comma has index 19. A cut of 20 ends right after it and leaves the fifth cell
        // empty, so it is refused; cuts of 21 to 24 leave "1", "1.", "1.0" and "1.00", which all
        // read as 1.
        const bool lastCellBegun = cut > row.rfind (',') + 1;
        cases.push_back ({ "own table cut after \"" + row.substr (0, cut) + "\"", rawBytes (profile.substr (0, lastRow + cut)),
                           lastCellBegun ? "" : "Line 93: cell ", lastCellBegun ? wholeProfile : std::vector<ExpectedValue> {} });
    }

    const auto prepare = [this]
    {
        engine = std::make_unique<qrv::TonewheelEngine>();
        engine->applyLuthierVoicingPreset (2);
        engine->luthierVoicingPreset = 2;
        // True is the opposite of what a successful table load leaves, so a refusal that had
        // already touched the flag would break the comparison.
        engine->factoryTolerance = true;
    };
    prepare();
    const auto before = Calibration::of (*engine);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Runs ahead of every case, refused or not, so each starts from the state held in
        // `before`.
        prepare();
        const bool loaded = load (writeBytes (c.bytes.front() == '{' ? "case.json" : "case.csv", c.bytes));
        if (! c.refusal.empty())
        {
            EXPECT_FALSE (loaded);
            EXPECT_TRUE (message.contains (juce::String::fromUTF8 (c.refusal.c_str()))) << message;
            EXPECT_TRUE (Calibration::of (*engine) == before);
            continue;
        }
        ASSERT_TRUE (loaded) << message;
        // Begins as the untouched engine, and only the listed values are changed. Preset and
        // tolerance are left out of the comparison below, since a successful load resets them.
        auto expected = before;
        for (const auto& edit : c.reads)
        {
            const auto i = (std::size_t) edit.wheel - 1;
            (edit.field == Field::trimDb ? expected.trimDb : edit.field == Field::h2Scale ? expected.h2 : expected.h3)[i] = edit.value;
        }
        const auto seen = Calibration::of (*engine);
        for (int w = 0; w < kNumWheels; ++w)
        {
            const auto i = (std::size_t) w;
            EXPECT_EQ (seen.trimDb[i], expected.trimDb[i]) << "trim of wheel " << w + 1;
            EXPECT_EQ (seen.h2[i], expected.h2[i]) << "H2 of wheel " << w + 1;
            EXPECT_EQ (seen.h3[i], expected.h3[i]) << "H3 of wheel " << w + 1;
        }
    }
}

// A failed save must return false and leave whatever was at the target in place.
TEST_F (CalibrationFilesTest, UnwritableTargetsReportFailure)
{
    const auto plainFile = writeText ("plain-file", "not a folder");
    const auto folder = dir.getChildFile ("a-folder");
    ASSERT_TRUE (folder.createDirectory());

    // One extension for each layout, so both ways of writing are covered.
    for (const char* extension : { ".csv", ".qrvcal" })
    {
        SCOPED_TRACE (extension);
        // A path below an ordinary file cannot exist, whatever the permissions are.
        const auto underFile = plainFile.getChildFile (juce::String ("cal") + extension);
        EXPECT_FALSE (qrv::saveWheelCalibrationToFile (*engine, underFile));
        EXPECT_FALSE (underFile.exists());

        // The saver is expected to fail here and not to create the missing folder.
        const auto missingParent = dir.getChildFile ("no-such-folder").getChildFile (juce::String ("cal") + extension);
        EXPECT_FALSE (qrv::saveWheelCalibrationToFile (*engine, missingParent));

        // The target name is already taken by a folder, which must still be a folder afterwards.
        const auto folderTarget = dir.getChildFile (juce::String ("folder") + extension);
        ASSERT_TRUE (folderTarget.createDirectory());
        EXPECT_FALSE (qrv::saveWheelCalibrationToFile (*engine, folderTarget));
        EXPECT_TRUE (folderTarget.isDirectory());
    }
    EXPECT_EQ (plainFile.loadFileAsString(), "not a folder");
    EXPECT_FALSE (qrv::saveWheelCalibrationToFile (*engine, juce::File()));

    // A read-only folder. Permission bits do not stop the superuser, so also a folder that nobody may write to.
    const auto readOnly = dir.getChildFile ("read-only");
    ASSERT_TRUE (readOnly.createDirectory());
    ASSERT_TRUE (readOnly.setReadOnly (true));
    // Tries the permission out rather than asking for the user's identity: if the file can be
    // created, the bits do not bind and the read-only case is skipped below.
    const bool permissionsBind = ! readOnly.getChildFile ("probe").create().wasOk();
    // On Linux, /proc takes no new files even from the superuser, so one failing folder is left
    // when permission bits do not count.
    for (const auto& unwritable : { readOnly, juce::File ("/proc") })
    {
        if (unwritable == readOnly && ! permissionsBind)
            continue;
        for (const char* name : { "cal.csv", "cal.qrvcal" })
        {
            SCOPED_TRACE (unwritable.getFullPathName() + "/" + name);
            EXPECT_FALSE (qrv::saveWheelCalibrationToFile (*engine, unwritable.getChildFile (name)));
            EXPECT_FALSE (unwritable.getChildFile (name).exists());
        }
    }
    // Gives the write permission back so that TearDown can delete the folder.
    readOnly.setReadOnly (false);
}
} // namespace
