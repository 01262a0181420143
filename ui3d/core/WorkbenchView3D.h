#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui3d/core/EmitterStyle3D.h"
#include "ui3d/core/PictureKey3D.h"
#include "ui3d/core/SceneEmitter3D.h"
#include "ui3d/core/SoftwareZBuffer3D.h"
#include "ui3d/core/TouchPinchGesture.h"
#include "ui3d/core/Vec3.h"

namespace qrv::ui3d
{
// What every workbench view keeps around its scene: the z-buffer the scene is drawn into, the emit kit in
// the view's style, and the tags and camera reset the deck drives the same way in every tab.
// Message thread only.
class WorkbenchView3D : public juce::Component
{
public:
    using Vec3 = qrv::ui3d::Vec3;

    // Repaints only when the tags change.
    void setTagsEnabled (bool on)
    {
        if (tagsEnabled == on)
            return;
        tagsEnabled = on;
        repaint();
    }

    virtual void resetCameraToDefaults() = 0;

protected:
    // Opaque unless a view says otherwise: the views paint every pixel of their bounds.
    explicit WorkbenchView3D (StyledView style) : emitter { zbuffer, emitterStyleOf (style) } { setOpaque (true); }

    bool tagsEnabled = false;
    // Mutable so that const scene builders may push into the frame.
    mutable SoftwareZBuffer3D zbuffer;
    mutable SceneEmitter3D emitter;
};
} // namespace qrv::ui3d
