#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qrv::ui3d
{
class HeldLevel3D;

// What a view's picture is drawn from, folded into one number (64-bit FNV-1a over the values' bytes).
// A view asks for a frame after a record or an animation step only when its key differs from the key
// of the last frame it asked for, so a view whose picture would not change costs no frame.
class PictureKey3D
{
public:
    // A value exactly as it is: any change of it changes the key.
    template <typename T>
    PictureKey3D& add (const T& value) noexcept
    {
        static_assert (std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>,
                       "only values without padding fold into a key");
        unsigned char bytes[sizeof (T)];
        std::memcpy (bytes, &value, sizeof (T));
        for (const auto b : bytes)
            fold (b);
        return *this;
    }

    PictureKey3D& add (bool value) noexcept { return add ((unsigned char) (value ? 1 : 0)); }
    PictureKey3D& add (float value) noexcept { return add (bitsOf (value)); }
    PictureKey3D& add (double value) noexcept { return add (bitsOf (value)); }

    template <typename T, std::size_t N>
    PictureKey3D& add (const std::array<T, N>& values) noexcept
    {
        for (const auto& v : values)
            add (v);
        return *this;
    }

    PictureKey3D& add (const juce::String& text) noexcept { return add ((std::uint64_t) text.hashCode64()); }

    // A level that settles only slowly (a meter's follower): steps finer than 1/4096 of full scale,
    // far below one shade of a colour or a quarter of a supersampled pixel of a bar, do not count.
    PictureKey3D& addLevel (float value) noexcept { return add ((std::int32_t) std::lround (std::isfinite (value) ? value * 4096.0f : 0.0f)); }

    PictureKey3D& add (const HeldLevel3D& level) noexcept;

    std::uint64_t value() const noexcept { return hash; }

private:
    static std::uint32_t bitsOf (float v) noexcept
    {
        std::uint32_t b = 0;
        std::memcpy (&b, &v, sizeof b);
        return b;
    }
    static std::uint64_t bitsOf (double v) noexcept
    {
        std::uint64_t b = 0;
        std::memcpy (&b, &v, sizeof b);
        return b;
    }

    void fold (unsigned char byte) noexcept
    {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }

    std::uint64_t hash = 0xcbf29ce484222325ull;
};

// A level as a picture key holds it: the value it had when it last moved by a whole step of 1/256 of full
// scale, under one shade of any colour drawn from a level. A level that wavers by less than a step where
// it stands (an idle output's noise floor, a glow easing toward its goal) holds still, however close to
// a step's edge it stands; rest (exactly 0) is always taken.
class HeldLevel3D
{
public:
    static constexpr float kStep = 1.0f / 256.0f;

    void follow (float value) noexcept
    {
        const auto v = std::isfinite (value) ? value : 0.0f;
        if (std::abs (v - held) >= kStep || (v == 0.0f && held != 0.0f))
            held = v;
    }

    float value() const noexcept { return held; }

private:
    float held = 0.0f;
};

inline PictureKey3D& PictureKey3D::add (const HeldLevel3D& level) noexcept { return add (level.value()); }

// The key of the last frame a view asked for.
class PictureGate3D
{
public:
    // True, and remembered, when key differs from the last frame's.
    bool moved (std::uint64_t key) noexcept
    {
        if (hasKey && key == lastKey)
            return false;
        lastKey = key;
        hasKey = true;
        return true;
    }

private:
    std::uint64_t lastKey = 0;
    bool hasKey = false;
};
} // namespace qrv::ui3d
