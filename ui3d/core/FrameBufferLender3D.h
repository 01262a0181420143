#pragma once

#include "ui3d/core/SoftwareZBuffer3D.h"
#include "ui3d/core/WorkbenchView3D.h"

namespace qrv::ui3d
{
// The one set of frame buffers that views shown one at a time draw with, lent to the view on screen: a
// switch to another view draws into pages already in use instead of faulting in a new surface, depth
// buffer and stores. Held by value by the deck that shows the views. Message thread only.
class FrameBufferLender3D
{
public:
    // The view that draws with the buffers from now on (null: none). The view before gives them back
    // once its bands are done; the view lent them gives up any of its own first, so views off screen
    // hold none.
    void lendTo (WorkbenchView3D* view);
    // The size of the views lent the buffers: at a new size the buffers made for the old one are freed as
    // release frees them, and made anew at the new one by the next frame, so that what they hold follows
    // the deck's size and not the largest it had.
    void sizeFor (int viewWidth, int viewHeight);
    // Takes the buffers back and frees them, and the allocator hands its free pages back to the system.
    void release();
    // Whether the lender has buffers that are not lent.
    bool holdsBuffers() const noexcept { return spare.holdsAny(); }

private:
    SoftwareZBuffer3D::FrameBuffers spare;  // the set while no view has it; empty while lent
    WorkbenchView3D* lentTo = nullptr;
    int viewWidth = 0, viewHeight = 0;
};
} // namespace qrv::ui3d
