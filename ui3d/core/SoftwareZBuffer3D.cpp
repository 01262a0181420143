#include "ui3d/core/SoftwareZBuffer3D.h"

#include "ui3d/core/BorrowedPixels.h"
#include "ui3d/core/ThreadClocks.h"
#include "ui3d/core/ZBufferPixelLoops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define QRV_ZBUFFER_SSE2 1
#endif

namespace qrv::ui3d
{
namespace
{
constexpr float kNearestDepth = 0.08f;           // depth + bias never nearer than this: inverse depth stays finite
constexpr float kSubmissionNudge = 1.2e-7f;      // per submission index: later coplanar opaque surfaces win
constexpr float kPolyBiasLimit = 0.06f;
constexpr float kGlowBiasNear = -0.07f, kGlowBiasFar = 0.04f;
constexpr float kDegenerate = 1e-5f;             // triangle area and height below which nothing is covered
constexpr float kMinLineLength = 0.05f;          // view pixels
constexpr float kMinLineWidth = 0.75f;           // view pixels
constexpr float kLineEndExtension = 0.25f;       // view pixels past each end, so joined lines meet
constexpr float kMinGlowRadius = 0.1f;           // view pixels, at submission
constexpr float kMinGlowRasterRadius = 0.5f;     // internal pixels, at rasterisation
constexpr std::uint8_t kOpaqueAlpha = 0xF8;
constexpr int kMaxPolyVertices = 8;
// The largest frame presented by a 2x2 box average: a surface within a pixel of twice it.
constexpr int kLargestAveragedWidth = (SoftwareZBuffer3D::kMaxSurfaceWidth + 1) / 2;
constexpr int kLargestAveragedHeight = (SoftwareZBuffer3D::kMaxSurfaceHeight + 1) / 2;
// Opaque triangles the bands are given at a time while the scene is submitted: often enough that they
// keep up, seldom enough that the line the count lies on is not handed to and fro with every polygon.
constexpr std::size_t kPublishedTriBatch = 64;

// A frame's primitives go into lines the last frames' bands read on other cores: asking for each line
// for writing a little ahead of its stores lets the claims overlap instead of each store waiting for
// its line in turn.
template <typename Primitive>
inline void claimAheadForWriting (const std::vector<Primitive>& primitives) noexcept
{
    constexpr std::size_t kAheadBytes = 1024, kLine = 64;
    const std::size_t ahead = primitives.size() + (kAheadBytes + sizeof (Primitive) - 1) / sizeof (Primitive);
    if (ahead >= primitives.capacity())
        return;
    const auto* from = reinterpret_cast<const char*> (primitives.data() + ahead);
    for (std::size_t offset = 0; offset < sizeof (Primitive); offset += kLine)
    {
       #if defined(__x86_64__)
        // A read prefetch would only share the line, and the store would still wait to own it. Processors
        // without the instruction run it as a no-op.
        asm volatile ("prefetchw %0" : : "m" (*(from + offset)));
       #else
        __builtin_prefetch (from + offset, 1, 3);
       #endif
    }
}

float invDepthOf (float depth, float bias) noexcept
{
    return 1.0f / std::max (depth + bias, kNearestDepth);
}

// The first pixel whose centre lies at or after edge, limited to 0..limit. Coordinates may be far
// outside the surface (or NaN from degenerate arithmetic), so the limit applies before the conversion.
// This is ceil (edge - 0.5) clamped, without a library call per span end.
int firstPixelFrom (float edge, int limit) noexcept
{
    const float v = edge - 0.5f;
    if (! (v > 0.0f))
        return 0;
    if (v > (float) (limit - 1))
        return limit;
    const int truncated = (int) v;
    return truncated + ((float) truncated < v ? 1 : 0);
}

// Truncates after bounding, for view coordinates that are finite but may be huge.
int boundedTrunc (float v) noexcept
{
    constexpr float limit = 1.0e8f;
    return (int) std::clamp (v, -limit, limit);
}

bool allFinite (std::initializer_list<float> values) noexcept
{
    for (auto v : values)
        if (! std::isfinite (v))
            return false;
    return true;
}

inline std::uint32_t* pixelRow (const juce::Image::BitmapData& pixels, int y) noexcept
{
    return reinterpret_cast<std::uint32_t*> (pixels.data + (size_t) y * (size_t) pixels.lineStride);
}

// Translucent primitives are drawn in depth order, which jumps around the list they were submitted
// in: ask for the one a few places on while this one is drawn.
constexpr size_t kPrefetchPrimsAhead = 4;

template <typename Primitive>
inline void prefetchPrimitive ([[maybe_unused]] const Primitive& prim) noexcept
{
   #if QRV_ZBUFFER_SSE2
    const auto* first = reinterpret_cast<const char*> (&prim);
    for (size_t offset = 0; offset < sizeof (Primitive); offset += 64)
        _mm_prefetch (first + offset, _MM_HINT_T0);
   #endif
}

// Walks the pixels a triangle covers, row by row: a pixel belongs to the triangle when its centre
// lies in the half-open span between the edges, so triangles sharing an edge never both take it.
// spanFn (row, firstColumn, endColumn, zAtFirstColumn, dzdx) gets each non-empty span of the rows
// rowBegin to rowEnd with the inverse depth interpolated as a screen-space plane.
template <typename SpanFn>
inline void forEachSpan (float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                         int width, int rowBegin, int rowEnd, SpanFn&& spanFn) noexcept
{
    float xs[3] = { x0, x1, x2 }, ys[3] = { y0, y1, y2 };
    int top = 0, mid = 1, bot = 2;
    if (ys[mid] < ys[top]) std::swap (mid, top);
    if (ys[bot] < ys[mid]) std::swap (bot, mid);
    if (ys[mid] < ys[top]) std::swap (mid, top);

    const float xt = xs[top], yt = ys[top], xm = xs[mid], ym = ys[mid], xb = xs[bot], yb = ys[bot];
    // Every band meets every triangle: one outside its rows costs no more than this.
    const int rowFirst = std::max (firstPixelFrom (yt, rowEnd), rowBegin);
    const int rowStop = firstPixelFrom (yb, rowEnd);
    if (rowFirst >= rowStop)
        return;

    const float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (! (std::abs (area) >= kDegenerate))
        return;
    if (! (yb - yt >= kDegenerate))
        return;

    const float dzdx = ((y2 - y0) * (z1 - z0) - (y1 - y0) * (z2 - z0)) / area;
    const float dzdy = ((x1 - x0) * (z2 - z0) - (x2 - x0) * (z1 - z0)) / area;

    const float longSlope = (xb - xt) / (yb - yt);
    const bool upperUsable = ym - yt > kDegenerate;
    const bool lowerUsable = yb - ym > kDegenerate;
    const float upperSlope = upperUsable ? (xm - xt) / (ym - yt) : 0.0f;
    const float lowerSlope = lowerUsable ? (xb - xm) / (yb - ym) : 0.0f;

    for (int r = rowFirst; r < rowStop; ++r)
    {
        const float yc = (float) r + 0.5f;
        const float xLong = xt + (yc - yt) * longSlope;
        float xShort = xm;
        if (yc < ym && upperUsable)
            xShort = xt + (yc - yt) * upperSlope;
        else if (yc >= ym && lowerUsable)
            xShort = xm + (yc - ym) * lowerSlope;

        const int c0 = firstPixelFrom (std::min (xLong, xShort), width);
        const int c1 = firstPixelFrom (std::max (xLong, xShort), width);
        if (c0 >= c1)
            continue;

        const float z = z0 + ((float) c0 + 0.5f - x0) * dzdx + (yc - y0) * dzdy;
        spanFn (r, c0, c1, z, dzdx);
    }
}

// The inverse-depth plane through a triangle: gradients along x and y. False for a degenerate triangle.
struct DepthPlane
{
    float dzdx = 0.0f, dzdy = 0.0f;
};

inline bool depthPlaneOf (float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                          DepthPlane& plane) noexcept
{
    const float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (! (std::abs (area) >= kDegenerate))
        return false;
    plane.dzdx = ((y2 - y0) * (z1 - z0) - (y1 - y0) * (z2 - z0)) / area;
    plane.dzdy = ((x1 - x0) * (z2 - z0) - (x2 - x0) * (z1 - z0)) / area;
    return true;
}

// Whether the fan of a polygon can be drawn in one walk: the outline turns one way only and rises and
// falls once (convex and simple), and every vertex lies on the plane of the first triangle, so one plane
// gives each pixel the depth its own triangle would.
bool fanDrawsAsOnePolygon (const float* xs, const float* ys, const float* zs, int count) noexcept
{
    constexpr float kPlanarTolerance = 1.0e-5f;  // relative; far below any depth bias a scene uses
    DepthPlane plane;
    if (count < 4 || ! depthPlaneOf (xs[0], ys[0], zs[0], xs[1], ys[1], zs[1], xs[2], ys[2], zs[2], plane))
        return false;
    for (int k = 3; k < count; ++k)
    {
        const float predicted = zs[0] + (xs[k] - xs[0]) * plane.dzdx + (ys[k] - ys[0]) * plane.dzdy;
        if (! (std::abs (predicted - zs[k]) <= kPlanarTolerance * std::abs (zs[k])))
            return false;
    }

    int turnSign = 0, verticalTurns = 0, lastRise = 0;
    for (int i = 0; i < count; ++i)
    {
        const int j = (i + 1) % count, k = (i + 2) % count;
        const float cross = (xs[j] - xs[i]) * (ys[k] - ys[j]) - (ys[j] - ys[i]) * (xs[k] - xs[j]);
        const int sign = cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
        if (sign != 0)
        {
            if (turnSign != 0 && sign != turnSign)
                return false;
            turnSign = sign;
        }
    }
    // Counted along the outline from its first side: round the closed outline the count is even, so at
    // most two here is at most two round it.
    for (int i = 0; i < count; ++i)
    {
        const float dy = ys[(i + 1) % count] - ys[i];
        const int rise = dy > 0.0f ? 1 : (dy < 0.0f ? -1 : 0);
        if (rise != 0)
        {
            if (lastRise != 0 && rise != lastRise)
                ++verticalTurns;
            lastRise = rise;
        }
    }
    return turnSign != 0 && verticalTurns <= 2;
}

// The pixels of a convex polygon, row by row between its two boundary chains from the top vertex down
// to the bottom one. Each boundary edge is evaluated from its upper end and owns the rows from its upper
// end's to its lower end's, exactly as a triangle's edge is, so the polygon covers the very pixels of its
// fan of triangles and the interior diagonals cost nothing. Only the rows rowBegin to rowEnd are walked;
// an edge's rows are found from the row alone, so any first row finds the edges the whole walk would.
template <typename SpanFn>
inline void forEachPolygonSpan (const float* xs, const float* ys, const float* zs, int count, int width, int rowBegin,
                                int rowEnd, SpanFn&& spanFn) noexcept
{
    int top = 0, bottom = 0;
    for (int i = 1; i < count; ++i)
    {
        if (ys[i] < ys[top]) top = i;
        if (ys[i] > ys[bottom]) bottom = i;
    }
    const int rowFirst = std::max (firstPixelFrom (ys[top], rowEnd), rowBegin);
    const int rowStop = firstPixelFrom (ys[bottom], rowEnd);
    if (rowFirst >= rowStop)
        return;

    DepthPlane plane;
    if (! depthPlaneOf (xs[0], ys[0], zs[0], xs[1], ys[1], zs[1], xs[2], ys[2], zs[2], plane))
        return;
    if (! (ys[bottom] - ys[top] >= kDegenerate))
        return;

    // A chain's current edge, entered by value: the walk's state stays in its own locals whatever a link
    // inlines, rather than going out through a reference and being read back.
    struct Edge
    {
        int upper, lower, rowEnd;
        float slope;
    };
    const auto edgeFrom = [xs, ys, count, rowEnd] (int upper, int step) noexcept {
        const int lower = (upper + step + count) % count;
        const float dy = ys[lower] - ys[upper];
        const float slope = dy > kDegenerate ? (xs[lower] - xs[upper]) / dy : 0.0f;
        return Edge { upper, lower, firstPixelFrom (ys[lower], rowEnd), slope };
    };
    Edge forward = edgeFrom (top, 1);
    Edge backward = edgeFrom (top, -1);

    // Row by row in runs over which neither chain changes edge, so a run's loop holds its few constants.
    for (int r = rowFirst; r < rowStop;)
    {
        while (r >= forward.rowEnd && forward.lower != bottom)
            forward = edgeFrom (forward.lower, 1);
        while (r >= backward.rowEnd && backward.lower != bottom)
            backward = edgeFrom (backward.lower, -1);
        int runEnd = rowStop;
        if (forward.lower != bottom) runEnd = std::min (runEnd, forward.rowEnd);
        if (backward.lower != bottom) runEnd = std::min (runEnd, backward.rowEnd);

        const float xf = xs[forward.upper], yf = ys[forward.upper], slopeF = forward.slope;
        const float xb = xs[backward.upper], yb = ys[backward.upper], slopeB = backward.slope;
        for (; r < runEnd; ++r)
        {
            const float yc = (float) r + 0.5f;
            const float xForward = xf + (yc - yf) * slopeF;
            const float xBackward = xb + (yc - yb) * slopeB;
            const int c0 = firstPixelFrom (std::min (xForward, xBackward), width);
            const int c1 = firstPixelFrom (std::max (xForward, xBackward), width);
            if (c0 >= c1)
                continue;

            const float z = zs[0] + ((float) c0 + 0.5f - xs[0]) * plane.dzdx + (yc - ys[0]) * plane.dzdy;
            spanFn (r, c0, c1, z, plane.dzdx);
        }
    }
}

} // namespace

// The spans of a pass in the order the walks find them, drawn a group at a time: the walks run on ahead
// of the pixel loops without waiting for pixels, and each span's loop starts from values at hand rather
// than at the end of its edge arithmetic. The pixels see the same spans in the same order.
struct SoftwareZBuffer3D::SpanQueue
{
    static constexpr int kSpans = 64;

    std::array<ZBufferSpan, kSpans> spans;
    int count = 0;
    bool translucent = false;  // blended without writing depth, rather than depth-tested and stored
};

// The frame's rows and the band of them a thread draws, with the spans found and not yet drawn and the
// pixel loops that draw them.
struct SoftwareZBuffer3D::SurfaceRows : ZBufferRows
{
    SpanQueue* queue;
    const ZBufferPixelLoops* loops;
    int rowBegin, rowEnd;
};

// Where a frame at twice its drawn size is averaged into: the paint's own pixels, or else a view-sized
// image open for writing.
struct SoftwareZBuffer3D::BoxAverageTarget
{
    const FrameTarget* paint;
    const juce::Image::BitmapData* pixels;
    bool withAlpha;
    juce::Rectangle<int> area;  // the view pixels it is drawn into
};

// A closing frame as its bands see it. Band boundaries fall on even surface rows, so each averaged row
// reads the two surface rows its own band drew.
struct SoftwareZBuffer3D::BandedFrame final : ZBufferBandJob
{
    BandedFrame (SoftwareZBuffer3D& owner, const ZBufferRows& surfaceRows, int bandCount, bool clearWrittenOnly,
                 const BoxAverageTarget* boxAverage) noexcept
        : zbuffer (owner), rows (surfaceRows), bands (bandCount), writtenOnly (clearWrittenOnly), average (boxAverage),
          opaqueTris (owner.buffers.opaqueTris.data())
    {
    }

    void drawBand (int band) noexcept override
    {
        // The first band claimed submits the scene it was given: every other band waits for its triangles.
        if (band == 0 && scene != nullptr)
        {
            scene->submit();
            zbuffer.closeSubmission (average);
        }
        // When the band was begun, and its own processor time: a band whose thread waited for a core
        // did no more work, nor did one looking for the scene's next triangles.
        zbuffer.bandStarts[(size_t) band] = monotonicNanoseconds() - begun;
        const auto start = threadNanoseconds();
        std::int64_t looked = 0, translucentStart = 0;
        zbuffer.drawBand (*this, band, looked, translucentStart);
        const auto end = threadNanoseconds();
        zbuffer.bandTimes[(size_t) band] = std::max (end - start - looked, std::int64_t { 1 });
        zbuffer.bandTimesAfterClose[(size_t) band] = end - translucentStart;
    }

    // The first surface row of a band; band `bands` gives the surface's height.
    int firstRowOf (int band) const noexcept { return zbuffer.balance.firstRowOf (band); }

    SoftwareZBuffer3D& zbuffer;
    ZBufferRows rows;
    int bands;
    bool writtenOnly;  // the rows hold this frame's background outside what the last frame wrote
    const BoxAverageTarget* average;  // set by the submission's close, before the bands read it
    // Where the opaque triangles are stored, which stays put for the frame (their buffer is reserved
    // whole): read through the vector, the bands would share the line it counts its size on with
    // every store of the submission.
    const OpaqueTri* opaqueTris;
    ZBufferScene3D* scene = nullptr;  // submitted by the first band's thread, when given
    std::int64_t begun = monotonicNanoseconds();  // the moment its bands were set going
};

// The resampler reads a surface row past the rows of the area's band: the surface is drawn whole first.
struct SoftwareZBuffer3D::ResampledBands final : ZBufferBandJob
{
    ResampledBands (SoftwareZBuffer3D& owner, juce::Rectangle<int> presented, int bandCount) noexcept
        : zbuffer (owner), area (presented), bands (bandCount)
    {
    }

    void drawBand (int band) noexcept override
    {
        const int height = area.getHeight(), firstRow = band * height / bands, endRow = (band + 1) * height / bands;
        auto& image = zbuffer.buffers.resampledImage;
        image.drawRows (zbuffer.buffers.surface, zbuffer.surfaceWidth, zbuffer.surfaceHeight, firstRow, endRow);
        if (paint != nullptr)
            for (int row = firstRow; row < endRow; ++row)
                paint->writeRow (row, image.areaRow (row), FrameTarget::Rows::withAlpha);
    }

    SoftwareZBuffer3D& zbuffer;
    juce::Rectangle<int> area;
    int bands;
    const FrameTarget* paint = nullptr;  // the rows go straight into the paint's pixels
};

// Where a started frame goes once its bands are done, and what they draw with meanwhile.
struct SoftwareZBuffer3D::StartedFrame
{
    enum class Present : std::uint8_t { nothing, intoPaint, throughImage, resampled };

    Present present = Present::nothing;
    juce::Rectangle<int> area;
    std::optional<juce::Image::BitmapData> surfacePixels;
    std::optional<juce::Image::BitmapData> imagePixels;  // of the image the box average goes into, when not the paint's
    const juce::Image* image = nullptr;                   // that image
    BoxAverageTarget average {};
    std::optional<BandedFrame> frame;
    bool paintsBeside = false;  // the paint draws between startFrame and finishAndPresent
    bool streamed = false;      // its bands were set going at beginFrame
};

SoftwareZBuffer3D::SoftwareZBuffer3D() : pixelLoops (&fastestPixelLoops()), started (std::make_unique<StartedFrame>())
{
    buffers.reservePrimitiveStores();
}

void SoftwareZBuffer3D::FrameBuffers::reservePrimitiveStores()
{
    for (auto* tris : { &opaqueTris, &earlierOpaqueTris })
        tris->reserve ((size_t) kOpaqueTriBudget);
    for (auto* prims : { &transPrims, &earlierTransPrims })
        prims->reserve ((size_t) kTransPrimBudget);
    transRows.reserve ((size_t) kTransPrimBudget);
    transOrder.reserve ((size_t) kTransPrimBudget);
    transOrderScratch.reserve ((size_t) kTransPrimBudget);
}

SoftwareZBuffer3D::~SoftwareZBuffer3D()
{
    finishRender();  // a frame begun and never presented has bands waiting for the rest of its submission
}

void SoftwareZBuffer3D::prepare (int width, int height, int scale)
{
    finishRender();
    supersample = std::clamp (scale, 1, kMaxSupersample);
    const auto w = (int) std::clamp ((long long) width * supersample, (long long) kMinSurfaceSide, (long long) kMaxSurfaceWidth);
    const auto h = (int) std::clamp ((long long) height * supersample, (long long) kMinSurfaceSide, (long long) kMaxSurfaceHeight);

    if (! released && (w > buffers.allocWidth || h > buffers.allocHeight || ! buffers.surface.isValid()))
        growSurface (w, h);

    surfaceWidth = w;
    surfaceHeight = h;
}

void SoftwareZBuffer3D::releaseBuffers()
{
    FrameBuffers none;
    exchangeBuffers (none);
}

void SoftwareZBuffer3D::exchangeBuffers (FrameBuffers& others)
{
    // The bands draw into the surface and read the primitives until the frame is finished.
    finishRender();
    auto& frame = *started;
    frame.imagePixels.reset();
    frame.present = StartedFrame::Present::nothing;
    frameTarget.close();

    std::swap (buffers, others);
    released = ! buffers.holdsAny();
    drawnDepthWidth = drawnDepthHeight = 0;
}

bool SoftwareZBuffer3D::holdsBuffers() const noexcept
{
    return buffers.holdsAny();
}

bool SoftwareZBuffer3D::FrameBuffers::holdsAny() const noexcept
{
    return surface.isValid() || presentImage.isValid() || opaquePresentImage.isValid() || resampledImage.holdsPixels()
           || depthBuffer != nullptr || opaqueTris.capacity() > 0 || earlierOpaqueTris.capacity() > 0
           || transPrims.capacity() > 0 || earlierTransPrims.capacity() > 0;
}

void SoftwareZBuffer3D::FrameBuffers::fitFor (int viewWidth, int viewHeight) noexcept
{
    const auto least = surfaceFor (viewWidth, viewHeight);
    leastWidth = least.x;
    leastHeight = least.y;
}

juce::Point<int> SoftwareZBuffer3D::FrameBuffers::surfaceFor (int viewWidth, int viewHeight) noexcept
{
    return { (int) std::clamp ((long long) viewWidth * kMaxSupersample, 0ll, (long long) kMaxSurfaceWidth),
             (int) std::clamp ((long long) viewHeight * kMaxSupersample, 0ll, (long long) kMaxSurfaceHeight) };
}

void SoftwareZBuffer3D::FrameBuffers::reserveSurfaceRoom()
{
    if (surfaceRoom != nullptr)
        return;
    // Neither is cleared: a page is faulted in only once a surface's rows reach it.
    constexpr auto roomPixels = (size_t) kMaxSurfaceWidth * (size_t) kMaxSurfaceHeight;
    surfaceRoom.reset (new std::uint32_t[roomPixels]);
    depthBuffer.reset (new float[roomPixels]);
    presentRows.assign ((size_t) kMaxSurfaceWidth * (size_t) kMaxZBufferBands, 0u);
    rowBackground.assign ((size_t) kMaxSurfaceHeight, 0u);
    writtenFrom.assign ((size_t) kMaxSurfaceHeight, 0);
    writtenTo.assign ((size_t) kMaxSurfaceHeight, 0);
}

void SoftwareZBuffer3D::growSurface (int width, int height)
{
    buffers.allocWidth = std::max ({ buffers.allocWidth, width, buffers.leastWidth });
    buffers.allocHeight = std::max ({ buffers.allocHeight, height, buffers.leastHeight });
    buffers.reserveSurfaceRoom();
    buffers.surface = juce::Image (new BorrowedPixels (buffers.surfaceRoom.get(), buffers.allocWidth, buffers.allocHeight));
    // The rows lie elsewhere in the room now: what the surface and the depths hold there is undefined.
    buffers.backgroundWidth = 0;
    drawnDepthWidth = drawnDepthHeight = 0;
    released = false;
    buffers.reservePrimitiveStores();  // buffers given back come without them
}

void SoftwareZBuffer3D::beginFrame (juce::Rectangle<float> newViewport, juce::Colour top, juce::Colour bottom)
{
    openFrame (newViewport, top, bottom);
    // With more than one band, the bands start on the opaque triangles as the scene submits them.
    if (getBands() > 1 && hasFrameToDraw())
        setBandsGoing (nullptr, true);
}

void SoftwareZBuffer3D::openFrame (juce::Rectangle<float> newViewport, juce::Colour top, juce::Colour bottom)
{
    finishRender();
    if (! allFinite ({ newViewport.getX(), newViewport.getY(), newViewport.getWidth(), newViewport.getHeight() }))
        newViewport = {};
    viewport = newViewport;
    // The last frame's depths are not on this frame's mapping, and this frame's rows are not cleared yet.
    drawnDepthWidth = drawnDepthHeight = 0;

    const float viewWidth = std::max (viewport.getWidth(), 1.0f);
    const float viewHeight = std::max (viewport.getHeight(), 1.0f);
    const auto w = (int) std::clamp ((float) supersample * viewWidth + 0.5f, (float) kMinSurfaceSide, (float) kMaxSurfaceWidth);
    const auto h = (int) std::clamp ((float) supersample * viewHeight + 0.5f, (float) kMinSurfaceSide, (float) kMaxSurfaceHeight);

    if (w > buffers.allocWidth || h > buffers.allocHeight || ! buffers.surface.isValid())
        growSurface (w, h);

    surfaceWidth = w;
    surfaceHeight = h;
    pixelScaleX = (float) w / viewWidth;
    pixelScaleY = (float) h / viewHeight;

    topColour = top;
    bottomColour = bottom;
    submissionCounter = 0;
    recentLines = {};
    nextRecentLine = 0;
    overFrameCircleCount = 0;
    // With bands on other cores, a frame's primitives go where the frame before last left theirs: the last
    // frame's were read by its bands, and writing over the lines they still hold in their caches stalls
    // every store. With one band the lines are this thread's own, and one pair of buffers stays warmer.
    primitivesReadElsewhere = getBands() > 1;
    if (primitivesReadElsewhere)
    {
        buffers.opaqueTris.swap (buffers.earlierOpaqueTris);
        buffers.transPrims.swap (buffers.earlierTransPrims);
    }
    buffers.opaqueTris.clear();
    buffers.transPrims.clear();
    buffers.transRows.clear();
}

void SoftwareZBuffer3D::drawConvexPoly (const ScreenVert* verts, int count, juce::Colour colour, float depthBias)
{
    if (verts == nullptr || count < 3)
        return;
    count = std::min (count, kMaxPolyVertices);

    if (recorder != nullptr)
    {
        ZBufferSubmission3D s;
        s.kind = ZBufferSubmission3D::Kind::Poly;
        s.count = count;
        for (int i = 0; i < count; ++i)
            s.vertices[(size_t) i] = { verts[i].x, verts[i].y, verts[i].depth };
        s.colour = colour;
        s.depthBias = depthBias;
        recorder->record (s);
    }

    submitPolygon (verts, count, colour, depthBias, Outline::Unchecked);
}

void SoftwareZBuffer3D::submitPolygon (const ScreenVert* verts, int count, juce::Colour colour, float depthBias, Outline outline)
{
    // A non-finite coordinate would reach the integer pixel ranges and the sort keys: drop the polygon.
    if (! std::isfinite (depthBias))
        return;
    for (int i = 0; i < count; ++i)
        if (! allFinite ({ verts[i].x, verts[i].y, verts[i].depth }))
            return;

    const std::uint32_t order = submissionCounter++;
    const float bias = std::clamp (depthBias, -kPolyBiasLimit, kPolyBiasLimit);
    const float nudge = 1.0f + (float) order * kSubmissionNudge;

    float xs[kMaxPolyVertices], ys[kMaxPolyVertices], zs[kMaxPolyVertices];
    for (int i = 0; i < count; ++i)
    {
        xs[i] = (verts[i].x - viewport.getX()) * pixelScaleX;
        ys[i] = (verts[i].y - viewport.getY()) * pixelScaleY;
        zs[i] = invDepthOf (verts[i].depth, bias) * nudge;
    }
    // A flat convex polygon is walked once instead of triangle by triangle.
    const bool drawnWhole = outline == Outline::FlatConvex || fanDrawsAsOnePolygon (xs, ys, zs, count);

    const auto alpha = colour.getAlpha();
    if (alpha >= kOpaqueAlpha)
    {
        const auto argb = colour.getPixelARGB().getNativeARGB();
        const size_t first = buffers.opaqueTris.size();
        for (int k = 1; k + 1 < count && buffers.opaqueTris.size() < (size_t) kOpaqueTriBudget; ++k)
        {
            if (primitivesReadElsewhere)
                claimAheadForWriting (buffers.opaqueTris);
            buffers.opaqueTris.push_back ({ xs[0], ys[0], zs[0], xs[k], ys[k], zs[k], xs[k + 1], ys[k + 1], zs[k + 1], argb, 0 });
        }
        if (buffers.opaqueTris.size() - first == (size_t) count - 2 && drawnWhole)
            buffers.opaqueTris[first].fanVertices = (std::uint8_t) count;
        // Published whole polygons only: a band draws a fan at once.
        if (buffers.opaqueTris.size() >= publishedTris + kPublishedTriBatch && submissionGate.isOpen())
        {
            publishedTris = buffers.opaqueTris.size();
            submissionGate.publish (publishedTris);
        }
        return;
    }

    if (alpha == 0 || buffers.transPrims.size() >= (size_t) kTransPrimBudget)
        return;

    // Filled on the stack and copied in whole: value-initialising the slot in place zeroes it with a string
    // store, which stalls on the lines the bands of the last frame still hold in their caches.
    TransPrim prim;
    prim.kind = TransPrim::Poly;
    prim.count = count;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        prim.x[i] = xs[i];
        prim.y[i] = ys[i];
        prim.invDepth[i] = zs[i];
        sum += zs[i];
    }
    prim.sortKey = sum / (float) count;
    prim.argb = colour.getPixelARGB().getNativeARGB();
    prim.drawsAsOnePolygon = drawnWhole;
    pushTransPrim (prim, *std::min_element (ys, ys + count), *std::max_element (ys, ys + count));
}

void SoftwareZBuffer3D::pushTransPrim (const TransPrim& prim, float top, float bottom)
{
    // Rows are found from a coordinate's half-pixel centres; a row more each way covers any rounding.
    // A coordinate that is not a number reaches every row.
    const bool known = top <= bottom;
    const TransRows rows { known ? boundedTrunc (std::floor (top)) - 1 : std::numeric_limits<std::int32_t>::min(),
                           known ? boundedTrunc (std::ceil (bottom)) + 1 : std::numeric_limits<std::int32_t>::max() };
    if (primitivesReadElsewhere)
        claimAheadForWriting (buffers.transPrims);
    buffers.transPrims.push_back (prim);
    buffers.transRows.push_back (rows);
}

void SoftwareZBuffer3D::drawLine3D (float x0, float y0, float depth0, float x1, float y1, float depth1,
                                    float width, juce::Colour colour, float depthBias)
{
    if (recorder != nullptr)
    {
        ZBufferSubmission3D s;
        s.kind = ZBufferSubmission3D::Kind::Line;
        s.count = 2;
        s.vertices[0] = { x0, y0, depth0 };
        s.vertices[1] = { x1, y1, depth1 };
        s.colour = colour;
        s.width = width;
        s.depthBias = depthBias;
        recorder->record (s);
    }

    if (colour.getAlpha() == 0 || ! allFinite ({ x0, y0, depth0, x1, y1, depth1, width, depthBias }))
        return;

    const float length = std::hypot (x1 - x0, y1 - y0);
    if (! (length >= kMinLineLength))
        return;

    if (colour.getAlpha() >= kOpaqueAlpha)
    {
        const OpaqueLine line { x0, y0, depth0, x1, y1, depth1, width, depthBias, colour.getARGB() };
        for (const auto& recent : recentLines)
            if (recent.sameAs (line))
                return;
        recentLines[(size_t) nextRecentLine] = line;
        nextRecentLine = (nextRecentLine + 1) % kRecentLines;
    }

    const float dx = (x1 - x0) / length, dy = (y1 - y0) / length;
    const float half = std::max (width, kMinLineWidth) * 0.5f;
    const float nx = -dy * half, ny = dx * half;
    const float ex = dx * kLineEndExtension, ey = dy * kLineEndExtension;

    const ScreenVert quad[4] = { { x0 - ex + nx, y0 - ey + ny, depth0 },
                                 { x1 + ex + nx, y1 + ey + ny, depth1 },
                                 { x1 + ex - nx, y1 + ey - ny, depth1 },
                                 { x0 - ex - nx, y0 - ey - ny, depth0 } };
    submitPolygon (quad, 4, colour, depthBias, Outline::FlatConvex);
}

void SoftwareZBuffer3D::drawGlow3D (float x, float y, float depth, float radiusX, float radiusY,
                                    juce::Colour core, juce::Colour halo, float depthBias)
{
    if (recorder != nullptr)
    {
        ZBufferSubmission3D s;
        s.kind = ZBufferSubmission3D::Kind::Glow;
        s.count = 1;
        s.vertices[0] = { x, y, depth };
        s.colour = core;
        s.haloColour = halo;
        s.radiusX = radiusX;
        s.radiusY = radiusY;
        s.depthBias = depthBias;
        recorder->record (s);
    }

    if (! allFinite ({ x, y, depth, radiusX, radiusY, depthBias }))
        return;
    if (radiusX <= kMinGlowRadius || radiusY <= kMinGlowRadius)
        return;
    if ((core.getAlpha() == 0 && halo.getAlpha() == 0) || buffers.transPrims.size() >= (size_t) kTransPrimBudget)
        return;

    const float glowInvDepth = invDepthOf (depth, std::clamp (depthBias, kGlowBiasNear, kGlowBiasFar));

    TransPrim prim;  // filled on the stack, as in submitPolygon
    prim.kind = TransPrim::Glow;
    ++submissionCounter;
    prim.sortKey = glowInvDepth;
    prim.glowX = (x - viewport.getX()) * pixelScaleX;
    prim.glowY = (y - viewport.getY()) * pixelScaleY;
    prim.glowRadiusX = radiusX * pixelScaleX;
    prim.glowRadiusY = radiusY * pixelScaleY;
    prim.glowInvDepth = glowInvDepth;
    prim.coreColour = core.getARGB();
    prim.haloColour = halo.getARGB();
    pushTransPrim (prim, prim.glowY - prim.glowRadiusY, prim.glowY + prim.glowRadiusY);
}

void SoftwareZBuffer3D::fillCircleOverFrame (float x, float y, float radius, juce::Colour colour)
{
    if (! allFinite ({ x, y, radius }) || ! (radius > 0.0f) || colour.isTransparent() || overFrameCircleCount >= kOverFrameCircleBudget)
        return;
    overFrameCircles[(size_t) overFrameCircleCount++] = { x, y, radius, colour, colour.getPixelARGB() };
}

void SoftwareZBuffer3D::endAndPresent (juce::Graphics& g)
{
    startBands (g, false);
    finishAndPresent (g);
}

void SoftwareZBuffer3D::startFrame (juce::Graphics& g)
{
    startBands (g, true);
}

void SoftwareZBuffer3D::startFrame (juce::Graphics& g, juce::Rectangle<float> newViewport, juce::Colour top, juce::Colour bottom,
                                    ZBufferScene3D& scene)
{
    openFrame (newViewport, top, bottom);
    startBands (g, true, &scene);
}

void SoftwareZBuffer3D::startBands (juce::Graphics& g, bool paintsBeside, ZBufferScene3D* scene)
{
    if (! submissionGate.isOpen())
        finishRender();
    auto& frame = *started;
    frame.present = StartedFrame::Present::nothing;
    if (! hasFrameToDraw())
    {
        if (scene != nullptr)
            scene->submit();  // nothing to draw, but what the scene records beside its drawing still holds
        return;
    }
    frame.paintsBeside = paintsBeside;

    const auto area = presentedArea (viewport);
    frame.area = area;
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    if (! presentsByBoxAverage (area))
    {
        frame.present = StartedFrame::Present::resampled;
        startRender (nullptr, scene);
        return;
    }
    // Over an opaque background every pixel stays opaque, and an image without alpha is copied where one
    // with alpha would be blended: the same picture for less work.
    const bool opaque = topColour.isOpaque() && bottomColour.isOpaque();
    if (frameTarget.open (g, area))
    {
        frame.present = StartedFrame::Present::intoPaint;
        frame.average = { &frameTarget, nullptr, ! opaque, area };
        startRender (&frame.average, scene);
        return;
    }
    auto& target = opaque ? buffers.opaquePresentImage : buffers.presentImage;
    const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;
    const int width = area.getWidth(), height = area.getHeight();
    // Made at once as large as such a frame can be, so that a larger window draws in the rows it has:
    // only the rows frames reach take pages.
    if (target.getFormat() != format || target.getWidth() < width || target.getHeight() < height)
        target = juce::Image (format, std::max (kLargestAveragedWidth, width), std::max (kLargestAveragedHeight, height), false,
                              juce::SoftwareImageType());
    frame.present = StartedFrame::Present::throughImage;
    frame.image = &target;
    frame.imagePixels.emplace (target, 0, 0, width, height, juce::Image::BitmapData::readWrite);  // circles blend over it
    frame.average = { nullptr, &*frame.imagePixels, ! opaque, area };
    startRender (&frame.average, scene);
}

void SoftwareZBuffer3D::finishAndPresent (juce::Graphics& g)
{
    finishRender();
    auto& frame = *started;
    const auto present = std::exchange (frame.present, StartedFrame::Present::nothing);
    if (present == StartedFrame::Present::nothing)
        return;
    const int x = frame.area.getX(), y = frame.area.getY(), width = frame.area.getWidth(), height = frame.area.getHeight();
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    switch (present)
    {
        case StartedFrame::Present::nothing:
        case StartedFrame::Present::intoPaint:
            frameTarget.close();
            return;
        case StartedFrame::Present::throughImage:
            frame.imagePixels.reset();
            g.drawImage (*frame.image, x, y, width, height, 0, 0, width, height, false);
            return;
        case StartedFrame::Present::resampled:
            break;
    }

    if (x >= 0 && y >= 0 && ResampledFrameImage::drawsUnscaledInto (g))
    {
        const int bandCount = getBands();
        buffers.resampledImage.prepare (frame.area, g.getClipBounds());
        ResampledBands resample (*this, frame.area, bandCount);
        if (frameTarget.open (g, frame.area))
            resample.paint = &frameTarget;
        workers.run (resample, bandCount);
        if (resample.paint != nullptr)
            frameTarget.close();
        else
            buffers.resampledImage.present (g);
    }
    else
    {
        g.drawImage (buffers.surface, x, y, width, height, 0, 0, surfaceWidth, surfaceHeight, false);
    }
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (frame.area);
    for (int i = 0; i < overFrameCircleCount; ++i)
    {
        const auto& circle = overFrameCircles[(size_t) i];
        g.setColour (circle.colour);
        g.fillEllipse (circle.x - circle.radius, circle.y - circle.radius, 2.0f * circle.radius, 2.0f * circle.radius);
    }
}

bool SoftwareZBuffer3D::laysBackgroundsBeside (juce::Graphics& g) const noexcept
{
    return getBands() > 1 && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
}

bool SoftwareZBuffer3D::hasFrameToDraw() const noexcept
{
    return surfaceWidth > 0 && surfaceHeight > 0 && viewport.getWidth() > 0.0f && viewport.getHeight() > 0.0f
           && buffers.surface.isValid();
}

int SoftwareZBuffer3D::getBands() const noexcept
{
    return bands > 0 ? std::min (bands, kMaxZBufferBands) : defaultZBufferBands();
}

void SoftwareZBuffer3D::renderFrame (const BoxAverageTarget* average)
{
    startRender (average);
    finishRender();
}

void SoftwareZBuffer3D::startRender (const BoxAverageTarget* average, ZBufferScene3D* scene)
{
    if (scene != nullptr)
        setBandsGoing (average, true, scene);
    else if (submissionGate.isOpen())
        closeSubmission (average);
    else
        setBandsGoing (average, false);
}

void SoftwareZBuffer3D::setBandsGoing (const BoxAverageTarget* average, bool beforeSubmission, ZBufferScene3D* scene)
{
    auto& frame = *started;
    frame.surfacePixels.emplace (buffers.surface, 0, 0, surfaceWidth, surfaceHeight, juce::Image::BitmapData::readWrite);
    const ZBufferRows rows { buffers.depthBuffer.get(), (std::size_t) buffers.allocWidth, frame.surfacePixels->data, (std::size_t) frame.surfacePixels->lineStride,
                             surfaceWidth, surfaceHeight, buffers.writtenFrom.data(), buffers.writtenTo.data() };

    // On the background the rows already hold, only what the last frame wrote needs clearing.
    const bool sameBackground = buffers.backgroundWidth == surfaceWidth && buffers.backgroundHeight == surfaceHeight
                                && buffers.backgroundTop == topColour && buffers.backgroundBottom == bottomColour;
    buffers.backgroundWidth = surfaceWidth;
    buffers.backgroundHeight = surfaceHeight;
    buffers.backgroundTop = topColour;
    buffers.backgroundBottom = bottomColour;

    frame.frame.emplace (*this, rows, getBands(), sameBackground, average);
    frame.frame->scene = scene;
    frame.streamed = beforeSubmission;
    balance.prepare (surfaceHeight, frame.frame->bands);
    if (beforeSubmission)
    {
        publishedTris = 0;
        submissionGate.open();
    }
    else
    {
        closeSubmission (average);
    }
    workers.start (*frame.frame, frame.frame->bands);
}

void SoftwareZBuffer3D::closeSubmission (const BoxAverageTarget* average) noexcept
{
    closedAt = monotonicNanoseconds() - started->frame->begun;
    sortTransparentPrims();
    started->frame->average = average;
    submissionGate.close (buffers.opaqueTris.size());
}

void SoftwareZBuffer3D::finishRender() noexcept
{
    if (! started->frame.has_value())
        return;
    // Begun but not presented: the bands draw it, and it goes nowhere. A scene given to the bands is
    // closed by the thread that submits it.
    if (started->frame->scene == nullptr && submissionGate.isOpen())
        closeSubmission (nullptr);
    workers.finish();
    // The bands have cleared and drawn every row of the frame: its depths are read from now on.
    drawnDepthWidth = started->frame->rows.width;
    drawnDepthHeight = started->frame->rows.height;
    // Where nothing is painted beside the bands and the bands wait for no submission, they are begun as
    // fast as threads claim them: the delays are the system's moment, not the paint's, and the cut
    // follows the work alone.
    const bool begunLate = std::exchange (started->paintsBeside, false) | std::exchange (started->streamed, false);
    balance.learn (bandTimes, begunLate ? bandStarts : decltype (bandStarts) {}, bandTimesAfterClose, begunLate ? closedAt : 0);
    started->frame.reset();
    started->surfacePixels.reset();
}

// A band draws the whole frame within its rows: its clear, every opaque primitive (as far as the
// submission has published them, until it closes), then every translucent one in the frame's order,
// then its rows of the box average.
void SoftwareZBuffer3D::drawBand (const BandedFrame& frame, int band, std::int64_t& lookedNanoseconds,
                                  std::int64_t& translucentStart) noexcept
{
    SpanQueue queue;
    const SurfaceRows rows { frame.rows, &queue, pixelLoops, frame.firstRowOf (band), frame.firstRowOf (band + 1) };
    fillBackgroundAndClearDepth (rows, frame.writtenOnly);

    for (size_t i = 0;;)
    {
        const auto seen = submissionGate.awaitMoreThan (i, lookedNanoseconds);
        while (i < seen.count)
        {
            const auto& tri = frame.opaqueTris[i];
            if (tri.fanVertices >= 4)
            {
                rasterizeOpaqueFan (rows, &tri);
                i += (size_t) tri.fanVertices - 2;
            }
            else
            {
                rasterizeOpaqueTri (rows, tri);
                ++i;
            }
        }
        if (seen.closed)
            break;
    }

    drainSpans (rows);  // every opaque span before the first translucent one
    translucentStart = threadNanoseconds();
    queue.translucent = true;
    // The primitives are passed by their rows alone where those miss the band's; of the others, the
    // next few are asked for ahead as the band draws one.
    const auto indexAt = [this] (size_t i) { return (size_t) (buffers.transOrder[i] & 0xFFFFFFFFu); };
    const auto meetsBand = [&] (size_t i) {
        const auto& reach = buffers.transRows[indexAt (i)];
        return reach.first < rows.rowEnd && reach.end > rows.rowBegin;
    };
    size_t askedUpTo = 0, askedAhead = 0;  // where the asking has reached, and how many it asked for past the one drawn
    for (size_t i = 0; i < buffers.transOrder.size(); ++i)
    {
        if (! meetsBand (i))
            continue;
        if (askedUpTo <= i)
        {
            askedUpTo = i + 1;
            askedAhead = 0;
        }
        else
        {
            --askedAhead;
        }
        for (; askedAhead < kPrefetchPrimsAhead && askedUpTo < buffers.transOrder.size(); ++askedUpTo)
            if (meetsBand (askedUpTo))
            {
                prefetchPrimitive (buffers.transPrims[indexAt (askedUpTo)]);
                ++askedAhead;
            }
        const auto& prim = buffers.transPrims[indexAt (i)];
        if (prim.kind == TransPrim::Glow)
        {
            drainSpans (rows);  // a glow is drawn at once, so whatever lies under it first
            rasterizeGlow (rows, prim);
        }
        else if (prim.kind == TransPrim::Poly && prim.drawsAsOnePolygon)
        {
            const auto argb = prim.argb;  // copied, as in rasterizeOpaqueTri
            forEachPolygonSpan (prim.x, prim.y, prim.invDepth, prim.count, rows.width, rows.rowBegin, rows.rowEnd,
                                [&] (int row, int c0, int c1, float z, float dzdx) {
                                    queueSpan (rows, row, c0, c1, z, dzdx, argb);
                                });
        }
        else if (prim.kind == TransPrim::Poly)
        {
            for (int k = 1; k + 1 < prim.count; ++k)
                rasterizeTransTri (rows, prim.x[0], prim.y[0], prim.invDepth[0], prim.x[k], prim.y[k], prim.invDepth[k],
                                   prim.x[k + 1], prim.y[k + 1], prim.invDepth[k + 1], prim.argb);
        }
    }
    drainSpans (rows);

    if (frame.average != nullptr)
    {
        // The last band also takes a last averaged row whose lower surface row lies past the surface.
        const int height = frame.average->area.getHeight();
        averageRows (frame, band, std::min (rows.rowBegin / 2, height), band == frame.bands - 1 ? height : std::min (rows.rowEnd / 2, height));
    }
}

SoftwareZBuffer3D::DrawnDepth SoftwareZBuffer3D::drawnDepthAt (juce::Point<float> viewPoint) const noexcept
{
    // The frame's own mapping of view points onto the surface, whatever size it is presented at.
    const auto x = std::floor ((viewPoint.x - viewport.getX()) * pixelScaleX);
    const auto y = std::floor ((viewPoint.y - viewport.getY()) * pixelScaleY);
    const juce::Point<float> centre { viewport.getX() + (x + 0.5f) / pixelScaleX, viewport.getY() + (y + 0.5f) / pixelScaleY };
    // Within the frame drawn, not the surface as prepared since: past it lie the depths of other frames.
    if (! (x >= 0.0f && y >= 0.0f && x < (float) drawnDepthWidth && y < (float) drawnDepthHeight))
        return { 0.0f, centre };
    return { buffers.depthBuffer[(size_t) y * (size_t) buffers.allocWidth + (size_t) x], centre };
}

// At twice the drawn size (every view at rest) the surface is reduced by an exact 2x2 box average and
// drawn 1:1: the picture of a medium-quality downscale (a bilinear sample midway between four pixels)
// at a fraction of its cost. A viewport edge on a half pixel leaves the surface one pixel short of or
// past twice the rounded area; the box average still applies, its last block taking the surface's
// last pixel twice or leaving the extra one out. Any other ratio goes through the framework's resampler.
juce::Rectangle<int> SoftwareZBuffer3D::presentedArea (juce::Rectangle<float> frameViewport) noexcept
{
    return { boundedTrunc (frameViewport.getX() + 0.5f), boundedTrunc (frameViewport.getY() + 0.5f),
             boundedTrunc (frameViewport.getWidth() + 0.5f), boundedTrunc (frameViewport.getHeight() + 0.5f) };
}

juce::Rectangle<int> SoftwareZBuffer3D::surelyOpaqueArea (juce::Rectangle<float> frameViewport, juce::Rectangle<int> clip) noexcept
{
    return presentedArea (frameViewport).getIntersection (clip).reduced (1);
}

bool SoftwareZBuffer3D::presentsByBoxAverage (juce::Rectangle<int> area) const noexcept
{
    const auto withinAPixelOfTwice = [] (int surfaceSide, int drawnSide) { return std::abs (surfaceSide - 2 * drawnSide) <= 1; };
    return supersample == 2 && area.getWidth() > 0 && area.getHeight() > 0 && withinAPixelOfTwice (surfaceWidth, area.getWidth())
           && withinAPixelOfTwice (surfaceHeight, area.getHeight());
}

namespace
{
// A premultiplied colour over n pixels with the framework's own blend (each channel: colour plus the
// pixel's times 256 less the colour's alpha, over 256, saturated), four pixels at a time.
void blendSolidRun (std::uint32_t* pixels, int n, juce::PixelARGB colour) noexcept
{
    int i = 0;
   #if QRV_ZBUFFER_SSE2
    const __m128i source = _mm_set1_epi32 ((int) colour.getNativeARGB());
    const __m128i keep = _mm_set1_epi16 ((short) (0x100 - colour.getAlpha()));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4)
    {
        auto* target = reinterpret_cast<__m128i*> (pixels + i);
        const __m128i dst = _mm_loadu_si128 (target);
        const __m128i lo = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (dst, zero), keep), 8);
        const __m128i hi = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (dst, zero), keep), 8);
        _mm_storeu_si128 (target, _mm_adds_epu8 (_mm_packus_epi16 (lo, hi), source));
    }
   #endif
    for (; i < n; ++i)
        reinterpret_cast<juce::PixelARGB*> (pixels + i)->blend (colour);
}

// One row of a filled circle over a row of ARGB pixels, centres at y = rowCentre. A pixel's cover is
// the radius plus a half less the distance of its centre from the circle's: whole within half a pixel
// inside the rim, none half a pixel outside it, a ramp across.
void blendCircleRow (std::uint32_t* line, int width, float rowCentre, float cx, float cy, float radius, juce::PixelARGB colour) noexcept
{
    const float outer = radius + 0.5f, inner = radius - 0.5f;
    const float dy = rowCentre - cy;
    const float outerSquared = outer * outer - dy * dy;
    if (! (outerSquared > 0.0f))
        return;
    const float outerHalf = std::sqrt (outerSquared);
    // Column bounds are limited to the row before they become integers: a circle may lie far outside.
    const auto column = [width] (float x) { return (int) std::clamp (x, -1.0f, (float) width); };
    const int first = std::max (0, column (std::floor (cx - outerHalf - 0.5f)));
    const int last = std::min (width - 1, column (std::ceil (cx + outerHalf - 0.5f)));
    if (first > last)
        return;
    const float innerSquared = inner > 0.0f ? inner * inner - dy * dy : -1.0f;
    const float innerHalf = innerSquared >= 0.0f ? std::sqrt (innerSquared) : -1.0f;
    // Columns whose centres lie within innerHalf of the circle's are wholly covered.
    const int wholeFirst = innerHalf >= 0.0f ? std::clamp (column (std::ceil (cx - innerHalf - 0.5f)), first, last + 1) : last + 1;
    const int wholeLast = innerHalf >= 0.0f ? std::clamp (column (std::floor (cx + innerHalf - 0.5f)), wholeFirst - 1, last) : last;
    const auto rim = [&] (int c) {
        const float dx = (float) c + 0.5f - cx;
        const float cover = outer - std::sqrt (dx * dx + dy * dy);
        auto& pixel = *reinterpret_cast<juce::PixelARGB*> (line + c);
        if (cover >= 1.0f)
            pixel.blend (colour);
        else if (cover > 0.0f)
            pixel.blend (colour, (juce::uint32) (cover * 255.0f + 0.5f));
    };
    for (int c = first; c < wholeFirst; ++c)
        rim (c);
    blendSolidRun (line + wholeFirst, wholeLast - wholeFirst + 1, colour);
    for (int c = std::max (wholeLast + 1, wholeFirst); c <= last; ++c)
        rim (c);
}
} // namespace

void SoftwareZBuffer3D::averageRows (const BandedFrame& frame, int band, int firstRow, int endRow) noexcept
{
    const auto& target = *frame.average;
    const auto& surfaceRows = frame.rows;
    const int width = target.area.getWidth();
    auto* presentRow = buffers.presentRows.data() + (size_t) band * (size_t) buffers.allocWidth;

    for (int row = firstRow; row < endRow; ++row)
    {
        const int upperRow = std::min (2 * row, surfaceHeight - 1), lowerRow = std::min (2 * row + 1, surfaceHeight - 1);
        auto* averaged = target.withAlpha && target.pixels != nullptr ? pixelRow (*target.pixels, row) : presentRow;
        // Blocks wholly outside the two rows' written columns average their background colours; a
        // block whose right column is the last one may stand in for a missing column past it.
        const int writtenBegin = std::min (buffers.writtenFrom[(size_t) upperRow], buffers.writtenFrom[(size_t) lowerRow]);
        const int writtenEnd = std::max (buffers.writtenTo[(size_t) upperRow], buffers.writtenTo[(size_t) lowerRow]);
        int first = width, end = width;
        if (writtenBegin < writtenEnd)
        {
            first = std::min (writtenBegin / 2, width);
            end = writtenEnd >= surfaceWidth ? width : std::min ((writtenEnd + 1) / 2, width);
        }
        const auto upperBackground = buffers.rowBackground[(size_t) upperRow], lowerBackground = buffers.rowBackground[(size_t) lowerRow];
        const auto background = averageOfFour (upperBackground, upperBackground, lowerBackground, lowerBackground);
        std::fill_n (averaged, first, background);
        pixelLoops->averageRowBlocks (surfaceRows.pixelRow (upperRow) + 2 * first, surfaceRows.pixelRow (lowerRow) + 2 * first,
                                      averaged + first, end - first, surfaceWidth - 2 * first);
        std::fill_n (averaged + end, width - end, background);
        // The circles over the frame while its row is at hand, before it loses its alpha.
        for (int i = 0; i < overFrameCircleCount; ++i)
        {
            const auto& circle = overFrameCircles[(size_t) i];
            blendCircleRow (averaged, width, (float) row + 0.5f, circle.x - (float) target.area.getX(),
                            circle.y - (float) target.area.getY(), circle.radius, circle.premultiplied);
        }
        if (target.paint != nullptr)
            target.paint->writeRow (row, averaged, target.withAlpha ? FrameTarget::Rows::withAlpha : FrameTarget::Rows::withoutAlpha);
        else if (! target.withAlpha)
            pixelLoops->packRowWithoutAlpha (presentRow, target.pixels->getLinePointer (row), width);
    }
}

void SoftwareZBuffer3D::fillBackgroundAndClearDepth (const SurfaceRows& rows, bool writtenOnly) noexcept
{
    for (int y = rows.rowBegin; y < rows.rowEnd; ++y)
    {
        const float t = surfaceHeight > 1 ? (float) y / (float) (surfaceHeight - 1) : 0.0f;
        const auto colour = topColour.interpolatedWith (bottomColour, t).getPixelARGB().getNativeARGB();
        const auto row = (size_t) y;
        const int from = writtenOnly ? buffers.writtenFrom[row] : 0, to = writtenOnly ? buffers.writtenTo[row] : surfaceWidth;
        if (from < to)
        {
            std::fill_n (rows.pixelRow (y) + from, to - from, colour);
            std::fill_n (rows.depthRow (y) + from, to - from, 0.0f);
        }
        buffers.rowBackground[row] = colour;
        buffers.writtenFrom[row] = surfaceWidth;
        buffers.writtenTo[row] = 0;
    }
}

// Far to near, and in submission order where two lie at one depth. Each key holds the depth's bits
// above the primitive's index (primitives are stored in submission order). The keys start in index
// order and a radix sort on the depth bits is stable, so one at a depth stay in that order: four
// counting passes instead of comparisons, a byte that every key shares skipped.
void SoftwareZBuffer3D::sortTransparentPrims()
{
    const size_t count = buffers.transPrims.size();
    buffers.transOrder.resize (count);
    buffers.transOrderScratch.resize (count);
    if (count == 0)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &buffers.transPrims[i].sortKey, sizeof (bits));
        const std::uint32_t ordered = (bits & 0x80000000u) != 0 ? ~bits : (bits | 0x80000000u);
        buffers.transOrder[i] = ((std::uint64_t) ordered << 32) | (std::uint64_t) i;
    }
    for (int shift = 32; shift < 64; shift += 8)
    {
        const auto byteOf = [shift] (std::uint64_t key) { return (size_t) ((key >> shift) & 0xFFu); };
        std::array<std::uint32_t, 256> starts {};
        for (const auto key : buffers.transOrder)
            ++starts[byteOf (key)];
        if (starts[byteOf (buffers.transOrder.front())] == count)
            continue;
        std::uint32_t next = 0;
        for (auto& start : starts)
            next += std::exchange (start, next);
        for (const auto key : buffers.transOrder)
            buffers.transOrderScratch[starts[byteOf (key)]++] = key;
        buffers.transOrder.swap (buffers.transOrderScratch);
    }
}

void SoftwareZBuffer3D::rasterizeOpaqueTri (const SurfaceRows& rows, const OpaqueTri& tri) noexcept
{
    // Copied: a store into the span queue or a pixel may alias the triangle's colour, which would then
    // be loaded again for every row.
    const auto argb = tri.argb;
    forEachSpan (tri.x0, tri.y0, tri.invDepth0, tri.x1, tri.y1, tri.invDepth1, tri.x2, tri.y2, tri.invDepth2,
                 rows.width, rows.rowBegin, rows.rowEnd, [&] (int row, int c0, int c1, float z, float dzdx) {
                     queueSpan (rows, row, c0, c1, z, dzdx, argb);
                 });
}

// The fan of opaque triangles that fan begins, as one polygon.
void SoftwareZBuffer3D::rasterizeOpaqueFan (const SurfaceRows& rows, const OpaqueTri* fan) noexcept
{
    const auto& head = fan[0];
    const int count = head.fanVertices;
    float xs[kMaxPolyVertices] = { head.x0, head.x1, head.x2 }, ys[kMaxPolyVertices] = { head.y0, head.y1, head.y2 };
    float zs[kMaxPolyVertices] = { head.invDepth0, head.invDepth1, head.invDepth2 };
    for (int k = 3; k < count; ++k)
    {
        const auto& tri = fan[k - 2];
        xs[k] = tri.x2;
        ys[k] = tri.y2;
        zs[k] = tri.invDepth2;
    }
    const auto argb = head.argb;  // copied, as in rasterizeOpaqueTri
    forEachPolygonSpan (xs, ys, zs, count, rows.width, rows.rowBegin, rows.rowEnd, [&] (int row, int c0, int c1, float z, float dzdx) {
        queueSpan (rows, row, c0, c1, z, dzdx, argb);
    });
}

void SoftwareZBuffer3D::rasterizeTransTri (const SurfaceRows& rows, float x0, float y0, float invDepth0, float x1, float y1,
                                           float invDepth1, float x2, float y2, float invDepth2, std::uint32_t src) noexcept
{
    forEachSpan (x0, y0, invDepth0, x1, y1, invDepth1, x2, y2, invDepth2,
                 rows.width, rows.rowBegin, rows.rowEnd, [&] (int row, int c0, int c1, float z, float dzdx) {
                     queueSpan (rows, row, c0, c1, z, dzdx, src);
                 });
}

void SoftwareZBuffer3D::drainSpans (const SurfaceRows& rows) noexcept
{
    auto& queue = *rows.queue;
    if (queue.translucent)
        rows.loops->blendTranslucent (rows, queue.spans.data(), queue.count);
    else
        rows.loops->fillOpaque (rows, queue.spans.data(), queue.count);
    queue.count = 0;
}

forcedinline void SoftwareZBuffer3D::queueSpan (const SurfaceRows& rows, int row, int c0, int c1, float z, float dzdx,
                                                std::uint32_t argb) noexcept
{
    auto& queue = *rows.queue;
    queue.spans[(size_t) queue.count++] = { row, c0, c1, z, dzdx, argb };
    if (queue.count == SpanQueue::kSpans)
        drainSpans (rows);
}

void SoftwareZBuffer3D::rasterizeGlow (const SurfaceRows& rows, const TransPrim& glow) noexcept
{
    const float gx = glow.glowX, gy = glow.glowY, rx = glow.glowRadiusX, ry = glow.glowRadiusY;
    if (rx <= kMinGlowRasterRadius || ry <= kMinGlowRasterRadius)
        return;

    const auto core = juce::Colour (glow.coreColour), halo = juce::Colour (glow.haloColour);
    const float coreAlpha = core.getAlpha(), haloAlpha = halo.getAlpha();
    const ZBufferGlow shape { gx, rx, glow.glowInvDepth, coreAlpha, haloAlpha,
                              coreAlpha * core.getRed(), coreAlpha * core.getGreen(), coreAlpha * core.getBlue(),
                              haloAlpha * halo.getRed(), haloAlpha * halo.getGreen(), haloAlpha * halo.getBlue() };

    const int rowEnd = firstPixelFrom (gy + ry, rows.rowEnd);
    for (int r = std::max (firstPixelFrom (gy - ry, rows.rowEnd), rows.rowBegin); r < rowEnd; ++r)
    {
        const float dy = ((float) r + 0.5f - gy) / ry;
        if (dy * dy >= 1.0f)
            continue;

        const float halfSpan = std::sqrt (1.0f - dy * dy) * rx;
        const int c0 = firstPixelFrom (gx - halfSpan, rows.width), c1 = firstPixelFrom (gx + halfSpan, rows.width);
        if (c0 < c1)
        {
            rows.markWritten (r, c0, c1);
            rows.loops->blendGlowRow (rows, r, c0, c1, dy, shape);
        }
    }
}
} // namespace qrv::ui3d
