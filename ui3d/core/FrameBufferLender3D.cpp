#include "ui3d/core/FrameBufferLender3D.h"

#include <utility>

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

namespace qrv::ui3d
{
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
    }
}

void FrameBufferLender3D::sizeFor (int width, int height)
{
    if (width == viewWidth && height == viewHeight)
        return;
    viewWidth = width;
    viewHeight = height;
    // Freed and made anew: kept, they would hold a large window's memory in a small one; grown, they would
    // leave the freed smaller ones' pages in the allocator's heap. The view on screen is lent the new set
    // before it is laid out at the new size, which makes its surface; the primitive stores reserved after
    // the old pages went back take none until a frame fills them.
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
   #if defined(__GLIBC__)
    // Blocks below the allocator's mapping threshold (which rises with every large block freed) stay
    // in its heap for reuse: it hands their whole pages back only when asked.
    if (held)
        malloc_trim (0);
   #else
    juce::ignoreUnused (held);
   #endif
}
} // namespace qrv::ui3d
