#include "processor/CalibrationFiles.h"

#include "engine/OrganConstants.h"
#include "engine/TonewheelEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using qrv::kNumWheels;

// The calibration a file carries, as the engine holds it.
struct Calibration
{
    std::array<float, kNumWheels> trimDb {};
    std::array<float, kNumWheels> h2 {};
    std::array<float, kNumWheels> h3 {};
    int preset = 0;
    bool factoryTolerance = true;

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

    bool operator== (const Calibration& o) const
    {
        return trimDb == o.trimDb && h2 == o.h2 && h3 == o.h3 && preset == o.preset && factoryTolerance == o.factoryTolerance;
    }
};

class CalibrationFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qrv-calfiles-" + juce::String::toHexString (juce::Random().nextInt64()), "", false);
        ASSERT_TRUE (dir.createDirectory());
        engine = std::make_unique<qrv::TonewheelEngine>();
    }

    void TearDown() override { dir.deleteRecursively(); }

    juce::File writeText (const juce::String& name, const juce::String& text) const
    {
        auto file = dir.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    juce::File writeBytes (const juce::String& name, const std::vector<std::uint8_t>& bytes) const
    {
        auto file = dir.getChildFile (name);
        if (bytes.empty())
            EXPECT_TRUE (file.deleteFile() && file.create().wasOk());   // replaceWithData would delete it
        else
            EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    bool load (const juce::File& file)
    {
        message = "unset";
        return qrv::loadWheelCalibrationFromFile (*engine, file, message);
    }

    // A profile written by the organ itself, as text, for fixtures that damage it.
    juce::String savedProfile (const juce::String& name)
    {
        const auto file = dir.getChildFile (name);
        EXPECT_TRUE (qrv::saveWheelCalibrationToFile (*engine, file));
        return file.loadFileAsString();
    }

    juce::File dir;
    std::unique_ptr<qrv::TonewheelEngine> engine;
    juce::String message;
};

// Values that expose a writer which rounds: range ends, thirds, neighbours of round numbers, subnormals.
void setAwkwardCalibration (qrv::TonewheelEngine& engine)
{
    const std::array<float, 10> trims { -12.0f, 6.0f, 0.0f, 1.0f / 3.0f, -0.11f, std::nextafter (6.0f, 0.0f),
                                        -11.999999f, 1.0e-30f, -1.0e-39f, 0.0005f };
    const std::array<float, 10> scales { 0.0f, 4.0f, 1.0f, 1.0e-40f, std::nextafter (4.0f, 0.0f), 0.1f,
                                         1.0000001f, std::numeric_limits<float>::denorm_min(), 2.0f / 3.0f, 0.0625f };
    std::uint32_t state = 2463534242u;
    const auto nextUnit = [&state]
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (state >> 8) / 16777216.0f;
    };
    for (int w = 0; w < kNumWheels; ++w)
    {
        const bool fixed = w < (int) trims.size();
        const float trim = fixed ? trims[(size_t) w] : -12.0f + 18.0f * nextUnit();
        const float h2 = fixed ? scales[(size_t) w] : 4.0f * nextUnit();
        const float h3 = fixed ? scales[(size_t) (trims.size() - 1 - (size_t) w)] : 4.0f * nextUnit();
        engine.setWheelUserTrimDb (w, trim);
        engine.setWheelUserHarmonicScales (w, h2, h3);
    }
}

class CalibrationRoundTripTest : public CalibrationFilesTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (CalibrationRoundTripTest, EveryValueReadsBackExactly)
{
    setAwkwardCalibration (*engine);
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
    EXPECT_EQ (loaded.preset, -1);
    EXPECT_FALSE (loaded.factoryTolerance);
    EXPECT_TRUE (message.startsWith ("Loaded 91")) << message;
    EXPECT_FALSE (message.contains ("clamped")) << message;
}

INSTANTIATE_TEST_SUITE_P (Formats, CalibrationRoundTripTest,
                          ::testing::Values ("profile.qrvcal", "profile.json", "profile", "profile.csv", "PROFILE.TXT"));

TEST_F (CalibrationFilesTest, JsonRoundTripCarriesFactoryTolerance)
{
    engine->factoryTolerance = true;
    const auto file = dir.getChildFile ("tol.qrvcal");
    ASSERT_TRUE (qrv::saveWheelCalibrationToFile (*engine, file));
    engine->factoryTolerance = false;
    ASSERT_TRUE (load (file)) << message;
    EXPECT_TRUE (engine->factoryTolerance);
    EXPECT_EQ (message, "Loaded 91-wheel JSON calibration: tol.qrvcal");
}

TEST_F (CalibrationFilesTest, TableTargetsGetTheTextLayout)
{
    auto file = writeText ("CAL.TXT", juce::String::repeatedString ("old content that must disappear\n", 200));
    ASSERT_TRUE (qrv::saveWheelCalibrationToFile (*engine, file));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const juce::String text = bytes.toString();
    juce::StringArray lines;
    lines.addTokens (text, "\n", "");

    ASSERT_TRUE (text.endsWith ("\r\n"));
    EXPECT_EQ (text.length(), text.replace ("\r\n", "").length() + 2 * 93) << "every line, and only CR LF, ends a line";
    EXPECT_EQ (lines[0], "# QUORVANE 91 - 91-Tonewheel Calibration Profile\r");
    EXPECT_EQ (lines[1], "# Wheel(1..91),Terminal,TrimDb,H2Scale,H3Scale\r");
    EXPECT_EQ (lines[2], "1,T90,0.000,1.000,1.000\r");
    EXPECT_EQ (lines[48], "47,T" + juce::String (engine->getWheelBakeliteTerminal (46)) + ",0.000,1.000,1.000\r");
    EXPECT_EQ (lines[92], "91,T47,0.000,1.000,1.000\r");
}

TEST_F (CalibrationFilesTest, OtherTargetsGetTheJsonLayout)
{
    engine->applyLuthierVoicingPreset (1);
    for (const char* name : { "cal", "cal.qrvcal", "cal.json", "cal.cal" })
    {
        SCOPED_TRACE (name);
        const auto file = dir.getChildFile (name);
        ASSERT_TRUE (qrv::saveWheelCalibrationToFile (*engine, file));

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        ASSERT_GT (bytes.getSize(), 0u);
        EXPECT_EQ (static_cast<const char*> (bytes.getData())[0], '{') << "no byte-order mark";
        const juce::String text = bytes.toString();
        EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "line ends are CR LF";

        const auto document = juce::JSON::parse (text);
        auto* root = document.getDynamicObject();
        ASSERT_NE (root, nullptr);
        const auto& members = root->getProperties();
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
        ASSERT_EQ (wheels->size(), kNumWheels);
        const auto& first = wheels->getReference (0);
        EXPECT_EQ ((int) first["wheel"], 1);
        EXPECT_EQ (first["terminal"].toString(), "T90");
        EXPECT_EQ ((int) wheels->getReference (90)["wheel"], 91);
        EXPECT_FLOAT_EQ ((float) (double) wheels->getReference (90)["trimDb"], -5.06f);
    }
}

TEST_F (CalibrationFilesTest, ReaderDecidesByContentNotByExtension)
{
    const auto file = writeText ("looks-like-a-table.txt", "{ \"wheels\": [ { \"wheel\": 4, \"trimDb\": -2.5 } ] }");
    ASSERT_TRUE (load (file)) << message;
    EXPECT_EQ (engine->getWheelUserTrimDb (3), -2.5f);
    EXPECT_EQ (message, "Loaded 1-wheel JSON calibration: looks-like-a-table.txt");

    const auto table = writeText ("looks-like-json.qrvcal", "4,T1,1.5\n");
    ASSERT_TRUE (load (table)) << message;
    EXPECT_EQ (engine->getWheelUserTrimDb (3), 1.5f);
    EXPECT_EQ (message, "Loaded 1 wheels from looks-like-json.qrvcal");
}

TEST_F (CalibrationFilesTest, OneNumberPerLineFillsWheelsInOrder)
{
    juce::String text;
    for (int w = 0; w < kNumWheels; ++w)
        text << juce::String (-6.0 + 0.125 * w) << "\r\n";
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
    const juce::String text = "# hand-made table\n"
                              "Wheel;Terminal;Trim\n"
                              "7,1e-3,1.2\n"                      // "1e-3" holds an e, so it is a label
                              "8,\"1.5\"\n"                       // a quoted number is still a number
                              "9;T1;0,500;1,250;0,750\n"          // semicolons with decimal commas
                              "10\tC#2\t-1,5\t2\t3\n"             // tabs with decimal commas
                              "11 T5 0,25 1,5 2,5\n"              // spaces with decimal commas
                              "12,T9,\"0,75\",\"1,5\",\"2,5\"\n"  // quoted decimal commas between commas
                              "13,2.5,1.5,0.5\n"                  // no label: the value follows the wheel
                              "  14   -3  \n"
                              "16,T3,0.25,1.5,\n"                // a separator at the end leaves the columns in place
                              "17, T4, 0.5, 2\n";                // spaces after the separators
    ASSERT_TRUE (load (writeText ("shapes.csv", text))) << message;
    EXPECT_EQ (message, "Loaded 10 wheels from shapes.csv");

    struct Expected { int wheel; float trim, h2, h3; };
    const Expected expected[] = { { 7, 1.2f, 1.0f, 1.0f },    { 8, 1.5f, 1.0f, 1.0f },    { 9, 0.5f, 1.25f, 0.75f },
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
    const double mvPerLevel = w < 12 ? 12.2 : 4.74;
    return engine.getWheelBaseLevel (w) * mvPerLevel * std::pow (10.0, dB / 20.0);
}

TEST_F (CalibrationFilesTest, MeasuredMillivoltTablesBecomeTrims)
{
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
    EXPECT_NEAR (engine->getWheelUserTrimDb (2), -3.0f, 0.001f);
    EXPECT_NEAR (engine->getWheelUserTrimDb (19), 1.5f, 0.001f);
    EXPECT_EQ (engine->getWheelUserTrimDb (0), -12.0f);
    EXPECT_NEAR (engine->getWheelUserTrimDb (29), -4.0f, 0.001f);
    EXPECT_EQ (engine->getWheelUserTrimDb (39), 6.0f);
    EXPECT_EQ (message, "Loaded 6 wheels from measured.csv; 1 value out of range clamped");
}

TEST_F (CalibrationFilesTest, JsonElementsApplyOnlyWhatTheyCarry)
{
    engine->applyLuthierVoicingPreset (2);
    const auto before = Calibration::of (*engine);
    const juce::String text = R"({ "wheels": [
        { "wheel": 5 },
        { "wheel": 6, "trimDb": 9, "h2Scale": 7 },
        { "wheel": 7, "h3Scale": -1, "terminal": "T9" },
        { "wheel": 14, "mVrms": )" + juce::String (mvForTrim (*engine, 13, 1.0), 8) + R"(, "mvpp": 0.01 },
        { "wheel": 3, "mvrms": )" + juce::String (mvForTrim (*engine, 2, -2.0), 8) + R"( }
    ] })";
    ASSERT_TRUE (load (writeText ("partial.json", text))) << message;
    EXPECT_EQ (message, "Loaded 5-wheel JSON calibration: partial.json; 3 values out of range clamped");

    EXPECT_EQ (engine->getWheelUserTrimDb (4), before.trimDb[4]);
    EXPECT_EQ (engine->getWheelUserH2Scale (4), before.h2[4]);
    EXPECT_EQ (engine->getWheelUserTrimDb (5), 6.0f);
    EXPECT_EQ (engine->getWheelUserH2Scale (5), 4.0f);
    EXPECT_EQ (engine->getWheelUserH3Scale (5), before.h3[5]);
    EXPECT_EQ (engine->getWheelUserH3Scale (6), 0.0f);
    EXPECT_EQ (engine->getWheelUserH2Scale (6), before.h2[6]);
    EXPECT_EQ (engine->getWheelUserTrimDb (13), -12.0f) << "a peak-to-peak reading wins over an RMS one";
    EXPECT_NEAR (engine->getWheelUserTrimDb (2), -2.0f, 0.001f);
    EXPECT_EQ (engine->getWheelUserTrimDb (50), before.trimDb[50]) << "wheels the file does not name stay";
    EXPECT_EQ (engine->luthierVoicingPreset, -1);
    EXPECT_FALSE (engine->factoryTolerance) << "a file without the member switches tolerances off";
}

TEST_F (CalibrationFilesTest, TextInOtherEncodingsLoads)
{
    const std::vector<std::uint8_t> utf8 { 0xEF, 0xBB, 0xBF, '5', ',', 'T', '1', ',', '2', '.', '5', '\r', '\n' };
    ASSERT_TRUE (load (writeBytes ("bom8.csv", utf8))) << message;
    EXPECT_EQ (engine->getWheelUserTrimDb (4), 2.5f);

    std::vector<std::uint8_t> utf16 { 0xFF, 0xFE };
    for (char16_t unit : std::u16string (u"6,T2,-1.5\r\n# r\u00e9glage\n"))
        utf16.insert (utf16.end(), { (std::uint8_t) (unit & 0xFF), (std::uint8_t) (unit >> 8) });
    ASSERT_TRUE (load (writeBytes ("utf16.txt", utf16))) << message;
    EXPECT_EQ (engine->getWheelUserTrimDb (5), -1.5f);
}

struct BadInput
{
    const char* name;
    const char* fileName;
    std::vector<std::uint8_t> bytes;
    const char* expectedMessage;
};

std::vector<std::uint8_t> bytesOf (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    return { utf8.begin(), utf8.end() };
}

juce::String removeLastWheelFromJson (const juce::String& profile)
{
    auto document = juce::JSON::parse (profile);
    document["wheels"].getArray()->removeLast();
    return juce::JSON::toString (document);
}

juce::String addWheelToJson (const juce::String& profile, int wheelNumber)
{
    auto document = juce::JSON::parse (profile);
    auto* extra = new juce::DynamicObject();
    extra->setProperty ("wheel", wheelNumber);
    extra->setProperty ("trimDb", 1.0);
    document["wheels"].getArray()->add (juce::var (extra));
    return juce::JSON::toString (document);
}

TEST_F (CalibrationFilesTest, BadInputIsRefusedWithAMessageAndChangesNothing)
{
    const auto json = savedProfile ("good.qrvcal");
    const auto table = savedProfile ("good.csv");
    auto jsonDuplicate = juce::JSON::parse (json);
    jsonDuplicate["wheels"][1].getDynamicObject()->setProperty ("wheel", 1);

    juce::String ninetyTwoLines;
    for (int i = 0; i < kNumWheels + 1; ++i)
        ninetyTwoLines << "0.5\n";
    const std::vector<std::uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                          0, 0, 1, 0x68, 0, 0, 0, 0xAC, 8, 6, 0, 0, 0 };
    const std::vector<std::uint8_t> latin1Garbage { '1', ',', 0xE9, 0xE8, 0xFF, 0xC3, '(', '\n' };
    const std::vector<std::uint8_t> utf16WithNul { 0xFF, 0xFE, '1', 0, ',', 0, 0, 0, '2', 0 };
    // Nested past what the framework's recursive parser survives on the message thread's stack.
    constexpr int kDeep = 50000;
    const auto deepJson = "{\"wheels\":" + juce::String::repeatedString ("[", kDeep) + juce::String::repeatedString ("]", kDeep) + "}";
    const auto deepObjects = juce::String::repeatedString ("{\"a\":", kDeep) + "1" + juce::String::repeatedString ("}", kDeep);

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
        { "NaN in a table", "nan.csv", bytesOf ("1,T90,0.5\n2,T1,nan\n"), "Line 2: \"nan\" is not a finite number." },
        { "infinity in a table", "inf.csv", bytesOf ("2,T1,0.5,inf\n"), "\"inf\" is not a finite number" },
        { "minus infinity", "minf.txt", bytesOf ("-Infinity\n"), "is not a finite number" },
        { "overflowing number", "big.csv", bytesOf ("3;T2;1e999\n"), "\"1e999\" is not a finite number" },
        { "word for a value", "word.csv", bytesOf ("1,T90,loud,1,1\n"), "Line 1: \"loud\" is not a number." },
        { "stray word line", "words.txt", bytesOf ("0.5\nTrims\n"), "Line 2: \"Trims\" is not a number." },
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
    engine->luthierVoicingPreset = 2;
    const auto before = Calibration::of (*engine);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (load (writeBytes (c.fileName, c.bytes)));
        EXPECT_TRUE (message.contains (c.expectedMessage)) << message;
        EXPECT_TRUE (Calibration::of (*engine) == before);
    }

    EXPECT_FALSE (load (dir.getChildFile ("missing.qrvcal")));
    EXPECT_EQ (message, "File not found.");
    EXPECT_FALSE (load (dir));
    EXPECT_EQ (message, "File not found.");

    const auto huge = dir.getChildFile ("huge.csv");
    ASSERT_TRUE (huge.replaceWithText (juce::String::repeatedString ("1,T90,0.000,1.000,1.000\n", 50000)));
    EXPECT_FALSE (load (huge));
    EXPECT_EQ (message, "File is too large to be a calibration profile.");
    EXPECT_TRUE (Calibration::of (*engine) == before);
}

TEST_F (CalibrationFilesTest, UnwritableTargetsReportFailure)
{
    const auto plainFile = writeText ("plain-file", "not a folder");
    const auto folder = dir.getChildFile ("a-folder");
    ASSERT_TRUE (folder.createDirectory());

    for (const char* extension : { ".csv", ".qrvcal" })
    {
        SCOPED_TRACE (extension);
        const auto underFile = plainFile.getChildFile (juce::String ("cal") + extension);
        EXPECT_FALSE (qrv::saveWheelCalibrationToFile (*engine, underFile));
        EXPECT_FALSE (underFile.exists());

        const auto missingParent = dir.getChildFile ("no-such-folder").getChildFile (juce::String ("cal") + extension);
        EXPECT_FALSE (qrv::saveWheelCalibrationToFile (*engine, missingParent));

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
    const bool permissionsBind = ! readOnly.getChildFile ("probe").create().wasOk();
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
    readOnly.setReadOnly (false);
}
} // namespace
