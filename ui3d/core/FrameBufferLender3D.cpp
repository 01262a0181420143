#include "ui3d/core/FrameBufferLender3D.h"

#include "ui3d/core/FrameClock3D.h"

#include <algorithm>
#include <utility>

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

namespace qrv::ui3d
{
namespace
{
double surfacePixelsFor (int viewWidth, int viewHeight) noexcept
{
    const auto surface = SoftwareZBuffer3D::FrameBuffers::surfaceFor (viewWidth, viewHeight);
    return (double) surface.x * (double) surface.y;
}
} // namespace

void FrameBufferLender3D::lendTo (WorkbenchView3D* view)
{
    if (view == lentTo)
        return;
    if (lentTo != nullptr)
        lentTo->exchangeFrameBuffers (spare);
    lentTo = view;
    if (lentTo != nullptr)
    {
        spare.fitFor (viewWidth, viewHeight);
        lentTo->releaseFrameBuffers();
        lentTo->exchangeFrameBuffers (spare);
        noteSizeKept();
    }
}

void FrameBufferLender3D::sizeFor (int width, int height)
{
    if (width == viewWidth && height == viewHeight)
        return;
    viewWidth = width;
    viewHeight = height;
    noteSizeKept();
    sizeChangedMs = FrameClock3D::nowMs();
    sizeSettling = true;
}

void FrameBufferLender3D::noteSizeKept() noexcept
{
    if (! keepsASet())
        return;
    keptForWidth = std::max (keptForWidth, viewWidth);
    keptForHeight = std::max (keptForHeight, viewHeight);
}

void FrameBufferLender3D::settleIfStill()
{
    // A clock that cannot tell how long it has been settles at once.
    if (! sizeSettling || FrameClock3D::nowMs() - sizeChangedMs < kSettleMs)
        return;
    sizeSettling = false;
    if (keepsASet() && surfacePixelsFor (keptForWidth, keptForHeight) > kRemakeAboveNeed * surfacePixelsFor (viewWidth, viewHeight))
        makeAnew();
}

void FrameBufferLender3D::makeAnew()
{
    // Freed and made anew rather than kept: they would hold a larger window's memory in a small one, with
    // the pages of the smaller sets freed as it grew left in the allocator's heap. The primitive stores
    // reserved after the old pages went back take none until a frame fills them.
    auto* const view = lentTo;
    release();
    if (view != nullptr)
        spare.reservePrimitiveStores();
    lendTo (view);
}

void FrameBufferLender3D::release()
{
    lendTo (nullptr);
    const bool held = spare.holdsAny();
    {
        SoftwareZBuffer3D::FrameBuffers none;
        std::swap (spare, none);
    }
    keptForWidth = keptForHeight = 0;
    if (! held)
        return;
    ++setsFreed;
   #if defined(__GLIBC__)
    // Blocks below the allocator's mapping threshold (which rises with every large block freed) stay
    // in its heap for reuse: it hands their whole pages back only when asked.
    malloc_trim (0);
   #endif
}
} // namespace qrv::ui3d
