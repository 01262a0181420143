#pragma once

#include "ui3d/core/FrameTarget.h"
#include "ui3d/core/ResampledFrameImage.h"
#include "ui3d/core/ZBufferBandBalance.h"
#include "ui3d/core/ZBufferBandWorkers.h"
#include "ui3d/core/ZBufferRecorder3D.h"
#include "ui3d/core/ZBufferSubmissionGate.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qrv::ui3d
{
struct ZBufferPixelLoops;

// A frame's scene, submitted by the thread that takes the frame's first band while the paint draws
// beside the frame: submit makes the z-buffer's drawing calls a paint would make between beginFrame
// and startFrame.
struct ZBufferScene3D
{
    virtual void submit() noexcept = 0;

protected:
    ~ZBufferScene3D() = default;
};

// The CPU rasteriser every 3D view draws through. A paint opens a frame over the background
// gradient, the scene submits screen-space polygons, lines and glows, and the frame is closed:
// opaque triangles go against an inverse-depth buffer in submission order, transparent polygons
// and glows are sorted far to near and blended over them without writing depth, and the
// supersampled surface is drawn into the view. The frame is drawn in horizontal bands of the surface
// side by side on worker threads, each band the whole frame clipped to its rows, so every pixel is
// written by one thread in the order a single band would write it. The bands begin with the frame:
// they clear their rows and draw the opaque triangles as the scene submits them, and the translucent
// primitives once the frame is closed and sorted. A surface the framework has to resample into the
// view is resampled in bands of the view's rows once it is whole. Where the paint draws into software
// pixels, each band writes its finished rows straight into them. Held by value by each view; called
// from the message thread only, but for the drawing calls of a scene handed to startFrame, which the
// thread of the frame's first band makes. After the first frame at a size no call here touches the
// heap until the surface has to grow or the buffers were released, but the framework's own drawing does where it is used: the
// circles over a resampled frame, and a frame it copies or scales itself.
class SoftwareZBuffer3D
{
public:
    static constexpr int kOpaqueTriBudget = 49152;
    static constexpr int kTransPrimBudget = 12288;
    static constexpr int kMaxSurfaceWidth = 2400;
    static constexpr int kMaxSurfaceHeight = 1400;
    static constexpr int kMinSurfaceSide = 32;
    static constexpr int kMaxSupersample = 2;
    static constexpr int kOverFrameCircleBudget = 256;

    struct ScreenVert
    {
        float x = 0.0f, y = 0.0f;   // view pixels, the frame viewport's coordinate space
        float depth = 0.0f;         // camera depth, before bias and inversion
    };

    SoftwareZBuffer3D();
    ~SoftwareZBuffer3D();
    SoftwareZBuffer3D (const SoftwareZBuffer3D&) = delete;
    SoftwareZBuffer3D& operator= (const SoftwareZBuffer3D&) = delete;

    // From the view's resized: its 3D area in view pixels and the supersampling scale (2 in every view).
    // After releaseBuffers it only sizes the surface: the next frame takes the buffers.
    void prepare (int width, int height, int scale);

    // The surface, the depth buffer, the presented images and the primitive stores, with the record of
    // what the surface holds: what a frame is drawn into and with, and nothing of the view's own.
    struct FrameBuffers;

    // For a view that is not on screen: gives back its frame buffers once the frame being drawn is done
    // (its bands have all finished); a frame started and not yet presented goes nowhere. The next frame
    // takes them again and draws as on a new z-buffer.
    void releaseBuffers();
    // Swaps the frame buffers with others, as releaseBuffers gives them back: a frame drawn into buffers
    // another z-buffer drew into is the frame of a new z-buffer. Empty ones taken, a prepare only sizes.
    void exchangeBuffers (FrameBuffers& others);
    // Whether the z-buffer holds any of them.
    bool holdsBuffers() const noexcept;

    void beginFrame (juce::Rectangle<float> viewport, juce::Colour top, juce::Colour bottom);
    // A convex polygon of 3 to 8 vertices in order around its outline, either winding.
    void drawConvexPoly (const ScreenVert* verts, int count, juce::Colour colour, float depthBias);
    // A line of the given width in view pixels, drawn as a thin quadrilateral.
    void drawLine3D (float x0, float y0, float depth0, float x1, float y1, float depth1,
                     float width, juce::Colour colour, float depthBias);
    // An elliptical glow around (x, y), radii in view pixels.
    void drawGlow3D (float x, float y, float depth, float radiusX, float radiusY,
                     juce::Colour core, juce::Colour halo, float depthBias);
    // A filled circle in view pixels, drawn over the finished frame as it goes out, in submission order
    // and within the frame's area: the picture of juce::Graphics::fillEllipse drawn after the frame,
    // with the framework's own pixel blend, but without a path and an edge table for each circle.
    void fillCircleOverFrame (float x, float y, float radius, juce::Colour colour);
    // Rasterises the frame, lays the circles over it and draws it into g over the viewport; before any
    // other 2D overlay.
    void endAndPresent (juce::Graphics& g);
    // endAndPresent in two halves, so that the paint can draw what lies outside the frame's pixels while
    // the frame is rasterised on the workers. startFrame closes the frame and gives its bands g as it
    // is now (its clip holds for the frame even once the paint has restored a wider one);
    // finishAndPresent, with the frame's clip again, waits for them and lays the frame into g. In
    // between, g may draw only outside the clip startFrame had, and nothing may be submitted.
    void startFrame (juce::Graphics& g);
    void finishAndPresent (juce::Graphics& g);
    // beginFrame and startFrame at once, for a scene the first band's thread submits while the paint
    // draws beside the frame, so that the submission, too, runs beside the paint's 2D drawing. Until
    // finishAndPresent, what the scene reads and writes belongs to it: the paint may draw only outside
    // the clip g has now, and must not touch what the scene reads or writes.
    void startFrame (juce::Graphics& g, juce::Rectangle<float> viewport, juce::Colour top, juce::Colour bottom, ZBufferScene3D& scene);
    // Whether a paint gains by laying its backgrounds outside the frame's pixels between startFrame and
    // finishAndPresent rather than before the frame: with more than one band (one band is drawn at the
    // finish, after them, so a split would only add clip work) and unscaled, where those pixels stay whole.
    bool laysBackgroundsBeside (juce::Graphics& g) const noexcept;

    // What the last frame drew at the surface pixel under a view point: the inverse camera depth of its
    // opaque surface there as the depth test kept it (with its bias, and a later submission nearer by a
    // few thousandths at most), and the view point of the pixel's centre, where a surface's own depth is
    // to be compared with it. The depth is 0 where the frame shows its background or a translucent
    // primitive alone, outside the frame (a surface prepared larger since holds no depth past it), from
    // the opening of a frame until its bands have drawn it, and while the buffers are released or hold
    // another z-buffer's frame. Between frames only.
    struct DrawnDepth
    {
        float inverseDepth = 0.0f;
        juce::Point<float> at;
    };
    DrawnDepth drawnDepthAt (juce::Point<float> viewPoint) const noexcept;

    // The view pixels a frame opened on this viewport is drawn into: each edge rounded half up.
    static juce::Rectangle<int> presentedArea (juce::Rectangle<float> frameViewport) noexcept;
    // The view pixels such a frame surely replaces with opaque ones when its background is opaque and
    // the paint clips it to clip: a view lays its own backgrounds only outside them. The outermost ring
    // is left out, where a resampled frame may not cover its pixels fully.
    static juce::Rectangle<int> surelyOpaqueArea (juce::Rectangle<float> frameViewport, juce::Rectangle<int> clip) noexcept;

    // The bands the next frames are cut into, 1 to kMaxZBufferBands; 0, the default, follows the
    // processors (or QRV_ZBUFFER_BANDS). The picture is the same for every count.
    void setBands (int count) noexcept { bands = count; }
    int getBands() const noexcept;

    // Tests only: sees every submission from now on; null detaches.
    void setRecorder (ZBufferRecorder3D* newRecorder) noexcept { recorder = newRecorder; }

    int getAllocWidth() const noexcept { return buffers.allocWidth; }
    int getAllocHeight() const noexcept { return buffers.allocHeight; }
    int getSurfaceWidth() const noexcept { return surfaceWidth; }
    int getSurfaceHeight() const noexcept { return surfaceHeight; }
    int getSupersample() const noexcept { return supersample; }
    float getPixelScaleX() const noexcept { return pixelScaleX; }
    float getPixelScaleY() const noexcept { return pixelScaleY; }
    int getOpaqueTriCount() const noexcept { return (int) buffers.opaqueTris.size(); }
    int getTransPrimCount() const noexcept { return (int) buffers.transPrims.size(); }
    int getOverFrameCircleCount() const noexcept { return overFrameCircleCount; }
    // The internal surface; its top-left surfaceWidth x surfaceHeight holds the last frame.
    const juce::Image& getSurface() const noexcept { return buffers.surface; }

private:
    // What the submitter knows of a polygon's outline: a line's quad is a parallelogram in screen space
    // and inverse depth alike, so flat and convex by construction.
    enum class Outline : std::uint8_t { Unchecked, FlatConvex };

    struct OpaqueTri
    {
        float x0, y0, invDepth0, x1, y1, invDepth1, x2, y2, invDepth2;
        std::uint32_t argb;  // premultiplied
        // On the first triangle of a polygon's fan: its vertex count when the whole fan is drawn as one
        // flat convex polygon; 0 otherwise.
        std::uint8_t fanVertices;
    };

    struct TransPrim
    {
        enum Kind : std::uint8_t { Poly = 0, Glow = 1 };

        std::uint8_t kind = Poly;
        bool drawsAsOnePolygon = false;  // a flat convex polygon: walked once instead of as its fan
        float sortKey = 0.0f;
        std::int32_t count = 0;
        float x[8] {}, y[8] {}, invDepth[8] {};
        std::uint32_t argb = 0;  // premultiplied
        float glowX = 0.0f, glowY = 0.0f, glowRadiusX = 0.0f, glowRadiusY = 0.0f;
        float glowInvDepth = 0.0f;
        std::uint32_t coreColour = 0, haloColour = 0;  // straight alpha
    };

    // The surface rows a translucent primitive may reach, a row wider each way than it can: a band passes
    // one wholly outside its own rows without reading the primitive.
    struct TransRows
    {
        std::int32_t first, end;
    };

public:
    struct FrameBuffers
    {
        bool holdsAny() const noexcept;
        // Where views of different sizes take turns with the buffers: the surface is grown at once to that
        // of the largest, a view of viewWidth x viewHeight, rather than step by step as they are shown.
        void fitFor (int viewWidth, int viewHeight) noexcept;
        // The surface a view of viewWidth x viewHeight grows the buffers to, in pixels wide and high.
        static juce::Point<int> surfaceFor (int viewWidth, int viewHeight) noexcept;
        // Room for a frame's primitives up to the budgets, made before the frame so that it makes no heap
        // call; its pages are touched only as frames fill them.
        void reservePrimitiveStores();

        // Room for the largest surface and its depths, made with the first surface and never cleared as a
        // whole: a surface grows by being laid out anew in it, allocWidth x allocHeight from its start,
        // and only the pages a surface has reached are taken.
        void reserveSurfaceRoom();

        int allocWidth = 0, allocHeight = 0;  // the surface laid out in the room; grows only
        int leastWidth = 0, leastHeight = 0;  // set by fitFor: what a growing surface grows to at least
        std::unique_ptr<std::uint32_t[]> surfaceRoom;
        juce::Image surface;              // over surfaceRoom
        juce::Image presentImage;         // 2x2 box average of the surface, made at once as large as one can be
        juce::Image opaquePresentImage;   // the same without alpha, for frames over an opaque background
        std::vector<std::uint32_t> presentRows;  // for each band, one averaged row on its way into opaquePresentImage
        ResampledFrameImage resampledImage;      // a frame at any other ratio, resampled in bands
        std::unique_ptr<float[]> depthBuffer;    // as large as the surface's room, its rows allocWidth long
        // Outside the columns written since it was last cleared, each surface row holds its background
        // colour and no depth: the next clear and the box average touch only what was written.
        std::vector<std::uint32_t> rowBackground;
        std::vector<int> writtenFrom, writtenTo;
        int backgroundWidth = 0, backgroundHeight = 0;  // of the background laid; 0 when none is
        juce::Colour backgroundTop, backgroundBottom;
        std::vector<OpaqueTri> opaqueTris;
        std::vector<TransPrim> transPrims;
        std::vector<OpaqueTri> earlierOpaqueTris;  // the frame before last's, reused by the next frame
        std::vector<TransPrim> earlierTransPrims;
        std::vector<TransRows> transRows;  // of each of transPrims
        std::vector<std::uint64_t> transOrder;  // depth key above index of each of transPrims, sorted once per frame
        std::vector<std::uint64_t> transOrderScratch;  // the other half of each sorting pass
    };

private:
    // An opaque line as submitted: scenes outline each face, so an edge two faces share arrives twice,
    // a submission or two apart.
    struct OpaqueLine
    {
        float x0 = 0.0f, y0 = 0.0f, depth0 = 0.0f, x1 = 0.0f, y1 = 0.0f, depth1 = 0.0f, width = 0.0f, depthBias = 0.0f;
        std::uint32_t argb = 0;

        bool sameAs (const OpaqueLine& o) const noexcept
        {
            const bool forwards = x0 == o.x0 && y0 == o.y0 && depth0 == o.depth0 && x1 == o.x1 && y1 == o.y1 && depth1 == o.depth1;
            const bool backwards = x0 == o.x1 && y0 == o.y1 && depth0 == o.depth1 && x1 == o.x0 && y1 == o.y0 && depth1 == o.depth0;
            return (forwards || backwards) && width == o.width && depthBias == o.depthBias && argb == o.argb;
        }
    };
    static constexpr int kRecentLines = 4;

    struct OverFrameCircle
    {
        float x = 0.0f, y = 0.0f, radius = 0.0f;  // view pixels
        juce::Colour colour;
        juce::PixelARGB premultiplied;  // the colour as every row of the frame blends it
    };

    friend struct SoftwareZBuffer3DTestAccess;  // tests rasterise without presenting through JUCE, which allocates, and read the draw order

    struct BoxAverageTarget;  // where a frame presented at half its surface's size is averaged into
    struct BandedFrame;       // what the bands of a closing frame share
    struct ResampledBands;    // a drawn frame resampled into its view in bands
    struct StartedFrame;      // what a started frame keeps until it is finished

    bool hasFrameToDraw() const noexcept;
    bool presentsByBoxAverage (juce::Rectangle<int> area) const noexcept;
    void renderFrame (const BoxAverageTarget* average = nullptr);
    // beginFrame's work but for setting the bands going.
    void openFrame (juce::Rectangle<float> viewport, juce::Colour top, juce::Colour bottom);
    // startFrame's work; paintsBeside: the paint draws between it and finishAndPresent; scene: not yet
    // submitted, the first band's thread submits it.
    void startBands (juce::Graphics& g, bool paintsBeside, ZBufferScene3D* scene = nullptr);
    void startRender (const BoxAverageTarget* average, ZBufferScene3D* scene = nullptr);
    // Makes the frame's bands and starts them: beforeSubmission, at beginFrame or with a scene the first
    // band submits, to draw the opaque triangles as they are submitted; else at the close, with average.
    void setBandsGoing (const BoxAverageTarget* average, bool beforeSubmission, ZBufferScene3D* scene = nullptr);
    // The submission is whole: the translucent primitives are sorted and the bands may draw everything.
    void closeSubmission (const BoxAverageTarget* average) noexcept;
    void finishRender() noexcept;
    // translucentStart: the band's processor time when its translucent primitives began.
    void drawBand (const BandedFrame& frame, int band, std::int64_t& lookedNanoseconds, std::int64_t& translucentStart) noexcept;
    void averageRows (const BandedFrame& frame, int band, int firstRow, int endRow) noexcept;
    void growSurface (int width, int height);
    void submitPolygon (const ScreenVert* verts, int count, juce::Colour colour, float depthBias, Outline outline);
    // Keeps a translucent primitive reaching from surface row top to bottom.
    void pushTransPrim (const TransPrim& prim, float top, float bottom);
    void sortTransparentPrims();

    struct SurfaceRows;  // a band's rows as the clear and the rasterisers reach them
    struct SpanQueue;    // spans found by the walks and waiting for their pixels
    void fillBackgroundAndClearDepth (const SurfaceRows& rows, bool writtenOnly) noexcept;
    static void rasterizeOpaqueTri (const SurfaceRows& rows, const OpaqueTri& tri) noexcept;
    static void rasterizeOpaqueFan (const SurfaceRows& rows, const OpaqueTri* fan) noexcept;
    static void rasterizeTransTri (const SurfaceRows& rows, float x0, float y0, float invDepth0, float x1, float y1, float invDepth1,
                                   float x2, float y2, float invDepth2, std::uint32_t premultipliedColour) noexcept;
    static void rasterizeGlow (const SurfaceRows& rows, const TransPrim& glow) noexcept;
    // Every span a walk finds goes through the queue: the queue draws them, a group at a time, in order.
    static void queueSpan (const SurfaceRows& rows, int row, int c0, int c1, float z, float dzdx, std::uint32_t premultipliedColour) noexcept;
    static void drainSpans (const SurfaceRows& rows) noexcept;

    FrameBuffers buffers;
    bool released = false;  // by releaseBuffers or empty buffers exchanged, until the next frame takes them
    // The surface of the last frame this z-buffer's bands drew, whose depths its rows hold; 0 while they hold
    // no such frame's: from a frame's opening until its bands are done, and once the buffers are laid out
    // anew or exchanged.
    int drawnDepthWidth = 0, drawnDepthHeight = 0;
    int surfaceWidth = 0, surfaceHeight = 0;
    int supersample = kMaxSupersample;
    float pixelScaleX = 1.0f, pixelScaleY = 1.0f;
    std::uint32_t submissionCounter = 0;
    juce::Rectangle<float> viewport;
    juce::Colour topColour, bottomColour;
    FrameTarget frameTarget;                 // the paint's own pixels, where the bands write the frame's rows
    bool primitivesReadElsewhere = false;  // this frame's bands may run on other cores
    // The last opaque lines drawn this frame. A copy of one is skipped: it would write the same colour
    // over the same pixels again (and win, being later, only at a corner where another line crossed).
    // An empty slot is transparent, so no opaque line matches it.
    std::array<OpaqueLine, kRecentLines> recentLines {};
    int nextRecentLine = 0;
    std::array<OverFrameCircle, kOverFrameCircleBudget> overFrameCircles {};
    int overFrameCircleCount = 0;
    ZBufferRecorder3D* recorder = nullptr;
    const ZBufferPixelLoops* pixelLoops;  // the pixel loops for this processor
    int bands = 0;
    ZBufferBandBalance balance;  // where the next frame's bands start
    std::array<std::int64_t, kMaxZBufferBands> bandTimes {};  // processor time of the last frame's bands, ns; each its own
    std::array<std::int64_t, kMaxZBufferBands> bandStarts {}; // when each was begun after the frame's bands were set going, ns
    std::array<std::int64_t, kMaxZBufferBands> bandTimesAfterClose {};  // of bandTimes, what waited for the close: translucent pass and average
    std::int64_t closedAt = 0;  // when the last frame's submission closed after its bands were set going, ns
    std::unique_ptr<StartedFrame> started;  // made once, so that a frame makes no heap call
    ZBufferSubmissionGate submissionGate;   // how far the bands may read the submission
    std::size_t publishedTris = 0;          // opaque triangles the gate has published
    ZBufferBandWorkers workers;             // last: it finishes a started frame before the rest goes
};
} // namespace qrv::ui3d
