#include "ui3d/views/rotary/RotaryCabinet3DView.h"

// The walnut cabinet around the mechanism.
namespace qrv::ui3d
{
void RotaryCabinet3DView::buildCabinetShellAndShelves3D()
{
}

void RotaryCabinet3DView::buildFrontWalnutLouverWall3D()
{
}
} // namespace qrv::ui3d
