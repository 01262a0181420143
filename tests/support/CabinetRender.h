/*
 * Plays a mono test signal through the cabinet block by block and returns both output channels,
 * with generators for the input and a helper that keeps the end of a result. Rendering neither
 * prepares nor resets the cabinet, so the first block starts from whatever state the caller left
 * in it.
 */
#pragma once

#include "engine/RotaryCabinet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Offline rendering through the rotary cabinet, in processor-sized blocks.
namespace qrvtest::cabinet
{
struct Stereo
{
    std::vector<float> left, right;
};

// The same mono signal into both channels, processed in blocks of blockSize.
inline Stereo render (qrv::RotaryCabinet& cab, const std::vector<float>& input, int blockSize = 512)
{
    // Both channels start as copies of the input because processBlock is handed these same buffers
    // to work on in place.
    Stereo out { input, input };
    for (int start = 0; start < (int) input.size(); start += blockSize)
    {
        // The last block may be short: 1200 samples at 512 run as 512, 512 and 176. A blockSize of
        // 0 would never advance.
        const int n = std::min (blockSize, (int) input.size() - start);
        cab.processBlock (out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}

inline std::vector<float> silence (double seconds, double sampleRate) { return std::vector<float> ((size_t) std::lround (seconds * sampleRate), 0.0f); }

inline std::vector<float> sine (double hz, double amplitude, double seconds, double sampleRate)
{
    std::vector<float> x ((size_t) std::lround (seconds * sampleRate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * M_PI * hz * (double) i / sampleRate));
    return x;
}

// Uniform white noise in -amplitude..amplitude from a fixed seed.
inline std::vector<float> noise (double seconds, double sampleRate, float amplitude, uint32_t seed = 0x9e3779b9u)
{
    std::vector<float> x ((size_t) std::lround (seconds * sampleRate));
    for (auto& v : x)
    {
        // These shifts map zero to zero, so a seed of 0 would give a constant -amplitude instead
        // of noise.
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // The top 24 bits convert to float exactly; scaled by 2 / 2^24 and shifted down they run
        // from -1 to just below 1.
        v = amplitude * ((float) (seed >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
    return x;
}

inline std::vector<float> tail (const std::vector<float>& x, double seconds, double sampleRate)
{
    // Asking for more than the signal holds returns all of it.
    const size_t n = std::min (x.size(), (size_t) std::lround (seconds * sampleRate));
    return std::vector<float> (x.end() - (long) n, x.end());
}
} // namespace qrvtest::cabinet
