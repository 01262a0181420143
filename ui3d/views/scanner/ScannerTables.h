#pragma once

#include <array>
#include <cstdint>

// The scanner view's constant tables: bar labels and colours, and how the line box is tapped.
namespace qrv::ui3d::ScannerTables
{
// Display position of a mode pill -> vibrato mode index (pills read V1, C1, V2, C2, V3, C3).
inline constexpr std::array<int, 6> kModePillEnumOrder { 0, 3, 1, 4, 2, 5 };
inline constexpr std::array<const char*, 6> kModePillLabels { "V1", "C1", "V2", "C2", "V3", "C3" };

inline constexpr std::array<const char*, 4> kEraPillLabels { "'55 WAX BOX", "'58 METAL LC", "'65 RED MYLAR", "POLY LAB" };
inline constexpr std::array<const char*, 4> kEraLineBoxTitles {
    "'55 WAX LINE BOX (4.72nF)", "'58 METAL LINE BOX (5.6nF / R65)", "'65 MYLAR LINE BOX (4.0nF)", "POLY LAB LINE BOX (4.00nF)"
};
inline constexpr std::array<std::uint32_t, 4> kEraFillHex { 0xFF6E4618, 0xFF464F5B, 0xFF7A1E24, 0xFF1E4D7A };
inline constexpr std::array<std::uint32_t, 4> kEraRimHex { 0xFFF5BE62, 0xFFB8D4EC, 0xFFFF8892, 0xFF7AD4FF };

// Tag label texts by label index; index 3 is the current era's line-box title.
inline constexpr std::array<const char*, 7> kFixedTagLabels {
    "OIL SUMP", "6-VANE SCANNER (P/T)", "1200 RPM SYNC MOTOR", "", "9-TAP LOOM", "CARBON BRUSH CAP (G/H/I/J)", "BAKELITE GEAR (Y)"
};
inline constexpr int kLineBoxTagLabel = 3;

// Tap number (position on the line box) of each of the nine loom taps, by mode pair.
inline constexpr std::array<std::int32_t, 9> kTapMapV1C1 { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
inline constexpr std::array<std::int32_t, 9> kTapMapV2C2 { 0, 1, 2, 4, 6, 8, 10, 11, 12 };
inline constexpr std::array<std::int32_t, 9> kTapMapV3C3 { 0, 1, 3, 6, 9, 12, 15, 17, 18 };

// Loom tap wired to each of the 16 stator plates: one rotor turn sweeps the taps up and back down.
inline constexpr std::array<std::int32_t, 16> kPelzicStatorTapIdx { 0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1 };

// Cloth colour of loom taps 0..8: brown, red, orange, yellow, green, blue, violet, grey, white.
inline constexpr std::array<std::uint32_t, 9> kConsoleClothTapPalette {
    0xFF87532F, 0xFFB53832, 0xFFD47228, 0xFFCFA936, 0xFF39824C, 0xFF3269A8, 0xFF764A9E, 0xFF868E98, 0xFFD8D1C2
};

// The tap map of a vibrato mode (V1/C1, V2/C2, V3/C3).
inline const std::array<std::int32_t, 9>& tapMapForMode (int mode)
{
    switch (mode % 3)
    {
        case 0: return kTapMapV1C1;
        case 1: return kTapMapV2C2;
        default: return kTapMapV3C3;
    }
}

// How the line box's capacitors and case look in each capacitor era.
struct EraLook
{
    std::uint32_t body, endCap, band;
    float specular, halfWidth;
};
inline constexpr std::array<EraLook, 4> kEraLooks {{
    { 0xFFD59236, 0xFF9B6019, 0xFF2B1808, 0.24f, 0.039f },
    { 0xFF9A5828, 0xFF5C3214, 0xFFF0D49C, 0.38f, 0.04f },
    { 0xFFB81D26, 0xFF780D14, 0xFFFFCCD0, 0.68f, 0.035f },
    { 0xFF2376DC, 0xFFD8E2EC, 0xFFEEF6FF, 0.56f, 0.033f },
}};
} // namespace qrv::ui3d::ScannerTables
