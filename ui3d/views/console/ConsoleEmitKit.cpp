/*
 * Hands the view's drawing calls to the shared emitter and, when a recorder is attached, describes
 * them to it as well. Boxes, cylinders, disks and glows are recorded here before they are emitted,
 * while records of lines and polygons are made in PushForwarder's methods. The emitter also holds
 * the camera, so setupCameraBasis must load the current pose before points are projected. Label
 * tags take a separate path: their anchors are projected at once and kept as screen positions in a
 * fixed array.
 */
#include "ui3d/views/console/ConsoleSceneGeometry.h"

namespace qrv::ui3d
{
// Takes the eased pose, not the goal, so the picture follows the glide. The target's z is fixed at
// 0, as a pan moves it only in x and y. It must run again after camera.now or viewportRect
// changes, or project() still answers for the old view.
void QvConsoleInterior3DView::setupCameraBasis()
{
    const auto& pose = camera.now;
    emitter.camera.setup (emitter.getStyle(), { pose.target.x, pose.target.y, 0.0f }, pose.yaw, pose.pitch, pose.zoom, viewportRect);
}

juce::Point<float> QvConsoleInterior3DView::project (const Vec3& p, float& depth) const noexcept
{
    return emitter.camera.project (p, depth);
}

// Needed for polygons, whose push takes neither a normal nor a specular value: the builder shades
// the fill first and passes the result.
juce::Colour QvConsoleInterior3DView::shadeSurface (juce::Colour base, const Vec3& normal, float specular) const
{
    return emitter.shadeSurface (base, normal, specular);
}

// Makes no record itself, unlike the box and disk pushes; PushForwarder::line does that for lines.
void QvConsoleInterior3DView::pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, bool perspectiveWidth,
                                          float depthBias, int moduleIndex) const
{
    emitter.pushLine3D (a, b, colour, width, perspectiveWidth, depthBias, moduleIndex);
}

void QvConsoleInterior3DView::pushClippedConvexPoly3D (const Vec3* points, int count, juce::Colour fill, juce::Colour edge, float edgeWidth,
                                                       float depthBias, int moduleIndex) const
{
    emitter.pushClippedConvexPoly3D (points, count, fill, edge, edgeWidth, depthBias, moduleIndex);
}

void QvConsoleInterior3DView::pushBox3D (const Vec3& c, const Vec3& h, juce::Colour fill, juce::Colour edge, float specular, bool openTop,
                                         bool openFront, float depthBias, int moduleIndex) const
{
    // Recording comes before emitting, so the record does not depend on what the emitter does with
    // the box. The temporary array lives until the end of the full call, which keeps its pointer
    // valid. The open-top and open-front choices are not recorded.
    if (pushRecorder != nullptr)
        recordPush (ConsoleScenePush::Kind::Box, std::array<Vec3, 2> { c, h }.data(), 2, fill, edge, {}, specular, 0.0f, 0.0f, false, depthBias, moduleIndex);
    emitter.pushBox3D (c, h, fill, edge, specular, openTop, openFront, depthBias, moduleIndex);
}

void QvConsoleInterior3DView::pushVerticalCylinder3D (const Vec3& base, float radius, float height, int segments, juce::Colour side,
                                                      juce::Colour top, juce::Colour edge, float specular, float depthBias,
                                                      int moduleIndex) const
{
    // Radius and height go into the record's size and extent; the segment count and the specular
    // value are left out.
    if (pushRecorder != nullptr)
        recordPush (ConsoleScenePush::Kind::Cylinder, &base, 1, side, top, edge, radius, height, 0.0f, false, depthBias, moduleIndex);
    emitter.pushVerticalCylinder3D (base, radius, height, segments, side, top, edge, specular, depthBias, moduleIndex);
}

void QvConsoleInterior3DView::pushDiskX3D (float cx, float cy, float cz, float radius, float halfThickness, int segments, float startAngle,
                                           juce::Colour rimColour, juce::Colour face, juce::Colour edge, bool rotationMarks, float depthBias,
                                           int moduleIndex) const
{
    // Gathered into one Vec3 so that its address can serve as a one-point array for the record.
    const Vec3 centre { cx, cy, cz };
    if (pushRecorder != nullptr)
        recordPush (ConsoleScenePush::Kind::DiskX, &centre, 1, rimColour, face, edge, radius, halfThickness, startAngle, rotationMarks, depthBias,
                    moduleIndex);
    emitter.pushDiskX3D (centre, radius, halfThickness, segments, startAngle, rimColour, face, edge, rotationMarks, depthBias, moduleIndex);
}

void QvConsoleInterior3DView::pushDiskZ3D (float cx, float cy, float cz, float radius, float halfThickness, int segments,
                                           juce::Colour rimColour, juce::Colour face, juce::Colour edge, float depthBias,
                                           int moduleIndex) const
{
    const Vec3 centre { cx, cy, cz };
    // A z-disk has no start angle or rotation marks, so its record holds 0 and false there.
    if (pushRecorder != nullptr)
        recordPush (ConsoleScenePush::Kind::DiskZ, &centre, 1, rimColour, face, edge, radius, halfThickness, 0.0f, false, depthBias, moduleIndex);
    emitter.pushDiskZ3D (centre, radius, halfThickness, segments, rimColour, face, edge, depthBias, moduleIndex);
}

void QvConsoleInterior3DView::pushGlow3D (const Vec3& worldCentre, float worldRadius, float aspect, juce::Colour core, juce::Colour halo,
                                          float bias) const
{
    // A glow belongs to no assembly, hence noModule; its radius and aspect are stored as size and
    // extent.
    if (pushRecorder != nullptr)
        recordPush (ConsoleScenePush::Kind::Glow, &worldCentre, 1, core, halo, {}, worldRadius, aspect, 0.0f, false, bias, noModule);
    emitter.pushGlow3D (worldCentre, worldRadius, aspect, core, halo, bias);
}

// Adds a tag only if its anchor projects, so a rejected anchor uses no slot. Once kMaxTags are
// held, later tags are dropped and the earlier ones stay. The id is stored in 16 bits and must lie
// within 0 to 65535.
void QvConsoleInterior3DView::addTag3D (int labelId, const Vec3& anchor, juce::Colour colour) const
{
    if (! tagsEnabled || tagCount >= kMaxTags)
        return;
    juce::Point<float> s;
    float depth = 0.0f;
    if (emitter.projectAnchor (anchor, s, depth))
        tags[(size_t) tagCount++] = { s.x, s.y, (std::uint16_t) labelId, colour };
}

// Calls recordPush without testing for a recorder, since that method returns at once when there is
// none.
void QvConsoleInterior3DView::PushForwarder::line (Vec3 a, Vec3 b, juce::Colour colour, float width, bool perspectiveWidth, float depthBias,
                                                   int moduleIndex)
{
    view.recordPush (ConsoleScenePush::Kind::Line, std::array<Vec3, 2> { a, b }.data(), 2, colour, {}, {}, width, 0.0f, 0.0f, perspectiveWidth,
                     depthBias, moduleIndex);
}

void QvConsoleInterior3DView::PushForwarder::polygon (const Vec3* points, int count, juce::Colour fill, juce::Colour edge, float edgeWidth,
                                                      float depthBias, int moduleIndex)
{
    view.recordPush (ConsoleScenePush::Kind::Polygon, points, count, fill, edge, {}, edgeWidth, 0.0f, 0.0f, false, depthBias, moduleIndex);
}

void QvConsoleInterior3DView::recordPush (ConsoleScenePush::Kind kind, const Vec3* points, int count, juce::Colour colour,
                                          juce::Colour second, juce::Colour third, float size, float extent, float angle, bool flag,
                                          float depthBias, int moduleIndex) const
{
    if (pushRecorder == nullptr)
        return;
    // The values follow the member order of ConsoleScenePush, so a member added or moved there
    // must be matched here. The count and the points start empty and are filled below.
    ConsoleScenePush push { kind, 0, {}, colour, second, third, size, extent, angle, flag, depthBias, moduleIndex };
    // The record has room for eight points: of a polygon with ten corners the first eight are
    // kept, and the copy below stays within the array.
    push.count = std::min (count, (int) push.points.size());
    for (int i = 0; i < push.count; ++i)
        push.points[(size_t) i] = { points[i].x, points[i].y, points[i].z };
    // push is a local, so a recorder that wants it after this call must copy it. Its points are
    // copies too and do not refer to the caller's array.
    pushRecorder->record (push);
}
} // namespace qrv::ui3d
