#include "processor/CalibrationFiles.h"

#include "engine/OrganConstants.h"
#include "engine/TonewheelEngine.h"
#include "engine/VoicingPresets.h"
#include "processor/ExactDecimalText.h"
#include "processor/JsonReader.h"
#include "processor/PlainDecimal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace qrv
{
namespace
{
const char* const kTableTitleLine = "# QUORVANE 91 - 91-Tonewheel Calibration Profile";
const char* const kTableColumnsLine = "# Wheel(1..91),Terminal,TrimDb,H2Scale,H3Scale";
const char* const kTableExtensions = "txt;csv";
const char* const kJsonFormatName = "QUORVANE_91_Calibration";
constexpr int kJsonFormatVersion = 1;
const char* const kInvalidJson = "Invalid JSON calibration structure.";
const char* const kNoTableRows = "No valid tonewheel rows found in file.";
constexpr juce::juce_wchar kByteOrderMark = 0xfeff;

// A profile nests three deep (the document, its wheel list, a wheel); a document nested deeper is not one.
constexpr int kMaxJsonNesting = 8;

// A profile is a few kilobytes; a much larger file is not one, and reading it whole would stall the message thread.
constexpr juce::int64 kMaxFileBytes = 1 << 20;

// Table values keep the three decimals a luthier reads, and more only where the float needs them to read back.
constexpr int kMinTableDecimals = 3;
// Fixed-point decimals that pin down even the smallest subnormal float.
constexpr int kMaxFixedDecimals = 60;

constexpr double kHarmonicScaleMin = 0.0;   // a negative scale would invert the harmonic

// Measured generator output (mV RMS at the terminals) converted into a trim against the wheel's own level.
constexpr double kSilentWheelMv = 0.05;            // at or below this the meter reads noise, not the wheel
constexpr double kPeakToPeakToRms = 0.35355338;    // 1 / (2 sqrt 2), peak-to-peak to RMS of a sine
constexpr int kNumBassWheels = 12;                 // the two-tooth wheels, unfiltered and hotter
constexpr double kBassWheelMvPerLevel = 12.2;      // mV RMS a bass wheel of level 1 delivers
constexpr double kWheelMvPerLevel = 4.74;          // mV RMS any other wheel of level 1 delivers
constexpr double kMinBaseLevel = 0.0001;           // keeps the ratio finite for a silent wheel

// Token 1 of a row is a terminal or note label ("T90", "C#3") when it holds one of these (see isLabel).
const char* const kLabelCharacters = "TABCDEFGtabcdefg#";

// What one wheel of a file asks for; values are already clamped to the engine's ranges.
struct WheelEdit
{
    bool named = false;
    std::optional<float> trimDb;
    std::optional<float> h2Scale;
    std::optional<float> h3Scale;
};

// Everything a file asks for, gathered before the engine is touched so that a fault found late
// cannot leave the organ half loaded.
struct CalibrationPlan
{
    std::array<WheelEdit, kNumWheels> wheels {};
    int wheelCount = 0;
    int clampedValues = 0;
    bool factoryTolerance = false;

    float clampCounted (double value, double low, double high)
    {
        if (value < low || value > high)
            ++clampedValues;
        return (float) std::clamp (value, low, high);
    }

    float trim (double dB) { return clampCounted (dB, kWheelTrimMinDb, kWheelTrimMaxDb); }
    float scale (double factor) { return clampCounted (factor, kHarmonicScaleMin, kWheelHarmonicScaleMax); }
};

bool isTextControl (juce::juce_wchar c) noexcept
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f;
}

// Whether `bytes` are UTF-8 in its one strict form: no overlong encodings (C0 80 would decode to a NUL that
// ends the text), no surrogates, nothing past U+10FFFF, no stray or missing continuation bytes. Where they are
// not, `fault` is the offset of the first byte that breaks the form.
bool isStrictUtf8 (const juce::uint8* bytes, size_t size, size_t& fault) noexcept
{
    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];
        fault = i;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // Lead byte ranges and the range of the byte after it, from the well-formed UTF-8 table.
        size_t extra = 0;
        juce::uint8 low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (size - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + k];
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xbf))
                return false;
        }
        i += extra + 1;
    }
    return true;
}

// The line (from 1) that holds code unit `at` of `units`, counting line ends as the table reader does.
template <typename UnitAt>
int lineOfUnit (size_t at, UnitAt unitAt)
{
    int line = 1;
    for (size_t i = 0; i < at; ++i)
        if (unitAt (i) == '\n' || (unitAt (i) == '\r' && unitAt (i + 1) != '\n'))
            ++line;
    return line;
}

// The file's bytes as text (UTF-16 when they start with its byte-order mark, UTF-8 otherwise), or the line
// that shows they are not text: a NUL or another control character, a lone UTF-16 surrogate, or bytes that
// are not strict UTF-8. A binary file is refused instead of being read as a table of garbage.
struct DecodedText
{
    juce::String text;
    int faultLine = 0;   // 0 when the bytes are text
};

DecodedText decodeText (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                       || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
    {
        const bool bigEndian = juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes);
        const size_t units = size / 2 - 1;
        const auto unitAt = [bytes, bigEndian, units] (size_t u)
        {
            const size_t i = 2 + 2 * u;
            return u >= units ? (juce::juce_wchar) 0
                              : bigEndian ? (juce::juce_wchar) ((bytes[i] << 8) | bytes[i + 1])
                                          : (juce::juce_wchar) ((bytes[i + 1] << 8) | bytes[i]);
        };
        if (size % 2 != 0)
            return { {}, lineOfUnit (units, unitAt) };

        for (size_t u = 0; u < units; ++u)
        {
            const auto unit = unitAt (u);
            const bool high = unit >= 0xd800 && unit <= 0xdbff;
            const bool low = unit >= 0xdc00 && unit <= 0xdfff;
            const bool paired = high && unitAt (u + 1) >= 0xdc00 && unitAt (u + 1) <= 0xdfff;
            if (isTextControl (unit) || low || (high && ! paired))
                return { {}, lineOfUnit (u, unitAt) };
            u += paired ? 1 : 0;
        }
        return { juce::String::createStringFromData (bytes, (int) size) };
    }

    const size_t start = (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes)) ? 3 : 0;
    const auto* utf8 = bytes + start;
    const size_t length = size - start;
    const auto unitAt = [utf8, length] (size_t i) { return i < length ? (juce::juce_wchar) utf8[i] : 0; };
    size_t fault = 0;
    for (size_t i = 0; i < length; ++i)
        if (isTextControl (utf8[i]))
            return { {}, lineOfUnit (i, unitAt) };
    if (! isStrictUtf8 (utf8, length, fault))
        return { {}, lineOfUnit (fault, unitAt) };
    return { juce::String::fromUTF8 (reinterpret_cast<const char*> (utf8), (int) length) };
}

// Whether a row's first cell begins as a wheel number does (a digit, after a sign); a row whose first cell
// does not is a label row ("Terminal,Trim") and carries no wheel.
bool beginsWithNumber (const juce::String& cell)
{
    auto p = cell.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;
    return p.isDigit();
}

bool namesNonFiniteValue (const juce::String& cell)
{
    const auto word = cell.trimCharactersAtStart ("+-").toLowerCase();
    return word == "inf" || word == "infinity" || word == "nan";
}

juce::String buildTable (const TonewheelEngine& engine)
{
    juce::String text;
    text << kTableTitleLine << "\n" << kTableColumnsLine << "\n";
    for (int w = 0; w < kNumWheels; ++w)
        text << (w + 1) << ",T" << engine.getWheelBakeliteTerminal (w)
             << "," << exactDecimalText (engine.getWheelUserTrimDb (w), kMinTableDecimals)
             << "," << exactDecimalText (engine.getWheelUserH2Scale (w), kMinTableDecimals)
             << "," << exactDecimalText (engine.getWheelUserH3Scale (w), kMinTableDecimals) << "\n";
    return text;
}

juce::String buildJson (const TonewheelEngine& engine)
{
    juce::Array<juce::var> wheels;
    for (int w = 0; w < kNumWheels; ++w)
    {
        auto* wheel = new juce::DynamicObject();
        wheel->setProperty ("wheel", w + 1);
        wheel->setProperty ("terminal", "T" + juce::String (engine.getWheelBakeliteTerminal (w)));
        wheel->setProperty ("trimDb", (double) engine.getWheelUserTrimDb (w));
        wheel->setProperty ("h2Scale", (double) engine.getWheelUserH2Scale (w));
        wheel->setProperty ("h3Scale", (double) engine.getWheelUserH3Scale (w));
        wheels.add (juce::var (wheel));
    }

    auto* root = new juce::DynamicObject();
    const juce::var document (root);
    root->setProperty ("format", kJsonFormatName);
    root->setProperty ("version", kJsonFormatVersion);
    root->setProperty ("voicingPreset", engine.luthierVoicingPreset.load());
    root->setProperty ("factoryTolerance", engine.factoryTolerance.load());
    root->setProperty ("wheels", wheels);
    return juce::JSON::toString (document, false, kMaxFixedDecimals);
}

// Writes through a temporary file and checks every step: a failed write must never report success nor
// leave a half-written profile in place of the old one.
bool writeText (const juce::File& file, const juce::String& text)
{
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return false;

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.writeText (text, false, false, "\r\n"))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

float trimFromMeasuredMv (const TonewheelEngine& engine, int wheel, double mvRms, CalibrationPlan& plan)
{
    if (mvRms <= kSilentWheelMv)
        return (float) kWheelTrimMinDb;
    const double mvPerLevel = wheel < kNumBassWheels ? kBassWheelMvPerLevel : kWheelMvPerLevel;
    const double level = std::max ((double) engine.getWheelBaseLevel (wheel), kMinBaseLevel);
    return plan.trim (20.0 * std::log10 (mvRms / (level * mvPerLevel)));
}

juce::Result incompleteProfile (int wheelCount)
{
    return juce::Result::fail ("Calibration profile is incomplete: it holds " + juce::String (wheelCount)
                               + " of the " + juce::String (kNumWheels) + " wheels.");
}

bool isJsonNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }

// One numeric member of a JSON wheel element; absent leaves `out` empty.
juce::Result readJsonNumber (const juce::DynamicObject& element, const juce::Identifier& key, int wheelNumber,
                             std::optional<double>& out)
{
    if (! element.hasProperty (key))
        return juce::Result::ok();

    const auto& v = element.getProperty (key);
    const auto where = "Wheel " + juce::String (wheelNumber) + ": \"" + key.toString() + "\" ";
    if (! isJsonNumber (v))
        return juce::Result::fail (where + "is not a number.");
    const auto value = (double) v;
    if (! std::isfinite (value))
        return juce::Result::fail (where + "is not a finite number.");
    out = value;
    return juce::Result::ok();
}

juce::Result readJsonWheel (const TonewheelEngine& engine, const juce::var& entry, int position, CalibrationPlan& plan)
{
    const auto structureFault = [position] (const juce::String& what)
    {
        return juce::Result::fail ("Invalid JSON calibration structure: entry " + juce::String (position)
                                   + " of \"wheels\" " + what);
    };

    const auto* element = entry.getDynamicObject();
    if (element == nullptr)
        return structureFault ("is not an object.");

    const auto& wheelVar = element->getProperty ("wheel");
    if (! isJsonNumber (wheelVar) || (double) wheelVar != std::floor ((double) wheelVar))
        return structureFault ("has no whole \"wheel\" number.");
    const auto wheelNumber = (double) wheelVar;
    if (wheelNumber < 1 || wheelNumber > kNumWheels)
        return structureFault ("names wheel " + wheelVar.toString() + "; wheels are numbered 1 to "
                               + juce::String (kNumWheels) + ".");

    const int w = (int) wheelNumber - 1;
    auto& edit = plan.wheels[(size_t) w];
    if (edit.named)
        return structureFault ("names wheel " + juce::String (w + 1) + " a second time.");

    std::optional<double> trimDb, mvRms, mvrms, mvPp, mvpp, h2, h3;
    const std::array<std::pair<const char*, std::optional<double>*>, 7> members { {
        { "trimDb", &trimDb }, { "mVrms", &mvRms }, { "mvrms", &mvrms }, { "mVpp", &mvPp }, { "mvpp", &mvpp },
        { "h2Scale", &h2 }, { "h3Scale", &h3 } } };
    for (const auto& [key, target] : members)
    {
        const auto read = readJsonNumber (*element, key, w + 1, *target);
        if (read.failed())
            return read;
    }

    if (trimDb)
        edit.trimDb = plan.trim (*trimDb);
    else if (mvPp || mvpp)
        edit.trimDb = trimFromMeasuredMv (engine, w, (mvPp ? *mvPp : *mvpp) * kPeakToPeakToRms, plan);
    else if (mvRms || mvrms)
        edit.trimDb = trimFromMeasuredMv (engine, w, mvRms ? *mvRms : *mvrms, plan);

    if (h2)
        edit.h2Scale = plan.scale (*h2);
    if (h3)
        edit.h3Scale = plan.scale (*h3);

    edit.named = true;
    ++plan.wheelCount;
    return juce::Result::ok();
}

juce::Result readJson (const TonewheelEngine& engine, const juce::String& text, CalibrationPlan& plan)
{
    juce::var document;
    juce::String fault;
    switch (JsonReader::parse (text, kMaxJsonNesting, document, fault))
    {
        case JsonReader::Outcome::read:
            break;
        case JsonReader::Outcome::notJson:
            return juce::Result::fail ("Calibration file is not valid JSON (" + fault + ").");
        case JsonReader::Outcome::beyondLimits:
            return juce::Result::fail ("Calibration file cannot be read: " + fault);
    }

    const auto* root = document.getDynamicObject();
    if (root == nullptr)
        return juce::Result::fail (kInvalidJson);
    const auto* wheels = root->getProperty ("wheels").getArray();
    if (wheels == nullptr || wheels->isEmpty())
        return juce::Result::fail (kInvalidJson);

    for (int i = 0; i < wheels->size(); ++i)
    {
        const auto read = readJsonWheel (engine, wheels->getReference (i), i + 1, plan);
        if (read.failed())
            return read;
    }

    if (root->hasProperty ("factoryTolerance"))
    {
        const auto& tolerance = root->getProperty ("factoryTolerance");
        if (! tolerance.isBool())
            return juce::Result::fail ("Invalid JSON calibration structure: \"factoryTolerance\" is not true or false.");
        plan.factoryTolerance = (bool) tolerance;
    }

    // A profile in this organ's own format always carries every wheel; fewer means it was cut short.
    if (root->getProperty ("format").toString() == kJsonFormatName && plan.wheelCount != kNumWheels)
        return incompleteProfile (plan.wheelCount);
    return juce::Result::ok();
}

// Commas are decimal commas in a row whose fields are separated by semicolons, tabs or spaces and whose every
// comma stands between two digits ("3;T1;0,500;1,250"), as spreadsheets write them in much of Europe.
bool commasAreDecimal (const juce::String& line)
{
    if (! line.containsChar (',') || ! line.containsAnyOf (";\t "))
        return false;
    const int length = line.length();
    for (int i = 0; i < length; ++i)
        if (line[i] == ',' && ! (i > 0 && i + 1 < length && juce::CharacterFunctions::isDigit (line[i - 1])
                                   && juce::CharacterFunctions::isDigit (line[i + 1])))
            return false;
    return true;
}

// A table cell as a number can be read from it: quotes removed, and a lone comma between digits (a decimal
// comma, either in a quoted cell or in a row whose fields are not comma-separated) turned into a point.
juce::String cellText (juce::String token)
{
    if (token.length() >= 2 && token.startsWithChar ('"') && token.endsWithChar ('"'))
        token = token.substring (1, token.length() - 1).trim();

    const int comma = token.indexOfChar (',');
    if (comma > 0 && comma + 1 < token.length() && token.indexOfChar (comma + 1, ',') < 0 && ! token.containsChar ('.')
        && juce::CharacterFunctions::isDigit (token[comma - 1]) && juce::CharacterFunctions::isDigit (token[comma + 1]))
        token = token.replaceSection (comma, 1, ".");
    return token;
}

// A cell as a message shows it: a file's line can be a megabyte long.
juce::String shownCell (const juce::String& cell)
{
    constexpr int kShownCellLength = 40;
    return cell.length() > kShownCellLength ? cell.substring (0, kShownCellLength) + "..." : cell;
}

// Where a fault of a table stands, for its message: the line and the cell, and what the cell holds.
juce::String cellPlace (int lineNumber, int cellIndex, const juce::String& cell)
{
    return "Line " + juce::String (lineNumber) + ": cell " + juce::String (cellIndex + 1) + " (\"" + shownCell (cell) + "\") ";
}

// A value cell holds one plain decimal number and nothing else: a unit, a second point or a hex prefix would
// otherwise be read as some other number without a word.
juce::Result readCell (const juce::String& cell, int lineNumber, int cellIndex, double& value)
{
    const auto number = readPlainDecimal (cellText (cell).toStdString());
    if (! number)
        return juce::Result::fail (cellPlace (lineNumber, cellIndex, cell)
                                   + (namesNonFiniteValue (cellText (cell)) ? "is not a finite number." : "is not a number."));
    if (! std::isfinite (*number))
        return juce::Result::fail (cellPlace (lineNumber, cellIndex, cell) + "is not a finite number.");
    value = *number;
    return juce::Result::ok();
}

// A terminal or note label begins as a word does and holds a label character. A cell that begins as a number
// ("1e-3", "-1E+0", "1.5dB", "0xAB") or names a non-finite one ("inf") is a value: skipping it as a label would
// shift the row's values into the wrong columns.
bool isLabel (const juce::String& token)
{
    const auto cell = cellText (token);
    const auto first = cell[0];
    const bool beginsAsWord = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '#';
    return beginsAsWord && cell.containsAnyOf (kLabelCharacters) && ! namesNonFiniteValue (cell);
}

// Whether the line holds the word on its own ("dB", not the letters inside "feedback").
bool namesWord (const juce::String& line, const juce::String& word)
{
    const auto isLetter = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isLetter (c); };
    for (int at = line.indexOfIgnoreCase (word); at >= 0; at = line.indexOfIgnoreCase (at + 1, word))
        if ((at == 0 || ! isLetter (line[at - 1])) && ! isLetter (line[at + word.length()]))
            return true;
    return false;
}

// A line that names millivolts switches the rows after it to measured levels: a header row, or a comment such
// as "# readings in mVpp". A comment that also names dB speaks of the trims ("trims in dB, not mV") and does
// not switch, and a wheel's row never does: its cells are read as values.
bool isModeLine (const juce::String& line)
{
    const bool namesMillivolts = line.containsIgnoreCase ("mV") || line.containsIgnoreCase ("millivolt");
    if (line.startsWithChar ('#'))
        return namesMillivolts && ! namesWord (line, "dB");
    return namesMillivolts && ! beginsWithNumber (line);
}

// The cells of every row of the organ's own table, named by its header line ("Wheel(1..91),Terminal,...").
juce::String ownColumnNames() { return juce::String (kTableColumnsLine).fromFirstOccurrenceOf ("# ", false, false); }
int ownColumnCount() { return juce::StringArray::fromTokens (ownColumnNames(), ",", "").size(); }

bool isPeakToPeakModeLine (const juce::String& line)
{
    for (auto* marker : { "mVpp", "vpp", "p-p", "peak-to-peak", "pico a pico" })
        if (line.containsIgnoreCase (marker))
            return true;
    return false;
}

juce::Result readTable (const TonewheelEngine& engine, const juce::String& text, CalibrationPlan& plan)
{
    juce::StringArray lines;
    lines.addLines (text);

    bool measured = false;
    bool peakToPeak = false;
    bool ownProfile = false;
    bool ownColumns = false;   // the rows follow the organ's own header, so each has all its cells
    bool firstLine = true;

    for (int i = 0; i < lines.size(); ++i)
    {
        // Two exported tables joined into one file keep the second's byte-order mark at the start of its line.
        auto line = lines[i].trim();
        if (line[0] == kByteOrderMark)
            line = line.substring (1).trimStart();
        const int lineNumber = i + 1;
        if (line.isEmpty())
            continue;
        if (std::exchange (firstLine, false))
            ownProfile = line == kTableTitleLine;
        ownColumns = ownColumns || ownProfile || line == kTableColumnsLine;

        if (isModeLine (line))
        {
            measured = true;
            peakToPeak = peakToPeak || isPeakToPeakModeLine (line);
            continue;
        }
        if (line.startsWithChar ('#') || line.startsWithIgnoreCase ("Wheel") || line.startsWithIgnoreCase ("Index"))
            continue;

        const bool decimalCommas = commasAreDecimal (line);
        const juce::String separators (decimalCommas ? ";\t" : ",;\t");
        juce::StringArray tokens;
        if (line.containsAnyOf (separators))
        {
            tokens.addTokens (line, separators, "\"");
            tokens.trim();
            if (std::all_of (tokens.begin(), tokens.end(), [] (const juce::String& t) { return cellText (t).isEmpty(); }))
                continue;   // a blank spreadsheet row: separators only, or quoted empty cells

            // An empty cell in a wheel's row would shift the cells after it into other columns, or leave
            // the row fewer values than it seems to give. A label row carries no values. A wheel's cell
            // quoted empty ("") is as empty as a bare one, not a label.
            const bool wheelCellEmpty = cellText (tokens[0]).isEmpty();
            const int empty = wheelCellEmpty ? 0 : tokens.indexOf (juce::String());
            if (empty >= 0 && (wheelCellEmpty || beginsWithNumber (cellText (tokens[0]))))
                return juce::Result::fail ("Line " + juce::String (lineNumber) + ": cell " + juce::String (empty + 1)
                                           + " is empty.");
        }
        else
        {
            tokens.addTokens (line, " ", "\"");
            tokens.removeEmptyStrings (false);
        }
        if (tokens.isEmpty())
            continue;

        // The wheel's cell is read as a value cell is, so a number a spreadsheet quotes ("6") still names its wheel.
        if (tokens.size() > 1 && ! beginsWithNumber (cellText (tokens[0])))
            continue;   // a label row, not a wheel

        // A row of the organ's own table that lacks cells was cut short (the file's end lost), not written so.
        if (ownColumns && tokens.size() < ownColumnCount())
            return juce::Result::fail ("Line " + juce::String (lineNumber) + ": cell " + juce::String (tokens.size() + 1)
                                       + " is missing; this table's rows have " + juce::String (ownColumnCount())
                                       + " cells (" + ownColumnNames() + ").");

        int w = plan.wheelCount;
        int valueIndex = 0;
        if (tokens.size() == 1)
        {
            if (w >= kNumWheels)
                return juce::Result::fail ("Line " + juce::String (lineNumber) + ": more than "
                                           + juce::String (kNumWheels) + " wheels in sequence.");
        }
        else
        {
            const auto wheelNumber = readPlainDecimal (cellText (tokens[0]).toStdString());
            if (! wheelNumber || *wheelNumber != std::floor (*wheelNumber))
                return juce::Result::fail (cellPlace (lineNumber, 0, tokens[0]) + "is not a whole wheel number.");
            if (*wheelNumber < 1 || *wheelNumber > kNumWheels)
                return juce::Result::fail ("Line " + juce::String (lineNumber) + ": wheel " + shownCell (tokens[0])
                                           + " does not exist; wheels are numbered 1 to " + juce::String (kNumWheels) + ".");
            w = (int) *wheelNumber - 1;
            valueIndex = (tokens.size() >= 3 && isLabel (tokens[1])) ? 2 : 1;

            // More cells than a row holds: most often a comma-separated row whose numbers carry decimal commas.
            if (tokens.size() > valueIndex + 3)
            {
                auto fault = "Line " + juce::String (lineNumber) + " has " + juce::String (tokens.size())
                             + " fields, more than a calibration row holds.";
                if (! decimalCommas && line.containsChar (','))
                    fault << " Numbers with decimal commas need semicolons or tabs between the fields.";
                return juce::Result::fail (fault);
            }
        }

        auto& edit = plan.wheels[(size_t) w];
        if (edit.named)
            return juce::Result::fail ("Line " + juce::String (lineNumber) + ": wheel " + juce::String (w + 1)
                                       + " appears a second time.");

        std::array<double, 3> values {};
        const int numValues = std::min (3, tokens.size() - valueIndex);
        for (int v = 0; v < numValues; ++v)
        {
            const auto read = readCell (tokens[valueIndex + v], lineNumber, valueIndex + v, values[(size_t) v]);
            if (read.failed())
                return read;
        }

        edit.trimDb = measured ? trimFromMeasuredMv (engine, w, peakToPeak ? values[0] * kPeakToPeakToRms : values[0], plan)
                               : plan.trim (values[0]);
        if (numValues > 1)
            edit.h2Scale = plan.scale (values[1]);
        if (numValues > 2)
            edit.h3Scale = plan.scale (values[2]);
        edit.named = true;
        ++plan.wheelCount;
    }

    if (plan.wheelCount == 0)
        return juce::Result::fail (kNoTableRows);
    // The table this organ writes always carries every wheel; fewer means it was cut short.
    if (ownProfile && plan.wheelCount != kNumWheels)
        return incompleteProfile (plan.wheelCount);
    return juce::Result::ok();
}

juce::Result readFile (const TonewheelEngine& engine, const juce::File& file, CalibrationPlan& plan, bool& isJson)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("File not found.");
    if (file.getSize() > kMaxFileBytes)
        return juce::Result::fail ("File is too large to be a calibration profile.");

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return juce::Result::fail ("Calibration file could not be read.");
    const auto decoded = decodeText (data);
    if (decoded.faultLine > 0)
        return juce::Result::fail ("Calibration file is not text (it holds binary data at line "
                                   + juce::String (decoded.faultLine) + ").");

    const auto trimmed = decoded.text.trim();
    if (trimmed.isEmpty())
        return juce::Result::fail ("Calibration file is empty.");

    isJson = trimmed.startsWithChar ('{');
    return isJson ? readJson (engine, trimmed, plan) : readTable (engine, trimmed, plan);
}

void applyPlan (TonewheelEngine& engine, const CalibrationPlan& plan)
{
    // The generator takes the loaded voicing whole, never a block of it half loaded.
    const TonewheelEngine::VoicingEditBatch batch (engine);
    for (int w = 0; w < kNumWheels; ++w)
    {
        const auto& edit = plan.wheels[(size_t) w];
        if (edit.trimDb)
            engine.setWheelUserTrimDb (w, *edit.trimDb);
        if (edit.h2Scale && edit.h3Scale)
            engine.setWheelUserHarmonicScales (w, *edit.h2Scale, *edit.h3Scale);
        else if (edit.h2Scale)
            engine.setWheelUserH2Scale (w, *edit.h2Scale);
        else if (edit.h3Scale)
            engine.setWheelUserH3Scale (w, *edit.h3Scale);
    }
    engine.luthierVoicingPreset = kCustomVoicingPreset;
    engine.factoryTolerance = plan.factoryTolerance;
}
} // namespace

bool saveWheelCalibrationToFile (const TonewheelEngine& engine, const juce::File& file)
{
    return writeText (file, file.hasFileExtension (kTableExtensions) ? buildTable (engine) : buildJson (engine));
}

bool loadWheelCalibrationFromFile (TonewheelEngine& engine, const juce::File& file, juce::String& message)
{
    CalibrationPlan plan;
    bool isJson = false;
    const auto result = readFile (engine, file, plan, isJson);
    if (result.failed())
    {
        message = result.getErrorMessage();
        return false;
    }

    applyPlan (engine, plan);
    message = isJson ? "Loaded " + juce::String (plan.wheelCount) + "-wheel JSON calibration: " + file.getFileName()
                     : "Loaded " + juce::String (plan.wheelCount) + " wheels from " + file.getFileName();
    if (plan.clampedValues > 0)
        message << "; " << plan.clampedValues << (plan.clampedValues == 1 ? " value" : " values")
                << " out of range clamped";
    return true;
}
} // namespace qrv
