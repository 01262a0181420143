#pragma once

#include <cstdint>

namespace qrv
{
// Fixed-seed xorshift32: the engine's factory tolerances and contact scatter repeat exactly from run to run.
struct Xorshift32
{
    std::uint32_t state = 1;

    std::uint32_t next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Low eight bits as 0..1, the resolution the contact scatter uses.
    float nextUnitByte() noexcept { return (float) (next() & 255u) / 255.0f; }
};
} // namespace qrv
