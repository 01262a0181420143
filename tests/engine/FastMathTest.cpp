/*
 * Sweeps the approximations over a dense grid and keeps the worst absolute error of each, then
 * compares square roots value by value.
 */
#include "engine/DspPrimitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The fast approximations stay within a few float roundings of the library functions.
TEST (FastMath, ApproximationsMatchTheLibrary)
{
    double tanhError = 0.0, sinError = 0.0, cosError = 0.0;
    // The reference takes the same float-rounded input in double precision, so rounding of x
    // itself does not count as error.
    for (double x = -12.0; x <= 12.0; x += 1.0e-3)
        tanhError = std::max (tanhError, std::abs (qrv::dsp::fastTanh ((float) x) - std::tanh ((double) (float) x)));
    for (double t = -3.0; t <= 3.0; t += 1.0e-4)
    {
        float s, c;
        qrv::dsp::sinCosTurns ((float) t, s, c);
        const double a = 2.0 * M_PI * (double) (float) t;
        sinError = std::max (sinError, std::abs (s - std::sin (a)));
        cosError = std::max (cosError, std::abs (c - std::cos (a)));
    }
    EXPECT_LT (tanhError, 5e-7);
    EXPECT_LT (sinError, 5e-7);
    EXPECT_LT (cosError, 5e-7);

    std::vector<float> roots { 0.0f, 0.25f, 2.0f, 9.0f, 1e-6f, 123.0f, 0.5f };
    // The roots overwrite their input, so the inputs are copied first for the comparison.
    const auto squares = roots;
    qrv::dsp::squareRoots (roots.data(), (int) roots.size());
    for (size_t i = 0; i < roots.size(); ++i)
        EXPECT_FLOAT_EQ (roots[i], std::sqrt (squares[i]));
}
