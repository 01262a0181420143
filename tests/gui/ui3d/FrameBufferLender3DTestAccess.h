#pragma once

#include "ui3d/core/FrameBufferLender3D.h"

namespace qrv::ui3d
{
// The lender's count of the sets it freed and handed the pages of back, for tests.
struct FrameBufferLender3DTestAccess
{
    explicit FrameBufferLender3DTestAccess (const FrameBufferLender3D& l) noexcept : lender (l) {}

    int setsFreed() const noexcept { return lender.setsFreed; }

    const FrameBufferLender3D& lender;
};
} // namespace qrv::ui3d
