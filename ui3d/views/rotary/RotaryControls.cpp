/*
 * Lays out, draws and handles the pills above and the bars below the rotary cabinet, and the drags
 * made inside its viewport. updateLayoutRects turns the view's size and state.modelRc3 into
 * rectangles, and an empty rectangle means that a control is absent, both for drawing and for hit
 * tests. A press either acts at once or sets dragMode, which mouseDrag then follows until mouseUp
 * ends it. Changes are written to the shared state before the matching callback runs, and each
 * callback may be unset.
 */
#include "ui3d/views/rotary/RotaryCabinet3DView.h"

#include <cmath>

#include "ui/controls/ConsoleFonts.h"
#include "ui3d/core/FiniteValues.h"
#include "ui3d/core/OrbitInput3D.h"

namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;

// Preferred widths in pixels. Those passed to take are upper limits, since a pill is cut to the
// room left in the row; barMax caps the five footer bars.
struct Widths
{
    float model, speed, shell, diffuser, pulley, mic, room, placement, readout, barMax;
};
// Values follow the field order of Widths. updateLayoutRects picks the compact set when the view
// is narrower than 620 pixels.
constexpr Widths kNormal { 36, 50, 68, 54, 58, 50, 56, 52, 120, 105 };
constexpr Widths kCompact { 30, 42, 56, 46, 50, 44, 48, 46, 88, 75 };
// kBarMin is a floor for the shared bar width, so in a narrow footer the last bars shrink or
// vanish instead of all five becoming too thin to use.
constexpr float kMicCycleWidth = 68.0f, kBarMin = 36.0f;
constexpr OrbitLimits3D kOrbitLimits { -0.52f, 0.72f, 0.72f, 1.62f };
// Used by the orbit drag and also passed on by zoomGesture, so one set of speeds serves both.
constexpr OrbitSpeeds3D kOrbitSpeeds { 0.0078f, 0.0065f, 0.38f };

// Indexed by state.micModel, 0 to 2, together with kMicAccents, so the two tables must keep the
// same order.
const char* const kMicNames[3] = { "57+421", "U67", "R-121" };
const std::uint32_t kMicAccents[3] = { 0xffe0a64b, 0xff5ce1ff, 0xffffb84d };

// Half-open, grown by mx left and right and my above and below.
bool hitsWithMargin (const juce::Rectangle<float>& r, juce::Point<float> p, float mx, float my)
{
    // Without this test the margin would give an absent control a live area: a default rectangle
    // grown by 2 would catch a press at (1, 1).
    if (r.isEmpty())
        return false;
    // The half-open edges keep neighbours apart. With normal widths RC-1 ends at x = 54 and RC-2
    // starts at 56; with a margin of 1, a press at exactly 55 belongs to RC-2 alone.
    return p.x >= r.getX() - mx && p.x < r.getRight() + mx && p.y >= r.getY() - my && p.y < r.getBottom() + my;
}
} // namespace

// Must run again after a change of size or of state.modelRc3, because both decide which rectangles
// exist. It also sets the layout flags and fonts that go with them.
void RotaryCabinet3DView::updateLayoutRects()
{
    // Everything is emptied first, so an early return or a branch not taken below leaves a control
    // absent instead of at its old place.
    for (auto* r : { &viewportRect, &headerRect, &footerRect, &powerLampRect, &modelRc1PillRect, &modelRc2PillRect, &modelRc3PillRect,
                     &shellPillRect, &diffuserPillRect, &pulleyPillRect, &roomPillRect, &placementPillRect, &micCyclePillRect,
                     &driveBarRect, &spreadBarRect, &distanceBarRect, &roomBarRect, &diBarRect, &speedReadoutRect })
        *r = {};
    speedPillRects.fill ({});
    micPillRects.fill ({});

    const auto x = 0.0f, y = 0.0f, W = (float) getWidth(), H = (float) getHeight();
    if (W < 13.0f || H < 13.0f)
        return;
    compactLayout = W < 620.0f;
    // The two flags are independent: a view of 800 by 150 is minimal but not compact, so it keeps
    // the normal widths yet gets the small pill font and no microphone pills.
    minimalLayout = W < 370.0f || H < 165.0f;
    pillFont = ConsoleFonts::bold (minimalLayout ? 8.2f : 9.0f);
    barFont = ConsoleFonts::bold (7.8f);
    badgeFont = ConsoleFonts::bold (7.4f);
    const auto& w = compactLayout ? kCompact : kNormal;

    const auto padX = minimalLayout ? 4.0f : 6.0f;
    const auto padY = minimalLayout || H < 265.0f ? 3.0f : 5.0f;
    // Height goes to the header first, up to 24, then to the footer, up to 26, and the viewport
    // gets what is left less two gaps of 2. At H = 300 with padY = 5, IH is 290 and the viewport
    // is 236 high.
    const auto x0 = x + padX, IW = W - 2.0f * padX, IH = std::max (0.0f, H - 2.0f * padY);
    const auto hh = std::min (IH, 24.0f), fh = std::min (IH - hh, 26.0f);
    viewportRect = { x0, y + padY + hh + 2.0f, std::max (0.0f, IW), std::max (0.0f, IH - hh - fh - 4.0f) };
    const auto vw = viewportRect.getWidth();
    headerRect = { x0, y + padY, IW, hh };
    powerLampRect = { x0 + 2.0f, y + padY + hh / 2.0f - 3.0f, 6.0f, 6.0f };

    const auto pillTop = y + padY + 1.5f, pillHeight = std::max (0.0f, hh - 3.0f);
    // penX and avail move together, so penX + avail stays at the right end of the free space.
    // Every step that uses up width must change both, except the block reserved at the right
    // below.
    auto penX = x0, avail = vw;
    // Places the next pill from the left, cut to the width left. Once avail is 0 it returns an
    // empty rectangle, so pills at the end of the row drop out first.
    const auto take = [&] (float width) {
        const auto taken = std::min (avail, width);
        juce::Rectangle<float> r (penX, pillTop, taken, pillHeight);
        penX += taken;
        avail -= taken;
        return taken > 0.0f ? r : juce::Rectangle<float>();
    };
    const auto gap = [&] (float g) {
        const auto taken = std::min (avail, g);
        penX += taken;
        avail -= taken;
    };
    gap (12.0f);
    modelRc1PillRect = take (w.model);
    gap (2.0f);
    modelRc2PillRect = take (w.model);
    gap (2.0f);
    modelRc3PillRect = take (w.model);
    gap (6.0f);
    // RC-3 has no SLOW pill. Index 1 stays empty from the clearing above, so the indices still
    // equal rotarySpeedIndex in every model.
    if (state.modelRc3)
    {
        speedPillRects[0] = take (w.speed);
        gap (3.0f);
        speedPillRects[2] = take (w.speed);
    }
    else
    {
        speedPillRects[0] = take (w.speed);
        gap (2.0f);
        speedPillRects[1] = take (w.speed);
        gap (2.0f);
        speedPillRects[2] = take (w.speed);
    }
    gap (6.0f);
    shellPillRect = take (w.shell);
    gap (3.0f);
    diffuserPillRect = take (w.diffuser);
    gap (3.0f);
    pulleyPillRect = take (w.pulley);

    if (! minimalLayout)
    {
        // The microphone pills sit against the right edge and are reserved before room and
        // placement, which get only what remains. With normal widths and avail = 200, the block
        // takes 156; of the 44 left a gap takes 3, too little for either of those pills.
        if (avail >= 3.0f * w.mic + 10.0f)
        {
            const auto block = std::min (avail, 3.0f * w.mic + 6.0f);
            auto mx = penX + avail - block;
            for (auto& pill : micPillRects)
            {
                pill = { mx, pillTop, w.mic, pillHeight };
                mx += w.mic + 3.0f;
            }
            avail -= block;
        }
        else if (avail >= 74.0f)
        {
            // One pill that steps through the microphones replaces the three. At most one of the
            // two forms is laid out, and drawHeaderBar relies on that.
            const auto width = std::min (avail, kMicCycleWidth);
            micCyclePillRect = { penX + avail - width, pillTop, width, pillHeight };
            avail -= width;
        }
    }
    gap (3.0f);
    // Room and placement appear at full width or not at all. They are tested separately, so with
    // normal widths and avail = 58 the room pill, needing 60, is left out while placement, needing
    // 56, still fits.
    if (avail >= w.room + 4.0f)
    {
        roomPillRect = take (w.room);
        gap (3.0f);
    }
    if (avail >= w.placement + 4.0f)
        placementPillRect = take (w.placement);

    const auto ft = y + padY + IH - fh;
    footerRect = { x0, ft, vw, fh };
    // The readout takes its width first, at the right edge; the bars share the rest after a gap of
    // 8.
    const auto r = std::min (vw, w.readout);
    if (r > 0.0f)
        speedReadoutRect = { x0 + vw - r, ft + 1.0f, r, std::max (0.0f, fh - 2.0f) };
    auto barAvail = vw - r;
    barAvail -= std::min (barAvail, 8.0f);
    // The 16 is the four gaps of 4 between five bars. At W = 280, barAvail is 176 and the share of
    // 32 is raised to 36, so four bars get 36 and the last one only the remaining 16.
    auto bw = (barAvail - 16.0f) / 5.0f;
    bw = bw < kBarMin ? kBarMin : std::min (bw, w.barMax);
    auto bx = x0;
    for (auto* bar : { &driveBarRect, &spreadBarRect, &distanceBarRect, &roomBarRect, &diBarRect })
    {
        const auto width = std::min (barAvail, bw);
        *bar = width > 0.0f ? juce::Rectangle<float> (bx, ft + 2.0f, width, std::max (0.0f, fh - 4.0f)) : juce::Rectangle<float>();
        bx += width;
        barAvail -= width;
        const auto g = std::min (barAvail, 4.0f);
        bx += g;
        barAvail -= g;
    }
}

// The caption tables are indexed directly, so shellMode, pulley, placement and microphone must lie
// in 0 to 2 and the room type in 0 to 3.
void RotaryCabinet3DView::drawHeaderBar (juce::Graphics& g) const
{
    if (! powerLampRect.isEmpty())
    {
        g.setColour (C (state.rotaryEnabled ? 0xffd068ff : 0xff4a3f36));
        g.fillEllipse (powerLampRect);
        g.setColour (C (0xffffefc8).withAlpha (0.65f));
        g.drawEllipse (powerLampRect, 0.8f);
    }
    const auto pill = [&] (const juce::Rectangle<float>& r, const juce::String& caption, bool active, std::uint32_t accent, bool tinted) {
        if (! r.isEmpty())
            widgets.drawPillButton (g, pillFont, r, caption, active, C (accent), tinted);
    };
    const auto& s = state;
    // RC-1 has no flag of its own: it is the case where neither flag is set. modelRc3 takes
    // precedence over rotaryModelRc2.
    pill (modelRc1PillRect, "RC-1", ! s.rotaryModelRc2 && ! s.modelRc3, 0xffe09d46, true);
    pill (modelRc2PillRect, "RC-2", s.rotaryModelRc2 && ! s.modelRc3, 0xffff7b29, true);
    pill (modelRc3PillRect, "RC-3", s.modelRc3, 0xffffc857, true);
    pill (speedPillRects[0], s.modelRc3 ? "COAST" : "STOP", s.rotarySpeedIndex == 0, 0xffe0b458, false);
    pill (speedPillRects[1], "SLOW", s.rotarySpeedIndex == 1, 0xff42f0c8, false);
    pill (speedPillRects[2], "FAST", s.rotarySpeedIndex == 2, 0xffff8b2b, false);
    const char* shells[3] = { "X-RAY", "CUTAWAY", "CLOSED" };
    const std::uint32_t shellAccents[3] = { 0xff4ad8ff, 0xffe0a64b, 0xffd9823b };
    // Pills that step through choices are passed as active throughout, since they show the current
    // choice; the caption and accent tell the choices apart.
    pill (shellPillRect, shells[shellMode], true, shellAccents[shellMode], false);
    pill (diffuserPillRect, s.rotaryDiffuser ? "DIFF" : "ROCK MOD", true, s.rotaryDiffuser ? 0xff42f0c8 : 0xffff8b2b, false);
    const char* pulleys[3] = { "370 RPM", "400 RPM", "430 RPM" };
    const std::uint32_t pulleyAccents[3] = { 0xff5ce1ff, 0xffe09d46, 0xffff8b2b };
    pill (pulleyPillRect, pulleys[s.rotaryPulley], true, pulleyAccents[s.rotaryPulley], false);
    const char* rooms[4] = { "BOOTH", "STUDIO", "CLUB", "HALL" };
    const std::uint32_t roomAccents[4] = { 0xff3de0c4, 0xff4ad8ff, 0xffffb84d, 0xffff7b24 };
    pill (roomPillRect, rooms[s.rotaryRoomType], true, roomAccents[s.rotaryRoomType], false);
    const char* placements[3] = { "FREE", "WALL", "CORNER" };
    const std::uint32_t placementAccents[3] = { 0xff42f0c8, 0xffe0b458, 0xffff8b2b };
    pill (placementPillRect, placements[s.rotaryPlacement], true, placementAccents[s.rotaryPlacement], false);
    if (! micCyclePillRect.isEmpty())
        pill (micCyclePillRect, kMicNames[s.micModel], true, kMicAccents[s.micModel], false);
    else
        for (int m = 0; m < 3; ++m)
            pill (micPillRects[(size_t) m], kMicNames[m], s.micModel == m, kMicAccents[m], false);
}

// Captions and the speed text are strings held by the view, not built from the values here, so
// they need updateCachedTelemetryStrings after a change to stay in step with the bars.
void RotaryCabinet3DView::drawFooterBar (juce::Graphics& g) const
{
    const auto bar = [&] (const juce::Rectangle<float>& r, const juce::String& caption, float value, std::uint32_t low, std::uint32_t high) {
        if (! r.isEmpty())
            widgets.drawMiniParamBar (g, barFont, r, caption, value, C (low), C (high));
    };
    bar (driveBarRect, driveText, state.rotaryDrive, 0xffff7b24, 0xffbd4aff);
    bar (spreadBarRect, spreadText, state.rotarySpread, 0xff4ad8ff, 0xffffb84d);
    bar (distanceBarRect, distanceText, state.micDistance, 0xffe09d46, 0xff5ce1ff);
    bar (roomBarRect, roomText, state.rotaryRoomAmount, 0xff3de0c4, 0xffff9d42);
    bar (diBarRect, diText, state.kestroDirectDiBlend, 0xff3de0c4, 0xffffc857);
    if (! speedReadoutRect.isEmpty())
    {
        g.setFont (barFont);
        g.setColour (C (0xffffcf78));
        g.drawText (speedText, speedReadoutRect, juce::Justification::centredRight, true);
    }
}

// Anchors such as upperMotorAnchor and drumAnchor are written by the methods that build those
// parts, so the badges use the positions from the latest build.
void RotaryCabinet3DView::drawTechnicalCallouts (juce::Graphics& g, bool compact) const
{
    if (! tagsEnabled)
        return;
    static const char* const micCaptions[3][3] = { { "SM57 L", "SM57 R", "MD 421" }, { "U67 L", "U67 R", "RE20" }, { "R-121 L", "R-121 R", "COLES 4038" } };
    const auto* mics = micCaptions[state.micModel];
    const auto badge = [&] (Vec3 anchor, const juce::String& caption, std::uint32_t accent, float ox, float oy) {
        widgets.drawCalloutBadge (g, badgeFont, viewportRect, emitter.camera, anchor, ox, oy, caption, C (accent));
    };
    const Vec3 crossover { 0.74f, -0.38f, 0.32f };
    const juce::String woofer = juce::String::fromUTF8 ("15\" WOOFER & DRUM");
    const juce::String amp = state.rotaryModelRc2 ? "6550 AMP (RC-2)" : "6550 AMP (RC-1)";
    // The cosine turns negative past a quarter turn, about 1.571 radians, slightly before the 1.65
    // at which mouseDrag sets viewFromRear.
    const bool fromBehind = emitter.camera.cosYaw < 0.0f;

    if (fromBehind)
    {
        // Left and right swap when seen from behind, so the offsets change sides: the horn badge
        // has 24 here and -130 in the front view.
        badge (upperMotorAnchor, state.modelRc3 ? "RC-3 MOTOR" : "UPPER MOTOR", state.modelRc3 ? 0xffffc857 : 0xff52f2cf, -130, -12);
        if (! compact)
            badge (crossover, "800 Hz X-OVER", 0xffd98a44, -120, 4);
        badge (ampAnchor, amp, 0xffff7b29, -110, -16);
        badge (hornAnchor, "ALNICO V HORN", 0xffffb84d, 24, -16);
        badge (drumAnchor, woofer, 0xffe89d48, 24, 4);
        badge (micAnchor1, mics[0], 0xff5ce1ff, 16, -18);
        badge (micAnchor2, mics[1], 0xffffb84d, -100, -18);
        badge (micAnchor3, mics[2], 0xffff8c42, 18, 14);
        return;
    }
    // A closed shell seen from the front hides the parts inside, so their badges are left out; the
    // microphone badges below do not depend on the shell.
    if (! (shellMode == closed && ! viewFromRear))
    {
        badge (hornAnchor, "ALNICO V HORN", 0xffffb84d, -130, -16);
        badge (drumAnchor, woofer, 0xffe89d48, -130, 4);
        if (! compact)
            badge (crossover, "800 Hz X-OVER", 0xffd98a44, 26, 4);
        badge (ampAnchor, amp, 0xffff7b29, 26, -16);
    }
    if (! compact)
    {
        badge (micAnchor1, mics[0], 0xff5ce1ff, -110, -18);
        if (state.rotarySpread > 0.05f)
            badge (micAnchor2, mics[1], 0xffffb84d, 14, -18);
        badge (micAnchor3, mics[2], 0xffff8c42, -110, 14);
    }
}

// Takes 0 for RC-1, 1 for RC-2 and 2 for RC-3.
void RotaryCabinet3DView::selectModel (int model)
{
    auto& s = state;
    const bool rc2 = model == 1, rc3 = model == 2;
    // Choosing the current model again does nothing. Outside RC-3 both flags must match: going
    // from RC-3 to RC-1 leaves rotaryModelRc2 false throughout, and only modelRc3 shows that
    // something changes.
    if (rc3 ? s.modelRc3 : (s.rotaryModelRc2 == rc2 && ! s.modelRc3))
        return;
    const bool wasRc3 = s.modelRc3;
    s.rotaryModelRc2 = rc2;
    s.modelRc3 = rc3;
    // SLOW does not exist on RC-3, so that choice becomes index 0, which is captioned COAST there.
    if (rc3 && s.rotarySpeedIndex == 1)
        s.rotarySpeedIndex = 0;
    // Follows the flag change because the number of speed pills, and so the place of every later
    // pill, depends on modelRc3.
    updateLayoutRects();
    updateCachedTelemetryStrings (false);
    // The order keeps RC-3 mode on at the listener while the RC-2 flag arrives: it is switched on
    // before that callback and switched off only after it.
    if (rc3 && onRotaryRc3ModeToggled)
        onRotaryRc3ModeToggled (true);
    if (onModelRc2Toggled)
        onModelRc2Toggled (rc2);
    if (wasRc3 && ! rc3 && onRotaryRc3ModeToggled)
        onRotaryRc3ModeToggled (false);
    repaint();
}

void RotaryCabinet3DView::applyMicModelSelection (int model)
{
    model = juce::jlimit (0, 2, model);
    // Choosing the current microphone again calls no listener.
    if (model == state.micModel)
        return;
    state.micModel = model;
    updateCachedTelemetryStrings (false);
    if (onMicModelSelected)
        onMicModelSelected (model);
    repaint();
}

// Serves both the press on a bar and the drag that follows. The mode picks the table row, so the
// bar drag modes must be consecutive from dragDriveBar, in the order of this table and of the bars
// array in mouseDown.
void RotaryCabinet3DView::applyBarFromPoint (int mode, float px)
{
    struct Binding { juce::Rectangle<float> RotaryCabinet3DView::*rect; float State::*field; std::function<void (float)> RotaryCabinet3DView::*slot; };
    static const Binding bindings[] = {
        { &RotaryCabinet3DView::driveBarRect, &State::rotaryDrive, &RotaryCabinet3DView::onRotaryDriveChanged },
        { &RotaryCabinet3DView::spreadBarRect, &State::rotarySpread, &RotaryCabinet3DView::onRotarySpreadChanged },
        { &RotaryCabinet3DView::distanceBarRect, &State::micDistance, &RotaryCabinet3DView::onMicDistanceChanged },
        { &RotaryCabinet3DView::roomBarRect, &State::rotaryRoomAmount, &RotaryCabinet3DView::onRoomAmountChanged },
        { &RotaryCabinet3DView::diBarRect, &State::kestroDirectDiBlend, &RotaryCabinet3DView::onDirectDiBlendChanged },
    };
    const auto index = mode - dragDriveBar;
    if (index < 0 || index >= 5)
        return;
    const auto& b = bindings[index];
    const auto& r = this->*(b.rect);
    // Also stops a drag whose bar has become empty through a new layout, and keeps the division
    // below away from zero.
    if (r.getWidth() <= 4.0f)
        return;
    // With a bar at x = 6 and 105 wide, px = 58.5 gives 0.5; a pointer beyond either end gives 0
    // or 1.
    const auto v = clamp01 ((px - r.getX()) / r.getWidth());
    if (std::abs (v - state.*(b.field)) <= 0.0001f)
        return;
    state.*(b.field) = v;
    updateCachedTelemetryStrings (false);
    if (const auto& slot = this->*(b.slot))
        slot (v);
    repaint();
}

// Tests the controls in a fixed order and the first hit wins. The viewport comes last, so only a
// press that missed every control can start a microphone or orbit drag.
void RotaryCabinet3DView::mouseDown (const juce::MouseEvent& e)
{
    if (pressTakenByPinch (e))
        return;
    const auto p = e.position;
    auto& s = state;

    const juce::Rectangle<float>* modelPills[] = { &modelRc1PillRect, &modelRc2PillRect, &modelRc3PillRect };
    for (int m = 0; m < 3; ++m)
        if (hitsWithMargin (*modelPills[m], p, 1, 2))
        {
            selectModel (m);
            return;
        }
    for (int i = 0; i < 3; ++i)
        if (hitsWithMargin (speedPillRects[(size_t) i], p, 1, 2))
        {
            s.rotarySpeedIndex = i;
            updateCachedTelemetryStrings (false);
            if (onRotarySpeedSelected)
                onRotarySpeedSelected (i);
            repaint();
            return;
        }
    if (hitsWithMargin (shellPillRect, p, 2, 2))
    {
        // The shell mode belongs to the view alone, so no callback is told.
        shellMode = (shellMode + 1) % 3;
        repaint();
        return;
    }
    if (hitsWithMargin (diffuserPillRect, p, 2, 2))
    {
        s.rotaryDiffuser = ! s.rotaryDiffuser;
        if (onDiffuserToggled)
            onDiffuserToggled (s.rotaryDiffuser);
        repaint();
        return;
    }
    // Pills that step through their choices.
    struct CyclePill { juce::Rectangle<float> RotaryCabinet3DView::*rect; std::int32_t State::*field; int count;
                       std::function<void (int)> RotaryCabinet3DView::*slot; };
    // Each count must equal the number of captions in drawHeaderBar. The room type wraps after
    // four: (3 + 1) % 4 takes HALL back to BOOTH.
    static const CyclePill cyclePills[] = {
        { &RotaryCabinet3DView::pulleyPillRect, &State::rotaryPulley, 3, &RotaryCabinet3DView::onPulleySelected },
        { &RotaryCabinet3DView::roomPillRect, &State::rotaryRoomType, 4, &RotaryCabinet3DView::onRoomTypeSelected },
        { &RotaryCabinet3DView::placementPillRect, &State::rotaryPlacement, 3, &RotaryCabinet3DView::onPlacementSelected },
    };
    for (const auto& pill : cyclePills)
        if (hitsWithMargin (this->*(pill.rect), p, 2, 2))
        {
            auto& choice = s.*(pill.field);
            choice = (choice + 1) % pill.count;
            if (const auto& slot = this->*(pill.slot))
                slot (choice);
            repaint();
            return;
        }
    for (int m = 0; m < 3; ++m)
        if (hitsWithMargin (micPillRects[(size_t) m], p, 1, 2))
        {
            applyMicModelSelection (m);
            return;
        }
    if (hitsWithMargin (micCyclePillRect, p, 2, 2))
    {
        applyMicModelSelection ((s.micModel + 1) % 3);
        return;
    }
    const juce::Rectangle<float>* bars[] = { &driveBarRect, &spreadBarRect, &distanceBarRect, &roomBarRect, &diBarRect };
    // The margins just meet without overlapping: 2 on each side fills the gap of 4 between bars,
    // and 4 above reaches the lower edge of the viewport.
    for (int b = 0; b < 5; ++b)
        if (hitsWithMargin (*bars[b], p, 2, 4))
        {
            // The press sets the value at once, and the stored mode keeps the bar following the
            // pointer even after it leaves the rectangle.
            dragMode = (std::uint8_t) (dragDriveBar + b);
            applyBarFromPoint (dragMode, p.x);
            return;
        }
    if (! viewportRect.contains (p))
        return;
    dragStartPos = p;
    // 484 is 22 squared, so a press within 22 pixels of a handle takes it. Which handle was hit is
    // not stored, because they all drag the same spread and distance.
    for (const auto& handle : micHandlePoints)
        if (p.getDistanceSquaredFrom (handle) <= 484.0f)
        {
            dragMode = dragMicHandle;
            spreadAtDragStart = s.rotarySpread;
            distanceAtDragStart = s.micDistance;
            micHandleMoved = false;
            return;
        }
    dragMode = dragOrbit;
    cameraAtDragStart = camera;
}

void RotaryCabinet3DView::mouseDrag (const juce::MouseEvent& e)
{
    if (pinch.touchDrag (e, *this))
        return;
    const auto p = e.position;
    if (dragMode == dragOrbit)
    {
        // Into -pi..pi a whole turn at a time: draggedYaw can differ in the last bit from the pictures' yaw.
        camera.yaw = wrapToPi (cameraAtDragStart.yaw + kOrbitSpeeds.yawPerPixel * (p.x - dragStartPos.x));
        camera.pitch = OrbitInput3D::draggedPitch (kOrbitLimits, kOrbitSpeeds, cameraAtDragStart.pitch, p.y - dragStartPos.y);
        // Works for both directions because yaw is wrapped around zero. Starting from yaw 0, a
        // drag of 211 pixels gives 1.646 and stays in front, while 212 gives 1.654 and counts as
        // the rear.
        viewFromRear = std::abs (camera.yaw) > 1.65f;
        repaint();
        return;
    }
    if (dragMode >= dragDriveBar && dragMode <= dragDiBar)
    {
        applyBarFromPoint (dragMode, p.x);
        return;
    }
    if (dragMode != dragMicHandle)
        return;
    const auto dx = p.x - dragStartPos.x, dy = p.y - dragStartPos.y;
    // Tells a click from a drag: 3 pixels (9) is still a click, 4 pixels (16) is a drag. The flag
    // stays set, so coming back to the start point still updates the values.
    if (dx * dx + dy * dy > 12.0f)
        micHandleMoved = true;
    else if (! micHandleMoved)
        return;
    // Pointer travel in pixels for the full range 0 to 1, at least 80 so that small views do not
    // become too sensitive.
    const auto s = std::max (0.32f * viewportRect.getWidth(), 80.0f);
    // Spread follows the pointer's distance from this point on screen: moving away from it widens,
    // moving towards it narrows.
    const auto refCam = emitter.camera.toCamera ({ 0.0f, 1.54f, 0.02f });
    float radial = 0.0f;
    if (refCam.z > 0.16f)
    {
        const auto ref = emitter.camera.projectCamera (refCam);
        radial = p.getDistanceFrom (ref) - dragStartPos.getDistanceFrom (ref);
    }
    else
    {
        // Without a usable projection, sideways movement away from the viewport's centre widens
        // instead, judged by the side on which the drag began.
        radial = dragStartPos.x >= viewportRect.getCentreX() ? dx : -dx;
    }
    // Both values are computed from those stored at the press, so rounding does not build up and
    // clamping is undone when the pointer returns.
    const auto spread = clamp01 (spreadAtDragStart + radial / s);
    const auto distance = clamp01 (distanceAtDragStart + dy / s);
    bool moved = false;
    if (std::abs (spread - state.rotarySpread) > 0.0001f)
    {
        state.rotarySpread = spread;
        moved = true;
        if (onRotarySpreadChanged)
            onRotarySpreadChanged (spread);
    }
    if (std::abs (distance - state.micDistance) > 0.0001f)
    {
        state.micDistance = distance;
        moved = true;
        if (onMicDistanceChanged)
            onMicDistanceChanged (distance);
    }
    if (moved)
    {
        updateCachedTelemetryStrings (false);
        repaint();
    }
}

// A press and release on a microphone handle without real movement steps to the next microphone.
// touchUp stands first in the condition, so the pinch is told of every release.
void RotaryCabinet3DView::mouseUp (const juce::MouseEvent& e)
{
    // A release while a pinch was on cycles no microphone.
    if (! pinch.touchUp (e) && dragMode == dragMicHandle && ! micHandleMoved)
    {
        state.micModel = (state.micModel + 1) % 3;
        updateCachedTelemetryStrings (false);
        if (onMicModelSelected)
            onMicModelSelected (state.micModel);
        repaint();
    }
    // Comes after the test above, which still needs dragMode as the press left it.
    endDrag();
}

WorkbenchView3D::ZoomGesture3D RotaryCabinet3DView::zoomGesture()
{
    static constexpr ZoomGestures3D rules { true, ZoomGestures3D::WheelRule::added, kOrbitSpeeds };
    return { camera.zoom, nullptr, kOrbitLimits, rules };
}
} // namespace qrv::ui3d
