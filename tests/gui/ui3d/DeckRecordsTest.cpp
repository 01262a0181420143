/*
 * Fills an organ with distinctive values, shows each of the deck's tabs and compares that tab's
 * state record with the sources it is read from. BusyOrgan writes the processor, engine and deck
 * after the fixture has built the deck, so a tick has to follow before a record can show the
 * values; show() selects the tab and runs that tick. The tests then read the record by reference
 * and expect either the literal that was written or what the matching getter returns. They render
 * no audio themselves, so nothing they do between writing and reading moves the values on.
 */
#include "DeckFixture.h"

#include <gtest/gtest.h>

namespace
{
using qrv::ui3d::ViewTab;
using qrvtest::DeckFixture;

// An organ whose every value the records read differs from its default, so a field filled from the
// wrong source shows.
struct BusyOrgan : DeckFixture
{
    // Some values go straight into a public field, others through a setter. Where a setter was
    // used, a test often compares with the getter instead of the literal, so an adjustment made by
    // the setter does not fail the copy being checked.
    BusyOrgan()
    {
        auto& p = *processor;
        p.motor.motorSpeed = 0.73f;
        p.motor.motorStartContact = 0.4f;
        p.motor.motorLocked = true;
        p.motor.motorStartHeld = true;
        p.motor.motorRunEnabled = true;
        // Together with motorRunEnabled this makes motorPowered true in the key contact record:
        // 0.6 lies above the 0.05 limit which that test tries at its end.
        p.motor.motorRunLevel = 0.6f;
        p.telemetryActiveKeys = 7;
        p.outputLevel = 0.2f;
        p.swellPosition = 0.37f;
        p.percussionBusLevel = 0.21f;
        p.keyClickFlashLevel = 0.66f;
        p.chorusMixDepth = 0.35f;
        p.preampTubeAgeMode = 2;
        p.kestroDirectDiBlend = 0.45f;
        p.setCapacitorEra (1);
        // Upper off and lower on, so vibratoOn in the console and scanner records can only come
        // out true if the lower manual's switch is counted.
        p.setVibratoEnabled (false);
        p.setVibratoLowerEnabled (true);
        p.setVibratoModeIndex (4);
        p.vibrato.scannerPhase = 0.42f;
        p.setPreampDrive (0.3f);
        p.setPreampWarmth (0.61f);
        p.setPreampTone (0.18f);
        p.setPedalDryMod (true);
        // Differs from the 0.37 in swellPosition because the preamp record carries both. Its
        // swellPosition must give 0.37 and its masterGain 0.64, so reading one source for the two
        // would fail on one of them.
        p.setSwellPedalLevel (0.64f);
        p.setPercussionEnabled (true);
        p.setPercussionSoft (false);
        p.setPercussionFast (false);
        p.setPercussionThirdHarmonic (false);
        p.setPercNoDropMod (true);
        p.setPercKeep9thMod (true);
        p.setPercNormalVolume (1.25f);
        p.setPercCutoff (0.8f);
        p.setReverbEnabled (true);
        p.setReverbMix (0.27f);
        p.setReverbDecay (0.71f);
        p.setReverbStationaryAux (true);
        p.setRotaryEnabled (true);
        p.setRotarySpeedIndex (2);
        p.setRotaryDiffuser (false);
        p.setRotaryPulley (2);
        p.setRotaryModelRc2 (true);
        p.setRotaryRoomType (3);
        p.setRotaryPlacement (1);
        p.setRotaryRoomAmount (0.52f);
        p.setRotaryDrive (0.64f);
        p.setRotarySpread (0.31f);
        // Set on the cabinet itself, while the Rc2 flag above goes through the processor. The
        // rotary record holds the two separately and is expected to show both as true at once.
        p.cabinet.modelRc3 = true;
        p.cabinet.setMicDistance (0.6f);
        p.cabinet.micModel = 2;
        p.cabinet.hornSpeedHz = 6.1f;
        p.cabinet.drumSpeedHz = 5.2f;
        p.setKeyClickLevel (0.44f);
        p.setClickScrub (0.55f);
        p.setClickColor (0.12f);
        p.setClickRelease (0.83f);
        p.setVelToClick (0.29f);
        p.setLeakageLevel (0.12f);
        p.setMasterTuneHz (443.0f);
        auto& e = p.engine;
        // Only wheel 10 is changed, and with three different numbers, so a record that mixed up
        // the trim and the two scales, or shifted the wheel index, would not match there.
        e.setWheelUserTrimDb (10, -3.0f);
        e.setWheelUserHarmonicScales (10, 2.0f, 3.0f);
        e.luthierVoicingPreset = 3;
        e.lastKeyIndex = 33;
        e.lastKeyVelocity = 0.7f;
        e.anyKeyActive = true;
        // Each source has bits of its own: 0 and 63 for the upper manual, 4 for the lower, 2 for
        // the audition. activeKeyMask is the union of the three, 0x1 + 0x4 + 0x10 = 0x15 plus the
        // top bit. Bit 63 also shows up any step that narrows the mask to fewer than 64 bits.
        e.upperKeyMask = 0x8000000000000001ull;
        e.lowerKeyMask = 0x10ull;
        e.auditionKeyMask = 0x4ull;
        e.activeKeyMask = 0x8000000000000015ull;
        e.keyClickPeakLevel = 0.3f;
        deck->statusMessage = "Saved: a.qrvcal";
        // Written on the deck without a click on a wheel. The generator test expects it in the
        // record and also as the tonewheel view's own selection.
        deck->selectedWheel = 12;
    }

    // The explicit tick matters most for the console: it is the tab a new deck starts on, and
    // choosing the active tab again runs no tick, so without tickAfter its record would still hold
    // what the constructor's tick read.
    void show (ViewTab tab)
    {
        deck->setViewTab (tab);
        tickAfter (16.0);
    }
};

TEST (DeckRecords, ConsoleRecordFieldByField)
{
    BusyOrgan f;
    f.show (ViewTab::Console);
    const auto& s = f.deck->consoleState;
    auto& p = *f.processor;
    EXPECT_TRUE (s.motorRunning);
    // Exact equality, because the record has to carry the deck's own phase. A phase worked out a
    // second time from the motor speed could differ in the last bits.
    EXPECT_EQ (s.shaftPhase, f.deck->shaftPhase);
    EXPECT_EQ (s.wheelRotationPhase, f.deck->wheelRotationPhase);
    for (int i = 0; i < 91; ++i)
        EXPECT_EQ (s.wheelActivity[(size_t) i], p.engine.getWheelCurrentActivity (i));
    EXPECT_EQ (s.activeKeyCount, 7);
    EXPECT_EQ (s.capacitorEra, 1);
    // The source is the engine's luthierVoicingPreset, which the generator record carries under
    // the engine's name.
    EXPECT_EQ (s.voicingPresetIndex, 3);
    EXPECT_TRUE (s.vibratoOn) << "the lower manual's vibrato counts";
    EXPECT_EQ (s.vibratoModeIndex, 4);
    EXPECT_FLOAT_EQ (s.scannerPhase, 0.42f);
    EXPECT_FLOAT_EQ (s.preampDrive, p.getPreampDrive());
    EXPECT_FLOAT_EQ (s.swellPosition, 0.37f);
    EXPECT_EQ (s.outputMeter, f.deck->outputMeter);
    // The equality above would also hold with both meters at zero. This line shows that the output
    // level of 0.2 did reach the meter.
    EXPECT_GT (s.outputMeter, 0.0f);
    EXPECT_FLOAT_EQ (s.percussionBusLevel, 0.21f);
    EXPECT_FLOAT_EQ (s.keyClickFlashLevel, 0.66f);
    EXPECT_TRUE (s.reverbEnabled);
    EXPECT_FLOAT_EQ (s.reverbMix, p.getReverbMix());
    EXPECT_TRUE (s.rotaryEnabled);
    EXPECT_TRUE (s.modelRc3);
    EXPECT_FLOAT_EQ (s.hornSpeedHz, 6.1f);
    EXPECT_TRUE (s.motorStartHeld);
    EXPECT_TRUE (s.motorRunEnabled);
    EXPECT_FLOAT_EQ (s.motorSpeed, 0.73f);
    EXPECT_FLOAT_EQ (s.motorStartContact, 0.4f);
    EXPECT_TRUE (s.motorLocked);
}

TEST (DeckRecords, GeneratorRecordFieldByField)
{
    BusyOrgan f;
    f.show (ViewTab::Tonewheels);
    const auto& s = f.deck->tonewheelState;
    auto& p = *f.processor;
    auto& e = p.engine;
    EXPECT_TRUE (s.motorRunning);
    EXPECT_TRUE (s.motorStartHeld);
    EXPECT_TRUE (s.motorRunEnabled);
    EXPECT_FLOAT_EQ (s.motorSpeed, 0.73f);
    EXPECT_FLOAT_EQ (s.motorStartContact, 0.4f);
    EXPECT_TRUE (s.motorLocked);
    EXPECT_EQ (s.shaftPhase, f.deck->shaftPhase);
    EXPECT_EQ (s.wheelRotationPhase, f.deck->wheelRotationPhase);
    EXPECT_EQ (s.wheelFrequencyHz, f.deck->wheelFrequencyHz);
    EXPECT_EQ (s.wheelTeeth, f.deck->wheelTeeth);
    // These four arrays are checked against the engine's getters for all 91 wheels, whereas the
    // phases, frequencies and teeth above are checked against the deck's own copies.
    for (int i = 0; i < 91; ++i)
    {
        const auto w = (size_t) i;
        EXPECT_EQ (s.wheelActivity[w], e.getWheelCurrentActivity (i));
        EXPECT_EQ (s.wheelUserTrimDb[w], e.getWheelUserTrimDb (i));
        EXPECT_EQ (s.wheelUserH2Scale[w], e.getWheelUserH2Scale (i));
        EXPECT_EQ (s.wheelUserH3Scale[w], e.getWheelUserH3Scale (i));
    }
    // Getter and record could agree on untouched defaults, so the literals for wheel 10 prove that
    // the user values arrived.
    EXPECT_FLOAT_EQ (s.wheelUserTrimDb[10], -3.0f);
    EXPECT_FLOAT_EQ (s.wheelUserH3Scale[10], 3.0f);
    EXPECT_EQ (s.luthierVoicingPreset, 3);
    EXPECT_FLOAT_EQ (s.keyClickLevel, p.getKeyClickLevel());
    EXPECT_FLOAT_EQ (s.clickScrub, p.getClickScrub());
    EXPECT_FLOAT_EQ (s.leakageLevel, p.getLeakageLevel());
    EXPECT_FLOAT_EQ (s.masterTuneHz, 443.0f);
    EXPECT_EQ (s.activeKeyCount, 7);
    EXPECT_EQ (s.selectedWheel, 12);
    EXPECT_EQ (s.statusMessage, "Saved: a.qrvcal");
    EXPECT_EQ (f.deck->tonewheelView.getSelectedWheel(), 12);
}

TEST (DeckRecords, KeyContactRecordFieldByField)
{
    BusyOrgan f;
    f.show (ViewTab::KeyClick);
    const auto& s = f.deck->keyClickState;
    auto& p = *f.processor;
    EXPECT_FLOAT_EQ (s.keyClickLevel, p.getKeyClickLevel());
    EXPECT_FLOAT_EQ (s.clickColor, p.getClickColor());
    EXPECT_FLOAT_EQ (s.clickScrub, p.getClickScrub());
    EXPECT_FLOAT_EQ (s.clickRelease, p.getClickRelease());
    EXPECT_FLOAT_EQ (s.velToClick, p.getVelToClick());
    EXPECT_EQ (s.capacitorEra, 1);
    for (int j = 0; j < 9; ++j)
        EXPECT_EQ (s.upperDrawbarSteps[(size_t) j], p.getUpperBDrawbarStep (j));
    EXPECT_TRUE (s.motorPowered);
    // The shaft's full speed of 1200 rpm is scaled by motorSpeed: 1200 * 0.73 = 876 rpm.
    EXPECT_FLOAT_EQ (s.motorRpm, 1200.0f * 0.73f);
    EXPECT_EQ (s.lastKeyIndex, 33);
    EXPECT_FLOAT_EQ (s.lastKeyVelocity, 0.7f);
    EXPECT_TRUE (s.anyKeyActive);
    // Upper 0x8000000000000001 joined with audition 0x4 gives the expected value. A plain copy of
    // activeKeyMask would bring in the lower manual's bit 4 and end in 15 instead of 05.
    EXPECT_EQ (s.activeKeyMask, 0x8000000000000005ull) << "the upper manual's keys and the audition's, not the lower's";
    EXPECT_FLOAT_EQ (s.keyClickPeakLevel, 0.3f);
    // Pending is not the same as an audition key being down: auditionKeyMask is already nonzero
    // here, yet no audition has been triggered.
    EXPECT_FALSE (s.auditionPending);

    // A last key from the lower manual leaves the record's last key as it was and raises nothing.
    auto& e = p.engine;
    e.lastKeyOnLowerManual = true;
    e.lastKeyIndex = 40;
    e.lastKeyVelocity = 0.2f;
    f.tickAfter (16.0);
    EXPECT_EQ (f.deck->keyClickState.lastKeyIndex, 33);
    EXPECT_FLOAT_EQ (f.deck->keyClickState.lastKeyVelocity, 0.7f);
    // The test leaves the engine's anyKeyActive and 0.3 peak as BusyOrgan set them, so false and
    // zero here follow from lastKeyOnLowerManual.
    EXPECT_FALSE (f.deck->keyClickState.anyKeyActive);
    EXPECT_FLOAT_EQ (f.deck->keyClickState.keyClickPeakLevel, 0.0f);
    // Index 40 was passed over while the flag was set and is taken on the first tick after it
    // clears, without another key being written.
    e.lastKeyOnLowerManual = false;
    f.tickAfter (16.0);
    EXPECT_EQ (f.deck->keyClickState.lastKeyIndex, 40);
    EXPECT_TRUE (f.deck->keyClickState.anyKeyActive);

    // An audition no key scan has taken yet: the keys do not show it.
    e.triggerSoloClickAudition (60, 0.8f, true);
    f.tickAfter (16.0);
    EXPECT_TRUE (f.deck->keyClickState.auditionPending);

    p.motor.motorRunEnabled = false;
    f.tickAfter (16.0);
    EXPECT_FALSE (f.deck->keyClickState.motorPowered) << "RUN off";
    // RUN goes back on first, so the second refusal can only come from the run level. The level
    // sits right on the limit, which shows that the comparison is strict.
    p.motor.motorRunEnabled = true;
    p.motor.motorRunLevel = 0.05f;
    f.tickAfter (16.0);
    EXPECT_FALSE (f.deck->keyClickState.motorPowered) << "run level not above 0.05";
}

// One organ serves three tabs, and each record is checked straight after its own show().
TEST (DeckRecords, ScannerPreampAndReverbRecordsFieldByField)
{
    BusyOrgan f;
    auto& p = *f.processor;
    f.show (ViewTab::Scanner);
    const auto& sc = f.deck->scannerState;
    EXPECT_TRUE (sc.vibratoOn);
    EXPECT_EQ (sc.vibratoModeIndex, 4);
    EXPECT_FLOAT_EQ (sc.scannerPhase, 0.42f);
    EXPECT_EQ (sc.capacitorEra, 1);
    EXPECT_EQ (sc.outputMeter, f.deck->outputMeter);
    EXPECT_FALSE (sc.vibratoEnabled);
    EXPECT_TRUE (sc.vibratoLowerEnabled);
    EXPECT_FLOAT_EQ (sc.chorusMixDepth, 0.35f);
    EXPECT_FLOAT_EQ (sc.motorSpeed, 0.73f);
    EXPECT_TRUE (sc.motorLocked);
    EXPECT_TRUE (sc.motorRunEnabled);
    EXPECT_EQ (sc.shaftPhase, f.deck->shaftPhase);

    f.show (ViewTab::Preamp);
    const auto& pr = f.deck->preampState;
    EXPECT_FLOAT_EQ (pr.preampDrive, p.getPreampDrive());
    EXPECT_FLOAT_EQ (pr.preampWarmth, p.getPreampWarmth());
    EXPECT_FLOAT_EQ (pr.preampTone, p.getPreampTone());
    EXPECT_EQ (pr.preampTubeAgeMode, 2);
    EXPECT_EQ (pr.capacitorEra, 1);
    EXPECT_TRUE (pr.pedalDryMod);
    EXPECT_FLOAT_EQ (pr.swellPosition, 0.37f);
    EXPECT_FLOAT_EQ (pr.masterGain, 0.64f) << "the set gain, beside the lagging linkage";
    // BusyOrgan does not set this value, so the getter is the only reference for it.
    EXPECT_FLOAT_EQ (pr.swellMin, p.getSwellMin());
    EXPECT_TRUE (pr.percussionOn);
    EXPECT_FALSE (pr.percussionSoft);
    EXPECT_FALSE (pr.percussionFast);
    EXPECT_FALSE (pr.percussionThird);
    EXPECT_TRUE (pr.percNoDropMod);
    EXPECT_TRUE (pr.percKeep9thMod);
    // A literal above 1 shows that neither the setter nor the record limits the percussion volume
    // to unity.
    EXPECT_FLOAT_EQ (pr.percVolume, 1.25f);
    EXPECT_FLOAT_EQ (pr.percCutoff, p.getPercCutoff());
    EXPECT_FLOAT_EQ (pr.percussionBusLevel, 0.21f);
    EXPECT_EQ (pr.outputMeter, f.deck->outputMeter);

    f.show (ViewTab::Reverb);
    const auto& rv = f.deck->reverbState;
    EXPECT_TRUE (rv.reverbEnabled);
    EXPECT_FLOAT_EQ (rv.reverbMix, p.getReverbMix());
    EXPECT_FLOAT_EQ (rv.reverbDecay, p.getReverbDecay());
    EXPECT_EQ (rv.outputMeter, f.deck->outputMeter);
    EXPECT_TRUE (rv.reverbStationaryAux);
}

TEST (DeckRecords, RotaryRecordFieldByField)
{
    BusyOrgan f;
    auto& p = *f.processor;
    f.show (ViewTab::Rotary);
    const auto& s = f.deck->rotaryState;
    EXPECT_TRUE (s.rotaryEnabled);
    EXPECT_EQ (s.rotarySpeedIndex, 2);
    EXPECT_TRUE (s.modelRc3);
    EXPECT_FALSE (s.rotaryDiffuser);
    EXPECT_EQ (s.rotaryPulley, 2);
    EXPECT_TRUE (s.rotaryModelRc2);
    EXPECT_EQ (s.rotaryRoomType, 3);
    EXPECT_EQ (s.rotaryPlacement, 1);
    EXPECT_FLOAT_EQ (s.rotaryRoomAmount, p.getRotaryRoomAmount());
    EXPECT_FLOAT_EQ (s.hornSpeedHz, 6.1f);
    EXPECT_FLOAT_EQ (s.drumSpeedHz, 5.2f);
    // The angles are compared with the deck's running totals, not with the cabinet's hornPhase and
    // drumPhase, which are fractions of a turn and wrap.
    EXPECT_EQ (s.hornAngle, f.deck->hornAngle);
    EXPECT_EQ (s.drumAngle, f.deck->drumAngle);
    EXPECT_FLOAT_EQ (s.rotaryDrive, p.getRotaryDrive());
    EXPECT_FLOAT_EQ (s.rotarySpread, p.getRotarySpread());
    EXPECT_FLOAT_EQ (s.micDistance, 0.6f);
    EXPECT_EQ (s.micModel, 2);
    EXPECT_FLOAT_EQ (s.kestroDirectDiBlend, 0.45f);
    EXPECT_EQ (s.outputMeter, f.deck->outputMeter);
}
} // namespace
