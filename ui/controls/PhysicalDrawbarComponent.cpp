/*
 * Shows a drawbar whose handle moves in whole steps and turns pointer and wheel input into step
 * changes. It works in one of two forms: bound to a parameter through an attachment, or bound to
 * step functions supplied by its owner; a null attachment marks the second form throughout.
 * Vertical positions become steps, and commitStep sends them on in either form. A press opens a
 * gesture, drags add to it and the release or the destructor closes it, with isDragging recording
 * that one is open.
 */
#include "ui/controls/PhysicalDrawbarComponent.h"

#include "engine/OrganConstants.h"
#include "ui/controls/ConsoleFonts.h"
#include "ui/controls/PopupClick.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kMaxStep = qrv::kMaxDrawbarStep;

int clampStep (int step) noexcept
{
    return std::clamp (step, 0, kMaxStep);
}

// Colours and proportions of one handle scheme. The corner and thickness are in units of the scale
// and are multiplied by it when painted, while middleAt is a fraction of the handle's height.
struct HandleLook
{
    juce::uint32 top, middle, bottom;
    float middleAt;
    juce::uint32 groove, highlight, text;
    float textAlpha;
    float leastTextScale;
    juce::uint32 outline;
    float outlineCorner, outlineThickness;
};

constexpr HandleLook kBrownLook { 0xff8a3e25, 0xff6e2e19, 0xff4f2012, 0.52f, 0xff2b0f07, 0xff9e492c,
                                  0xfff7e7dc, 0.96f, 0.72f, 0xff260e07, 1.6f, 0.75f };
constexpr HandleLook kWhiteLook { 0xfffcf8ee, 0xfff1e8d5, 0xffdfd3b8, 0.55f, 0xff8c7b62, 0xfffffdfa,
                                  0xff1c1712, 1.0f, 0.75f, 0xff594d3b, 1.6f, 0.75f };
constexpr HandleLook kBlackLook { 0xff484d58, 0xff292c34, 0xff16181d, 0.5f, 0xff07080a, 0xff424752,
                                  0xfff0f4fa, 0.96f, 0.72f, 0xff07080a, 1.8f, 0.8f };

const HandleLook& lookFor (PhysicalDrawbarComponent::HandleColorScheme scheme) noexcept
{
    switch (static_cast<int> (scheme))
    {
        case 0: return kBrownLook;
        case 1: return kWhiteLook;
        // Values other than 0 and 1 end here, so a scheme always has a look.
        default: return kBlackLook;
    }
}

// Label height in units of the scale: the brown handles shrink long footages such as "5 1/3".
float labelSizeFor (PhysicalDrawbarComponent::HandleColorScheme scheme, const juce::String& text) noexcept
{
    switch (static_cast<int> (scheme))
    {
        // Measures the text after handleText has dropped its mark: "16'" has 3 characters and gets
        // 7.8, "5 1/3" has 5 and gets 6.4.
        case 0: return text.length() < 4 ? 7.8f : 6.4f;
        case 1: return 8.0f;
        default: return 6.4f;
    }
}
} // namespace

PhysicalDrawbarComponent::PhysicalDrawbarComponent (juce::RangedAudioParameter& parameter, ControlEdits edits,
                                                    const juce::String& labelText, HandleColorScheme handleScheme,
                                                    std::function<void()> beforeEdit)
    : attachment (std::make_unique<ControlAttachment> (parameter, std::move (edits),
                                                       [this] (float value)
                                                       {
                                                           // The parameter delivers a float, so it is rounded
                                                           // to the nearest step before it is clamped: 4.6
                                                           // becomes 5.
                                                           currentStep = clampStep (static_cast<int> (std::lround (value)));
                                                           repaint();
                                                       })),
      label (labelText),
      scheme (handleScheme),
      onBeforeEdit (std::move (beforeEdit))
{
    // The callback writes currentStep and repaints, so the first update is asked for in the body,
    // when the members are initialised.
    attachment->sendInitialUpdate();
}

// The bank form. The functions may be empty: without stepSource the drawbar remembers its own
// step, without stepTarget it cannot be changed, and without gesture its edits are not bracketed.
PhysicalDrawbarComponent::PhysicalDrawbarComponent (std::function<int()> stepSource, std::function<void (int)> stepTarget,
                                                    const juce::String& labelText, HandleColorScheme handleScheme,
                                                    std::function<void (bool)> gesture)
    : getStep (std::move (stepSource)),
      setStep (std::move (stepTarget)),
      onGesture (std::move (gesture)),
      label (labelText),
      scheme (handleScheme)
{
    if (getStep)
        currentStep = clampStep (getStep());
}

PhysicalDrawbarComponent::~PhysicalDrawbarComponent()
{
    // A drawbar removed mid-drag must not leave the host waiting for the end of the gesture.
    if (! isDragging)
        return;

    isDragging = false;
    if (attachment != nullptr)
        attachment->endGesture();
    else if (onGesture)
        onGesture (false);
}

// With a step source the value is asked for afresh each time, so a change made elsewhere shows at
// the next paint; currentStep serves when there is none.
int PhysicalDrawbarComponent::getCurrentStep() const
{
    return getStep ? clampStep (getStep()) : currentStep;
}

// Widths under 23 are drawn at scale 1. From there the scale follows the width, 35 giving 2, and
// it stops at 3.2, reached at a width of 56.
float PhysicalDrawbarComponent::scaleForWidth (float width) noexcept
{
    if (width < 23.0f)
        return 1.0f;
    return std::clamp (width / 17.5f, 1.0f, 3.2f);
}

// Gives the step for a pointer height, or -1 when the drawbar is too short to have any travel. At
// width 20 and height 120 the scale is 1 and the travel 100; y = 59.75 gives pos = 50, half the
// travel and so half of kMaxStep.
int PhysicalDrawbarComponent::stepForPointer (float y, float width, float height) noexcept
{
    const float s = scaleForWidth (width);
    const float travel = height - 1.5f * s - 16.5f * s - 2.0f * s;
    // Written as a negation so that a travel that is not a number is turned away too, before the
    // division.
    if (! (travel > 1.0f))
        return -1;

    // The pointer holds the middle of the handle, whose top rests 1.5 s below the slot at step 0.
    const float pos = std::clamp (y - 1.5f * s - 8.25f * s, 0.0f, travel);
    return clampStep (static_cast<int> (std::lround (pos / travel * static_cast<float> (kMaxStep))));
}

// Shortens just these four fractional labels by their closing mark, so "5 1/3'" reads "5 1/3"; a
// label such as "8'" keeps its mark.
juce::String PhysicalDrawbarComponent::handleText (const juce::String& labelText)
{
    for (const char* fractional : { "5 1/3'", "2 2/3'", "1 3/5'", "1 1/3'" })
        if (labelText == fractional)
            return labelText.dropLastCharacters (1);
    return labelText;
}

void PhysicalDrawbarComponent::setStepFromMouseY (float y)
{
    const int step = stepForPointer (y, static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    // Movement within one step ends here, so a drag sends one edit per step reached and not one
    // per mouse event.
    if (step < 0 || step == getCurrentStep())
        return;
    commitStep (step);
}

// Sends a step out in whichever form is in use. The attachment form does not touch currentStep
// here, since the attachment's callback sets it; the bank form stores the step itself.
void PhysicalDrawbarComponent::commitStep (int step)
{
    if (attachment != nullptr)
    {
        if (onBeforeEdit)
            onBeforeEdit();
        // A change during a drag joins the gesture opened by mouseDown. The wheel, a double-click
        // and a drag arriving from a neighbour find no open gesture here, so each such change is a
        // complete one.
        if (isDragging)
            attachment->setValueAsPartOfGesture (static_cast<float> (step));
        else
            attachment->setValueAsCompleteGesture (static_cast<float> (step));
        return;
    }

    if (! setStep)
        return;

    // Stored before the call, so that without a getStep anything setStep runs already reads the
    // new step.
    currentStep = step;
    setStep (step);
    repaint();
}

void PhysicalDrawbarComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e))
    {
        if (onRightClick)
            onRightClick();
        return;
    }

    // A further press during an open gesture does not begin a second one, which the single release
    // could not balance.
    if (! isDragging)
    {
        if (attachment != nullptr)
        {
            attachment->beginGesture();
            isDragging = true;
        }
        else if (onGesture)
        {
            onGesture (true);
            isDragging = true;
        }
    }

    // Comes after the gesture has begun, so the step set by the press itself belongs to it.
    setStepFromMouseY (e.position.y);
}

void PhysicalDrawbarComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (isPopupClick (e))
        return;

    if (e.position.x >= 0.0f && e.position.x <= static_cast<float> (getWidth()))
    {
        setStepFromMouseY (e.position.y);
        return;
    }

    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    // Sideways over a neighbour: that drawbar follows the pointer while the gesture stays here.
    const auto inParent = e.getEventRelativeTo (parent);
    // The position is converted to the neighbour's own coordinates, because its size decides which
    // step a height means. Anything other than a drawbar under the pointer, or nothing at all,
    // leaves this drawbar following it.
    if (auto* neighbour = dynamic_cast<PhysicalDrawbarComponent*> (parent->getComponentAt (inParent.getPosition())))
        neighbour->setStepFromMouseY (e.getEventRelativeTo (neighbour).position.y);
    else
        setStepFromMouseY (e.position.y);
}

void PhysicalDrawbarComponent::mouseUp (const juce::MouseEvent&)
{
    // Also covers the release after a popup click, which opened no gesture.
    if (! isDragging)
        return;

    if (attachment != nullptr)
    {
        attachment->endGesture();
        isDragging = false;
    }
    else if (onGesture)
    {
        isDragging = false;
        onGesture (false);
    }
}

void PhysicalDrawbarComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    // JUCE delivers the double-click after the second release, so the toggle is a gesture of its own
    // that starts from the step the second press set. The attachment brackets a complete change
    // itself; the bank form brackets it here, so the host never sees the toggle ungrouped.
    const int toggled = getCurrentStep() == 0 ? kMaxStep : 0;
    // Decided once, before the change, so that the opening and closing calls always match.
    const bool bracket = attachment == nullptr && ! isDragging && setStep && onGesture;
    if (bracket)
        onGesture (true);
    commitStep (toggled);
    if (bracket)
        onGesture (false);
}

void PhysicalDrawbarComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Only the sign of the wheel movement counts: each event moves one step, outwards for a
    // negative delta, and the clamp below stops it at either end.
    int change = 0;
    if (wheel.deltaY < 0.0f)
        change = 1;
    else if (wheel.deltaY > 0.0f)
        change = -1;
    else
        return;

    commitStep (clampStep (getCurrentStep() + change));
}

void PhysicalDrawbarComponent::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    const float s = scaleForWidth (w);
    const float cx = w * 0.5f;

    const float hw = std::min (w - 1.4f * s, 15.8f * s);
    const float sw = std::min (hw - 3.0f * s, 10.2f * s);
    const float handleHeight = 16.5f * s;
    // The 21.5 units are 4 above the handle at step 0, 16.5 for the handle and 1 left below it, so
    // at the last step the handle ends one unit above the bottom edge.
    const float pitch = (h - 21.5f * s) / static_cast<float> (kMaxStep);
    const int k = getCurrentStep();
    lastPaintedStep = k;
    const float kf = static_cast<float> (k);

    // The shaft ends 1.5 units below the handle's top edge, so the handle painted later hides its
    // end and no gap shows.
    const juce::Rectangle<float> shaft (cx - sw * 0.5f, 0.5f * s, sw, 3.5f * s + kf * pitch + 1.5f * s);
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    g.fillRect (shaft.translated (s, s));
    juce::ColourGradient chrome (juce::Colour (0xff949aa3), shaft.getX(), 0.0f, juce::Colour (0xffd5dbe3), shaft.getRight(), 0.0f, false);
    chrome.addColour (0.45, juce::Colour (0xfff2f6fa));
    g.setGradientFill (chrome);
    g.fillRect (shaft);
    g.setColour (juce::Colour (0xff23262a));
    g.drawRect (shaft, 0.65f * s);

    if (k > 0)
    {
        g.setFont (ConsoleFonts::bold (7.6f * s));
        for (int i = 1; i <= k; ++i)
        {
            // Number 1 sits next to the handle and the numbers rise towards the slot, so the one
            // nearest the slot is the current step: for i = k the band ends at 4 * s + pitch.
            const float bandBottom = 4.0f * s + kf * pitch - static_cast<float> (i - 1) * pitch;
            if (bandBottom <= 1.0f + 0.5f * s)
                continue;

            const float top = std::max (bandBottom - pitch + 0.4f * s, s);
            const float boxHeight = std::max (bandBottom - top - 0.4f * s, 1.5f * s);
            const juce::Rectangle<float> box (shaft.getX() + 1.1f * s, top, sw - 2.2f * s, boxHeight);
            g.setColour (juce::Colour (0xff141619));
            g.fillRect (box);
            // A band too low for the digits stays blank, while its dark box is still drawn.
            if (boxHeight >= 4.2f * s)
            {
                g.setColour (juce::Colour (0xfff0f4f8));
                g.drawText (juce::String (i), box.toNearestInt(), juce::Justification::centred, false);
            }
        }
    }

    // Painted after the shaft, so that the shaft appears to come out of the dark slot.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (0.0f, 0.0f, w, 2.2f * s);

    const auto& look = lookFor (scheme);
    const juce::Rectangle<float> handle (cx - hw * 0.5f, 4.0f * s + kf * pitch, hw, handleHeight);
    const float corner = 1.6f * s;
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillRoundedRectangle (handle.translated (0.5f * s, 2.2f * s), corner);

    juce::ColourGradient body (juce::Colour (look.top), 0.0f, handle.getY(), juce::Colour (look.bottom), 0.0f, handle.getBottom(), false);
    body.addColour (look.middleAt, juce::Colour (look.middle));
    g.setGradientFill (body);
    g.fillRoundedRectangle (handle, corner);

    g.setColour (juce::Colour (look.groove));
    const float grooveY = std::floor (handle.getBottom() - 5.0f * s);
    g.drawLine (handle.getX() + 0.8f * s, grooveY, handle.getRight() - 0.8f * s, grooveY);

    g.setColour (juce::Colour (look.highlight));
    g.fillRoundedRectangle (handle.getX() + 0.7f * s, handle.getBottom() - 4.2f * s, hw - 1.4f * s, 3.5f * s, 1.1f * s);

    const auto text = handleText (label);
    g.setColour (juce::Colour (look.text).withAlpha (look.textAlpha));
    g.setFont (ConsoleFonts::bold (labelSizeFor (scheme, text) * s));
    // The lowest 4.8 units are left out, which keeps the label clear of the highlight strip.
    const juce::Rectangle<float> textBox (handle.getX(), handle.getY(), hw, std::max (handleHeight - 4.8f * s, 0.0f));
    g.drawFittedText (text, textBox.toNearestInt(), juce::Justification::centred, 1, look.leastTextScale);

    g.setColour (juce::Colour (look.outline));
    g.drawRoundedRectangle (handle, look.outlineCorner * s, look.outlineThickness * s);
}
