#pragma once

// Phases of the generator view's moving parts (stall shake, start motor, leakage ribbons, field lines,
// scope trace). Each advances by a fixed step per deck tick of running time, whatever the frame rate, and
// is kept reduced, in double, so after hours of running and across the frame counter's wrap every tick
// moves each part by the same step as the first. Message thread only.
namespace qrv::ui3d
{
struct GeneratorAnimation
{
    static constexpr double kTwoPi = 6.283185307179586;
    // The scope sums sin(k theta) and sin(1.75 theta): its phase repeats only after 8 pi.
    static constexpr double kScopePeriod = 4.0 * kTwoPi;

    double stallShake = 0.0;     // 1.8 rad per tick
    double startMotor = 0.0;     // 0.18 rad per tick times the start motor's speed factor
    double ribbonShimmer = 0.0;  // 0.22 rad per tick
    double fieldLines = 0.0;     // 0.35 rad per tick
    double leakageWobble = 0.0;  // 0.24 rad per tick
    double scopeScroll = 0.0;    // 0.08 rad per tick times the motor speed, reduced by kScopePeriod

    static double reduce (double phase, double period) noexcept;

    // Moves every part by `ticks` ticks of running time at the start-motor factor and motor speed given.
    void advance (int ticks, double startFactor, double scopeSpeed) noexcept;
    void reset() noexcept { *this = GeneratorAnimation {}; }
};
} // namespace qrv::ui3d
