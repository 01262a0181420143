#pragma once

#include <array>
#include <cstddef>

namespace qrv
{
// Solves the node equations of an LC ladder's companion network for a fixed matrix and a new right-hand side
// every sub-step:  d[k] v[k] - e v[k-1] - e v[k+1] = r[k], k = 0..N-1, with no neighbours beyond the ends.
// A ladder solved twice per sample is bound by the chains of dependent operations in the elimination, so the
// elimination runs from both ends at once towards the middle node, and every sweep steps two nodes at a time
// with the node in between hanging off the chain: a chain a quarter as long as a plain one-way sweep's.
template <int N>
class LadderSolver
{
    static_assert (N >= 6, "each half needs room for a two-node step");
    static constexpr int kMeet = N / 2;
    using Nodes = std::array<double, static_cast<std::size_t> (N)>;

public:
    void factorise (const Nodes& diagonal, double e) noexcept
    {
        Nodes pivot {};
        pivot[0] = diagonal[0];
        for (int k = 1; k < kMeet; ++k)
        {
            multiplier[(std::size_t) k] = e / pivot[(std::size_t) k - 1];
            pivot[(std::size_t) k] = diagonal[(std::size_t) k] - e * multiplier[(std::size_t) k];
        }
        pivot[N - 1] = diagonal[N - 1];
        for (int k = N - 2; k > kMeet; --k)
        {
            multiplier[(std::size_t) k] = e / pivot[(std::size_t) k + 1];
            pivot[(std::size_t) k] = diagonal[(std::size_t) k] - e * multiplier[(std::size_t) k];
        }
        meetFromBelow = e / pivot[kMeet - 1];
        meetFromAbove = e / pivot[kMeet + 1];
        pivot[kMeet] = diagonal[kMeet] - e * (meetFromBelow + meetFromAbove);

        for (int k = 0; k < N; ++k)
        {
            inversePivot[(std::size_t) k] = 1.0 / pivot[(std::size_t) k];
            backMultiplier[(std::size_t) k] = e * inversePivot[(std::size_t) k];
        }

        // Coefficients of the two-node steps. Below the middle a node's outer neighbour is k - 1, above it k + 1.
        for (int k = 0; k < N; ++k)
        {
            if (k == kMeet) continue;
            const int outer = k < kMeet ? k - 1 : k + 1;
            const int inner = k < kMeet ? k + 1 : k - 1;
            if (outer >= 0 && outer < N)
                multiplier2[(std::size_t) k] = multiplier[(std::size_t) k] * multiplier[(std::size_t) outer];
            backMultiplier2[(std::size_t) k] = backMultiplier[(std::size_t) k] * backMultiplier[(std::size_t) inner];
            backPivot2[(std::size_t) k] = backMultiplier[(std::size_t) k] * inversePivot[(std::size_t) inner];
        }
    }

    void solve (const Nodes& r, Nodes& v) const noexcept
    {
        // Forward elimination, y[k] = r[k] + multiplier[k] * y[outer], from both ends.
        Nodes y;
        y[0] = r[0];
        int k = 2;
        for (; k < kMeet; k += 2)
        {
            y[(std::size_t) k] = (r[(std::size_t) k] + multiplier[(std::size_t) k] * r[(std::size_t) k - 1]) + multiplier2[(std::size_t) k] * y[(std::size_t) k - 2];
            y[(std::size_t) k - 1] = r[(std::size_t) k - 1] + multiplier[(std::size_t) k - 1] * y[(std::size_t) k - 2];
        }
        if (k - 1 == kMeet - 1)
            y[kMeet - 1] = r[kMeet - 1] + multiplier[kMeet - 1] * y[kMeet - 2];

        y[N - 1] = r[N - 1];
        k = N - 3;
        for (; k > kMeet; k -= 2)
        {
            y[(std::size_t) k] = (r[(std::size_t) k] + multiplier[(std::size_t) k] * r[(std::size_t) k + 1]) + multiplier2[(std::size_t) k] * y[(std::size_t) k + 2];
            y[(std::size_t) k + 1] = r[(std::size_t) k + 1] + multiplier[(std::size_t) k + 1] * y[(std::size_t) k + 2];
        }
        if (k + 1 == kMeet + 1)
            y[kMeet + 1] = r[kMeet + 1] + multiplier[kMeet + 1] * y[kMeet + 2];

        v[kMeet] = (r[kMeet] + meetFromBelow * y[kMeet - 1] + meetFromAbove * y[kMeet + 1]) * inversePivot[kMeet];

        // Back substitution, v[k] = y[k] / pivot[k] + backMultiplier[k] * v[inner], outwards from the middle.
        k = kMeet - 2;
        for (; k >= 0; k -= 2)
        {
            v[(std::size_t) k] = (y[(std::size_t) k] * inversePivot[(std::size_t) k] + backPivot2[(std::size_t) k] * y[(std::size_t) k + 1])
                          + backMultiplier2[(std::size_t) k] * v[(std::size_t) k + 2];
            v[(std::size_t) k + 1] = y[(std::size_t) k + 1] * inversePivot[(std::size_t) k + 1] + backMultiplier[(std::size_t) k + 1] * v[(std::size_t) k + 2];
        }
        if (k + 1 == 0)
            v[0] = y[0] * inversePivot[0] + backMultiplier[0] * v[1];

        k = kMeet + 2;
        for (; k < N; k += 2)
        {
            v[(std::size_t) k] = (y[(std::size_t) k] * inversePivot[(std::size_t) k] + backPivot2[(std::size_t) k] * y[(std::size_t) k - 1])
                          + backMultiplier2[(std::size_t) k] * v[(std::size_t) k - 2];
            v[(std::size_t) k - 1] = y[(std::size_t) k - 1] * inversePivot[(std::size_t) k - 1] + backMultiplier[(std::size_t) k - 1] * v[(std::size_t) k - 2];
        }
        if (k - 1 == N - 1)
            v[N - 1] = y[N - 1] * inversePivot[N - 1] + backMultiplier[N - 1] * v[N - 2];
    }

private:
    Nodes multiplier {};       // elimination factor of a node's outer neighbour
    Nodes multiplier2 {};      // the same across two nodes
    Nodes inversePivot {};
    Nodes backMultiplier {};   // weight of a node's inner neighbour in back substitution
    Nodes backMultiplier2 {};  // the same across two nodes
    Nodes backPivot2 {};       // weight of the inner neighbour's eliminated source
    double meetFromBelow = 0.0;
    double meetFromAbove = 0.0;
};
} // namespace qrv
