#pragma once

#include <array>

namespace qrv
{
// Solves the node equations of an LC ladder's companion network for a fixed matrix and a new right-hand side
// every sub-step:  d[k] v[k] - e v[k-1] - e v[k+1] = r[k], k = 0..N-1, with no neighbours beyond the ends.
// Gaussian elimination runs from both ends at once and meets at the middle node, so the chains of dependent
// operations, which bound the cost of a ladder solved twice per sample, are half as long as in a one-way sweep.
template <int N>
class LadderSolver
{
    static_assert (N >= 3, "the middle node needs a neighbour on each side");
    static constexpr int kMeet = N / 2;

public:
    void factorise (const std::array<double, N>& diagonal, double e) noexcept
    {
        std::array<double, N> pivot {};
        pivot[0] = diagonal[0];
        for (int k = 1; k < kMeet; ++k)
        {
            multiplier[(size_t) k] = e / pivot[(size_t) k - 1];
            pivot[(size_t) k] = diagonal[(size_t) k] - e * multiplier[(size_t) k];
        }
        pivot[N - 1] = diagonal[N - 1];
        for (int k = N - 2; k > kMeet; --k)
        {
            multiplier[(size_t) k] = e / pivot[(size_t) k + 1];
            pivot[(size_t) k] = diagonal[(size_t) k] - e * multiplier[(size_t) k];
        }
        meetFromBelow = e / pivot[kMeet - 1];
        meetFromAbove = e / pivot[kMeet + 1];
        pivot[kMeet] = diagonal[kMeet] - e * (meetFromBelow + meetFromAbove);

        for (int k = 0; k < N; ++k)
        {
            inversePivot[(size_t) k] = 1.0 / pivot[(size_t) k];
            backMultiplier[(size_t) k] = e * inversePivot[(size_t) k];
        }
    }

    void solve (const std::array<double, N>& r, std::array<double, N>& v) const noexcept
    {
        std::array<double, N> y = r;
        for (int k = 1; k < kMeet; ++k)
            y[(size_t) k] += multiplier[(size_t) k] * y[(size_t) k - 1];
        for (int k = N - 2; k > kMeet; --k)
            y[(size_t) k] += multiplier[(size_t) k] * y[(size_t) k + 1];

        v[kMeet] = (y[kMeet] + meetFromBelow * y[kMeet - 1] + meetFromAbove * y[kMeet + 1]) * inversePivot[kMeet];
        for (int k = kMeet - 1; k >= 0; --k)
            v[(size_t) k] = y[(size_t) k] * inversePivot[(size_t) k] + backMultiplier[(size_t) k] * v[(size_t) k + 1];
        for (int k = kMeet + 1; k < N; ++k)
            v[(size_t) k] = y[(size_t) k] * inversePivot[(size_t) k] + backMultiplier[(size_t) k] * v[(size_t) k - 1];
    }

private:
    std::array<double, N> multiplier {};      // elimination factor of each node's outer neighbour
    std::array<double, N> inversePivot {};
    std::array<double, N> backMultiplier {};  // weight of the inner neighbour in back substitution
    double meetFromBelow = 0.0;
    double meetFromAbove = 0.0;
};
} // namespace qrv
