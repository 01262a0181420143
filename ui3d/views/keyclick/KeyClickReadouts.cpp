/*
 * Builds the text that the overlays and scene labels show, apart from drawing, so that a frame
 * with unchanged values reuses its strings. Fixed labels are set once, while the changing ones are
 * guarded by copies of the last shown values. Those copies hold rounded numbers, so a change too
 * small to alter the text causes no rebuild. The percentages, the resistance labels and the key
 * texts are guarded separately, and the key texts come last because their guard returns early.
 */
#include "ui3d/views/keyclick/KeyClick3DView.h"

#include <algorithm>
#include <cmath>

#include "engine/TonewheelEngine.h"

// The view's labels and the readouts that follow the key model; a readout is rebuilt only when a
// value it shows has changed.
namespace qrv::ui3d
{
namespace
{
const char* const kBarNames[] = { "LEVEL", "COLOR", "SCRUB", "RELEASE", "VEL->SPD" };
const char* const kNotes[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
constexpr const char* kBusbarHeader = "9 PALINEY #7 BUSBARS  |  ";

// Tenths of a millisecond as "2.2", with a '.' whatever the locale.
juce::String tenthsText (int tenths)
{
    // In C++ the remainder takes the sign of the dividend, so without abs a value of -22 would
    // print as "-2.-2".
    return juce::String (tenths / 10) + "." + juce::String (std::abs (tenths % 10));
}
} // namespace

// The order of the entries is fixed by the code that indexes them: a tag's label id picks from
// partLabels, where 7 is the shifter. The last two part labels stay empty.
void KeyClick3DView::initStaticStrings()
{
    cameraPresetLabels = { "3/4 CUTAWAY", "9-BUSBAR ZOOM", "SIDE PROFILE" };
    characterPresetLabels = { "MINT '65", "'58 JAZZ", "'55 WARM", "SOUL SNAP" };
    footageLabels = { "16'", "5 1/3'", "8'", "4'", "2 2/3'", "2'", "1 3/5'", "1 1/3'", "1'" };
    partLabels = { "WATERFALL KEY + STEEL CHANNEL", "BOLTED REAR RETURN LEAF SPRINGS", "KEY GUIDE COMB + UP/DOWN FELTS",
                   "BLACK 9-SLOT BAKELITE ACTUATOR", "9 PALINEY-#7 BUSBARS (FRONT CARD)", "9 BRONZE SPRINGS IN G10 WAFERS",
                   "CURVED RESISTANCE HAIR-WIRES", "ECCENTRIC BRASS BUSBAR SHIFTER", {}, {} };
    testButtonLabel = "TEST SOLO CLICK";
    runOffLabel = "RUN OFF - SILENT BUS";
    soloClickLabel = "SOLO CLICK - 9 BUS";
    ftgLabel = "FTG";
    pdBusLabel = "PD BUS";
    actuatorLabel = "ACTUATOR";
    // The escaped bytes are a middle dot in UTF-8, so the text has to go through fromUTF8 rather
    // than the plain constructor.
    waferLabel = juce::String::fromUTF8 ("G10 \xc2\xb7 ORLEM");
}

void KeyClick3DView::updateDynamicStrings (bool force)
{
    for (int k = 0; k < 5; ++k)
    {
        // 0.504 and 0.496 both round to 50, so moving between them leaves the label alone.
        const auto n = (int) std::lround (barValue (k) * 100.0f);
        if (force || n != shownBarPercent[(size_t) k])
        {
            shownBarPercent[(size_t) k] = n;
            barLabels[(size_t) k] = juce::String (kBarNames[k]) + "  " + juce::String (n) + "%";
        }
    }

    const auto running = isRunning();
    const auto skewTenths = (int) std::lround (contactSkewMs * 10.0f);
    // A single held key is shown itself; with none or several held, the model's last key is used.
    // The clamp keeps the index valid for the resistance lookup and the note name.
    const auto displayKey = std::clamp (heldKeyCount == 1 ? highestHeldKey : state.lastKeyIndex, 0, kNumManualKeys - 1);

    // Resistances depend on the key alone, so changes of skew or hold state don't rebuild these
    // nine labels.
    if (force || displayKey != shownOhmKey)
    {
        shownOhmKey = displayKey;
        static const auto ohm = juce::String::fromUTF8 ("\xce\xa9");
        for (int j = 0; j < kNumContacts; ++j)
            busbarOhmLabels[(size_t) j] = juce::String ((unsigned) TonewheelEngine::getUpperManualTaperingOhms (displayKey, j)) + ohm;
    }

    // Every value used by the texts below must be compared here and stored after it; one left out
    // would let a text go stale.
    if (! force && skewTenths == shownSkewTenths && displayKey == shownDisplayKey && heldKeyCount == shownHeldKeyCount
        && (int) running == shownRunning && (int) auditionHeld == shownAuditionHeld)
        return;
    shownSkewTenths = skewTenths;
    shownDisplayKey = displayKey;
    shownHeldKeyCount = heldKeyCount;
    shownRunning = (int) running;
    shownAuditionHeld = (int) auditionHeld;

    const auto readoutTail = running ? "  SKEW " + tenthsText (skewTenths) + " ms" : juce::String ("  0V EMF");
    if (heldKeyCount >= 2)
    {
        keyReadoutText = juce::String (heldKeyCount) + " KEYS" + readoutTail;
        holdStatusText = auditionHeld ? soloClickLabel : "HOLDING " + juce::String (heldKeyCount) + " KEYS - 9 BUS";
    }
    else
    {
        // Note 60 gives 60 % 12 = 0 and 60 / 12 - 1 = 4, so it reads "C4".
        const auto note = displayKey + kFirstNote;
        keyReadoutText = juce::String (kNotes[note % 12]) + juce::String (note / 12 - 1) + readoutTail;
        // This text is also built when no key is held; drawTopBar picks it only while the button
        // is busy.
        holdStatusText = auditionHeld ? soloClickLabel : juce::String ("HOLDING KEY - 9 BUS");
    }

    // A stopped organ takes precedence over audition, and audition over the key count.
    busbarHeaderText = juce::String (kBusbarHeader)
                       + (! running ? juce::String ("0V OFF") : auditionHeld ? juce::String ("SOLO") : "KEYS: " + juce::String (heldKeyCount));
}
} // namespace qrv::ui3d
