// Deterministic pseudo-random numbers for the history generator.
//
// Contract: the same seed gives the same sequence on every build (x86_64 and i686 alike), so only
// integer arithmetic is used. Fork() derives an independent stream for one entity (a peer, a group,
// a meeting), which keeps an entity's content the same whatever order the entities are written in.
#pragma once

#include <cstdint>

class CHgRandom {
public:
    explicit CHgRandom(uint64_t seed);

    uint64_t Next();
    // Uniform in 0 .. n - 1; 0 when n is 0.
    uint32_t Below(uint32_t n);
    // Uniform in lo .. hi inclusive (lo <= hi).
    int Range(int lo, int hi);
    // True with the probability perMille / 1000.
    bool Chance(uint32_t perMille);
    // Index into a table of non-negative integer weights (at least one weight above 0).
    int Weighted(const uint32_t* weights, int count);

    // A new stream derived from this stream's seed and a tag; this stream is not advanced.
    CHgRandom Fork(uint64_t tag) const;

private:
    uint64_t m_seed;
    uint64_t m_state[4];
};
