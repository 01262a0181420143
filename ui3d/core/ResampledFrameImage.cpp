#include "ui3d/core/ResampledFrameImage.h"

#include "ui3d/core/BorrowedPixels.h"
#include "ui3d/core/SoftwareZBuffer3D.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define QRV_RESAMPLE_SSE2 1
#endif

namespace qrv::ui3d
{
namespace
{
// The framework's medium-quality fill of an ARGB image transformed by a scale and a move, without
// repeat and at full opacity, into cleared ARGB pixels, run by run as its edge table hands them out:
// each run sampled from the same start and with the same steps, each sample the same sum of its four
// pixels' weights, each pixel at the outline blended the same. Its four-pixel sum is taken here in two
// steps (the two source rows once for the whole row, then the two columns of each pixel), which gives
// the very same integers, and its edge cases are that sum with the rows or columns clamped. Every row
// of a band hands out the same runs, so a long run's steps are worked out once and kept.
class ResamplingFill
{
public:
    // Where a view column samples the blended row: its left source column's first channel, and the
    // weights of that column and the next, low and high half, as the multiply-add pairs them.
    struct ColumnStep
    {
        std::uint32_t firstChannel;
        std::uint32_t weights;
    };

    static constexpr int kKeptColumns = 4096;

    ResamplingFill (const juce::Image::BitmapData& sourceData, const juce::AffineTransform& transform, std::uint32_t* firstPixel,
                    int pixelsPerLine, std::uint16_t* rowScratch, ColumnStep* keptSteps) noexcept
        : source (sourceData), inverse (transform.inverted()), pixels (firstPixel), lineWidth (pixelsPerLine),
          maxX (sourceData.width - 1), maxY (sourceData.height - 1), rowBlend (rowScratch), kept (keptSteps)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        currentY = y;
        line = pixels + (size_t) y * (size_t) lineWidth;
    }

    void handleEdgeTablePixel (int x, int level) noexcept
    {
        std::uint32_t sample;
        generate (&sample, x, 1);
        line[x] = withCover (sample, (std::uint32_t) level);
    }

    void handleEdgeTablePixelFull (int x) noexcept { generate (line + x, x, 1); }

    void handleEdgeTableLine (int x, int width, int level) noexcept
    {
        generate (line + x, x, width);
        // The framework blends a level from 0xfe up as a whole cover.
        if (level < 0xfe)
            for (int i = x; i < x + width; ++i)
                line[i] = withCover (line[i], (std::uint32_t) level);
    }

    void handleEdgeTableLineFull (int x, int width) noexcept { generate (line + x, x, width); }

private:
    // A premultiplied pixel laid over a cleared one at a cover of level / 256.
    static std::uint32_t withCover (std::uint32_t p, std::uint32_t level) noexcept
    {
        return (((p & 0x00FF00FFu) * level >> 8) & 0x00FF00FFu) | ((((p >> 8) & 0x00FF00FFu) * level) & 0xFF00FF00u);
    }

    // The framework's Bresenham steps across a run, in 1/256 source pixels.
    struct Steps
    {
        Steps (int n1, int n2, int count, int offset) noexcept : steps (count)
        {
            step = (n2 - n1) / steps;
            remainder = modulo = (n2 - n1) % steps;
            n = n1 + offset;
            if (modulo <= 0)
            {
                modulo += steps;
                remainder += steps;
                --step;
            }
            modulo -= steps;
        }

        int next() noexcept
        {
            const int value = n;
            modulo += remainder;
            n += step;
            if (modulo > 0)
            {
                modulo -= steps;
                ++n;
            }
            return value;
        }

        int n, steps, step, modulo, remainder;
    };

    static constexpr float kPixelCentre = 0.5f;
    static constexpr int kSampleOffset = -128;
    static constexpr int kShortRun = 8;  // worked out afresh: a run's end pixels

    void generate (std::uint32_t* out, int x, int count) noexcept
    {
        float startX = (float) x + kPixelCentre, startY = (float) currentY + kPixelCentre;
        float endX = startX + (float) count, endY = startY;
        inverse.transformPoints (startX, startY, endX, endY);
        // Without shear a run's samples share their vertical position (endY is startY): the rows are
        // blended once for them all, and for the row's other runs.
        const int hiResY = (int) (startY * 256.0f) + kSampleOffset;
        if (blendedRow != currentY || blendedHiResY != hiResY)
            blendRows (hiResY);

        // Without shear, too, a run's steps depend on its first pixel and length alone.
        Steps across ((int) (startX * 256.0f), (int) (endX * 256.0f), count, kSampleOffset);
        if (count <= kShortRun)
        {
            ColumnStep steps[kShortRun];
            stepColumns (across, steps, count);
            blendRun (out, steps, count);
            return;
        }
        if (count <= kKeptColumns)
        {
            if (keptX != x || keptCount != count)
            {
                stepColumns (across, kept, count);
                keptX = x;
                keptCount = count;
            }
            blendRun (out, kept, count);
            return;
        }
        keptCount = 0;
        for (int done = 0; done < count; done += kKeptColumns)
        {
            const int chunk = std::min (kKeptColumns, count - done);
            stepColumns (across, kept, chunk);
            blendRun (out + done, kept, chunk);
        }
    }

    void stepColumns (Steps& across, ColumnStep* steps, int count) const noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const int hiResX = across.next();
            const int loResX = hiResX >> 8;
            int column = loResX, fraction = hiResX & 255;
            if (! juce::isPositiveAndBelow (loResX, maxX))
            {
                column = std::clamp (loResX, 0, maxX);
                fraction = 0;
            }
            steps[i] = { 4u * (std::uint32_t) column, ((std::uint32_t) fraction << 16) | (256u - (std::uint32_t) fraction) };
        }
    }

   #if QRV_RESAMPLE_SSE2
    // The blended rows are kept less 0x8000, as signed 16-bit numbers, so that one multiply-add weighs
    // both columns of a channel; the 256 parts of weight bring the offset back.
    static constexpr std::uint16_t kRowOffset = 0x8000;

    static __m128i blendColumnsOf (const std::uint16_t* rows, ColumnStep step) noexcept
    {
        const __m128i both = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (rows + step.firstChannel));
        const __m128i pairs = _mm_unpacklo_epi16 (both, _mm_srli_si128 (both, 8));
        const __m128i sum = _mm_madd_epi16 (pairs, _mm_set1_epi32 ((int) step.weights));
        return _mm_srli_epi32 (_mm_add_epi32 (sum, _mm_set1_epi32 (0x8000 + 256 * 0x8000)), 16);
    }
   #else
    static constexpr std::uint16_t kRowOffset = 0;
   #endif

    // Each view pixel of a run from two neighbouring blended columns, the right one weighted
    // fraction / 256.
    void blendRun (std::uint32_t* out, const ColumnStep* steps, int count) const noexcept
    {
        int i = 0;
       #if QRV_RESAMPLE_SSE2
        for (; i + 4 <= count; i += 4)
        {
            const __m128i low = _mm_packs_epi32 (blendColumnsOf (rowBlend, steps[i]), blendColumnsOf (rowBlend, steps[i + 1]));
            const __m128i high = _mm_packs_epi32 (blendColumnsOf (rowBlend, steps[i + 2]), blendColumnsOf (rowBlend, steps[i + 3]));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), _mm_packus_epi16 (low, high));
        }
        for (; i < count; ++i)
        {
            const __m128i channels = _mm_packs_epi32 (blendColumnsOf (rowBlend, steps[i]), _mm_setzero_si128());
            out[i] = (std::uint32_t) _mm_cvtsi128_si32 (_mm_packus_epi16 (channels, channels));
        }
       #else
        for (; i < count; ++i)
        {
            const auto* left = rowBlend + steps[i].firstChannel;
            const std::uint32_t leftWeight = steps[i].weights & 0xFFFFu, rightWeight = steps[i].weights >> 16;
            std::uint8_t channels[4];
            for (int channel = 0; channel < 4; ++channel)
                channels[channel] = (std::uint8_t) ((0x8000u + leftWeight * left[channel] + rightWeight * left[channel + 4]) >> 16);
            std::memcpy (out + i, channels, sizeof (std::uint32_t));
        }
       #endif
    }

    // Each channel of every source column, the two rows about the sample weighted by their nearness
    // (256 in all): at most 65280, so 16 bits a channel.
    void blendRows (int hiResY) noexcept
    {
        blendedRow = currentY;
        blendedHiResY = hiResY;
        const int loResY = hiResY >> 8;
        int upperRow = loResY, lowerRow = loResY + 1;
        std::uint32_t fraction = (std::uint32_t) (hiResY & 255);
        if (! juce::isPositiveAndBelow (loResY, maxY))
        {
            upperRow = lowerRow = std::clamp (loResY, 0, maxY);
            fraction = 0;
        }
        const auto* upper = source.getLinePointer (upperRow);
        const auto* lower = source.getLinePointer (lowerRow);
        const int bytes = 4 * (maxX + 1);
        int i = 0;
       #if QRV_RESAMPLE_SSE2
        const __m128i upperWeight = _mm_set1_epi16 ((short) (256 - fraction)), lowerWeight = _mm_set1_epi16 ((short) fraction);
        const __m128i zero = _mm_setzero_si128(), offset = _mm_set1_epi16 ((short) kRowOffset);
        for (; i + 16 <= bytes; i += 16)
        {
            const __m128i a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (upper + i));
            const __m128i b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (lower + i));
            const __m128i low = _mm_add_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (a, zero), upperWeight),
                                               _mm_mullo_epi16 (_mm_unpacklo_epi8 (b, zero), lowerWeight));
            const __m128i high = _mm_add_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (a, zero), upperWeight),
                                                _mm_mullo_epi16 (_mm_unpackhi_epi8 (b, zero), lowerWeight));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (rowBlend + i), _mm_xor_si128 (low, offset));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (rowBlend + i + 8), _mm_xor_si128 (high, offset));
        }
       #endif
        for (; i < bytes; ++i)
            rowBlend[i] = (std::uint16_t) (((256u - fraction) * upper[i] + fraction * lower[i]) ^ kRowOffset);
    }

    const juce::Image::BitmapData& source;
    const juce::AffineTransform inverse;
    std::uint32_t* pixels;
    int lineWidth;
    const int maxX, maxY;
    std::uint16_t* rowBlend;  // 4 channels for each source column and one more, read at weight 0
    ColumnStep* kept;         // the steps of the last long run, kKeptColumns of room
    int keptX = 0, keptCount = 0;
    int currentY = 0, blendedRow = -1, blendedHiResY = 0;
    std::uint32_t* line = nullptr;
};

// The cover the framework's edge tables give the transformed surface within a clip rectangle, worked
// out without them when the outline's top and bottom fall on whole rows. Every row between is then
// cut alike: the outline's sides, placed in 1/256 pixels as the framework places them, clamped into
// the clip (the right one at most 1/256 short of the clip's edge), each pixel at full cover but those
// the sides cross, handed out in the runs the framework's iteration gives.
struct OutlineCover
{
    static constexpr int kSubpixels = 256;

    bool onWholeRows = false;
    int firstRow = 0, endRow = 0;  // within the clip
    int left = 0, right = 0;       // 1/256 pixels, left < right

    static OutlineCover of (juce::Rectangle<int> clip, const juce::AffineTransform& transform, int surfaceWidth, int surfaceHeight) noexcept
    {
        // The sides as the framework's path of the surface's rectangle runs them: up the left, down the right.
        float leftX = 0.0f, bottomY = (float) surfaceHeight, rightX = (float) surfaceWidth, topY = 0.0f;
        transform.transformPoint (leftX, bottomY);
        transform.transformPoint (rightX, topY);
        const int top = juce::roundToInt (topY * 256.0f), bottom = juce::roundToInt (bottomY * 256.0f);
        const int leftEdge = juce::roundToInt ((double) (256.0f * leftX)), rightEdge = juce::roundToInt ((double) (256.0f * rightX));
        OutlineCover cover;
        if (top % kSubpixels != 0 || bottom % kSubpixels != 0 || top >= bottom || leftEdge >= rightEdge)
            return cover;
        cover.onWholeRows = true;
        cover.firstRow = std::max (clip.getY(), top / kSubpixels);
        cover.endRow = std::min (clip.getBottom(), bottom / kSubpixels);
        const int leftLimit = clip.getX() * kSubpixels, rightLimit = clip.getRight() * kSubpixels;
        const auto clamped = [=] (int x) { return x < leftLimit ? leftLimit : (x >= rightLimit ? rightLimit - 1 : x); };
        cover.left = clamped (leftEdge);
        cover.right = clamped (rightEdge);
        if (cover.left >= cover.right)
            cover.endRow = cover.firstRow;
        return cover;
    }

    template <typename Fill>
    void iterate (Fill& fill) const noexcept
    {
        const int firstPixel = left / kSubpixels, endPixel = right / kSubpixels;
        const auto pixel = [&fill] (int x, int level) {
            if (level >= 255)
                fill.handleEdgeTablePixelFull (x);
            else if (level > 0)
                fill.handleEdgeTablePixel (x, level);
        };
        for (int y = firstRow; y < endRow; ++y)
        {
            fill.setEdgeTableYPos (y);
            if (firstPixel == endPixel)
            {
                pixel (firstPixel, (right - left) * 255 / kSubpixels);
                continue;
            }
            pixel (firstPixel, (kSubpixels - left % kSubpixels) * 255 / kSubpixels);
            if (endPixel - firstPixel > 1)
                fill.handleEdgeTableLine (firstPixel + 1, endPixel - firstPixel - 1, 255);
            pixel (endPixel, right % kSubpixels * 255 / kSubpixels);
        }
    }
};

bool isNearlyATranslation (const juce::AffineTransform& t) noexcept
{
    constexpr float tolerance = 0.002f;  // the framework's own, below which it draws by copying
    return std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance && std::abs (t.mat00 - 1.0f) < tolerance
           && std::abs (t.mat11 - 1.0f) < tolerance;
}
} // namespace

ResampledFrameImage::ResampledFrameImage() = default;

void ResampledFrameImage::prepare (juce::Rectangle<int> frameArea, juce::Rectangle<int> clipBounds)
{
    area = frameArea;
    clip = clipBounds.withLeft (std::max (clipBounds.getX(), 0));
    const int right = std::max (area.getRight(), clip.getRight()), bottom = area.getBottom();
    if (right <= width && bottom <= height && image.isValid())
        return;
    width = std::max (width, right);
    height = std::max (height, bottom);
    const auto needed = (std::size_t) width * (std::size_t) height;
    if (needed > roomPixels)
    {
        roomPixels = kRoomGrowth * needed;
        pixels.reset (new std::uint32_t[roomPixels]);
    }
    image = juce::Image (new BorrowedPixels (pixels.get(), width, height));
}

void ResampledFrameImage::drawRows (const juce::Image& surface, int surfaceWidth, int surfaceHeight, int firstRow, int endRow)
{
    if (firstRow >= endRow)
        return;
    // Cleared, the rows hold exactly what the resampler lays over them, which the copy then blends as
    // the resampler would have blended it into the view.
    for (int row = area.getY() + firstRow; row < area.getY() + endRow; ++row)
        std::fill_n (pixels.get() + (size_t) row * (size_t) width + (size_t) area.getX(), (size_t) area.getWidth(), 0u);

    const auto rows = juce::Rectangle<int> (clip.getX(), area.getY() + firstRow, clip.getWidth(), endRow - firstRow)
                          .getIntersection (clip)
                          .getIntersection ({ 0, 0, width, height });
    if (rows.isEmpty())
        return;
    const auto transform = juce::AffineTransform::scale ((float) area.getWidth() / (float) surfaceWidth,
                                                         (float) area.getHeight() / (float) surfaceHeight)
                               .translated ((float) area.getX(), (float) area.getY());
    // Near one to one the framework copies rather than resamples (and no surface is wider than the
    // cap): its own drawing, clipped to the rows.
    if (isNearlyATranslation (transform) || surfaceWidth > SoftwareZBuffer3D::kMaxSurfaceWidth)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (rows);
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImage (surface, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, surfaceWidth, surfaceHeight, false);
        return;
    }

    std::array<std::uint16_t, 4 * (SoftwareZBuffer3D::kMaxSurfaceWidth + 2)> rowScratch {};
    std::array<ResamplingFill::ColumnStep, ResamplingFill::kKeptColumns> keptSteps;
    const juce::Image::BitmapData source (surface, 0, 0, surfaceWidth, surfaceHeight);
    ResamplingFill fill (source, transform, pixels.get(), width, rowScratch.data(), keptSteps.data());
    if (const auto cover = OutlineCover::of (rows, transform, surfaceWidth, surfaceHeight); cover.onWholeRows)
    {
        cover.iterate (fill);
        return;
    }

    // An outline whose top or bottom falls inside a row covers that row in part: the framework's own
    // edge tables, which take the heap.
    juce::Path outline;
    outline.addRectangle (juce::Rectangle<int> (0, 0, surfaceWidth, surfaceHeight));
    juce::EdgeTable cover ((juce::RectangleList<int> (rows)));
    cover.clipToEdgeTable (juce::EdgeTable (cover.getMaximumBounds(), outline, transform));
    cover.iterate (fill);
}

void ResampledFrameImage::present (juce::Graphics& g) const
{
    g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), area.getX(), area.getY(), area.getWidth(),
                 area.getHeight(), false);
}

bool ResampledFrameImage::drawsUnscaledInto (juce::Graphics& g) noexcept
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
}
} // namespace qrv::ui3d
