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
    // How long the size stays unchanged before the set is made anew for it: longer than the pause
    // between two sizes of a dragged window edge, short enough that memory follows the window soon after.
    static constexpr double kSettleMs = 400.0;
    // How many times the surface pixels a settled size needs the set must have grown to before it is made
    // anew: a set freed and made again costs a frame all its pages, worth it only for a clear gain. The
    // pages a set holds are those its surface grew over; the room beyond them was never touched.
    static constexpr double kRemakeAboveNeed = 1.5;

    // The view that draws with the buffers from now on (null: none). The view before gives them back
    // once its bands are done; the view lent them gives up any of its own first, so views off screen
    // hold none.
    void lendTo (WorkbenchView3D* view);
    // The size of the views lent the buffers. While it changes the set is kept, as freeing and making it
    // at every size of a dragged edge would fault in all its pages for each: a larger size grows it as the
    // view lent it is laid out, a smaller one draws in what it holds. settleIfStill makes it anew later.
    void sizeFor (int viewWidth, int viewHeight);
    // From every tick: once the size has stayed unchanged for kSettleMs since it last changed, a set made
    // for more than kRemakeAboveNeed times the surface the size needs is freed as release frees it and
    // made anew at the size by the next frame, so that what it holds follows the deck's size and not the
    // largest it had. Times are the workbench clock's.
    void settleIfStill();
    // Takes the buffers back and frees them, and the allocator hands its free pages back to the system.
    void release();
    // Whether the lender has buffers that are not lent.
    bool holdsBuffers() const noexcept { return spare.holdsAny(); }

private:
    friend struct FrameBufferLender3DTestAccess;  // tests count the sets freed

    bool keepsASet() const noexcept { return lentTo != nullptr || spare.holdsAny(); }
    // The size is one the set kept may have grown to.
    void noteSizeKept() noexcept;
    // Frees the set and lends the view on screen a new one at the current size.
    void makeAnew();

    SoftwareZBuffer3D::FrameBuffers spare;  // the set while no view has it; empty while lent
    WorkbenchView3D* lentTo = nullptr;
    int viewWidth = 0, viewHeight = 0;
    int keptForWidth = 0, keptForHeight = 0;  // the largest sizes the set kept was lent at since it was made
    double sizeChangedMs = 0.0;
    bool sizeSettling = false;  // the size changed and has not yet been still for kSettleMs
    int setsFreed = 0;          // with their pages handed back
};
} // namespace qrv::ui3d
