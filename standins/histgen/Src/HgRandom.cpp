/*
 * Implements CHgRandom with integer arithmetic only. A seed is expanded by SplitMix into four
 * words of xoshiro256** state, and Below, Range, Chance and Weighted all draw through Next. Fork
 * mixes the stored seed with a tag into a fresh seed and leaves the parent's state untouched.
 */
#include "HgRandom.h"

namespace {

uint64_t SplitMix(uint64_t& x)
{
    x += 0x9E3779B97F4A7C15ull;
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k)
{
    // k must be 1 to 63, since a shift by 64 is undefined; callers pass 7 and 45.
    return (x << k) | (x >> (64 - k));
}

}  // namespace

CHgRandom::CHgRandom(uint64_t seed) : m_seed(seed)
{
    uint64_t x = seed;
    for (uint64_t& s : m_state) s = SplitMix(x);
}

uint64_t CHgRandom::Next()
{
    // xoshiro256**: small state, good statistics, and no floating point anywhere.
    const uint64_t result = Rotl(m_state[1] * 5, 7) * 9;
    const uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = Rotl(m_state[3], 45);
    return result;
}

uint32_t CHgRandom::Below(uint32_t n)
{
    if (n == 0)
        return 0;
    // Multiply-shift keeps the mapping integer-only; its bias is far below anything a sample
    // history could show.
    return static_cast<uint32_t>(((Next() >> 32) * static_cast<uint64_t>(n)) >> 32);
}

int CHgRandom::Range(int lo, int hi)
{
    if (hi <= lo)
        return lo;
    // Computed in 64 bits so that hi - lo cannot overflow int; for example, Range(10, 12) gives
    // span 3 and results 10, 11 or 12.
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo + 1);
    return static_cast<int>(static_cast<int64_t>(lo) + Below(span));
}

bool CHgRandom::Chance(uint32_t perMille)
{
    return Below(1000) < perMille;
}

int CHgRandom::Weighted(const uint32_t* weights, int count)
{
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) total += weights[i];
    if (total == 0)
        return 0;
    // The modulo picks a point within the total, and the loop finds the weight band that holds it;
    // with weights 2, 1, a pick of 2 gives index 1.
    uint64_t pick = Next() % total;
    for (int i = 0; i < count; ++i) {
        if (pick < weights[i])
            return i;
        pick -= weights[i];
    }
    return count - 1;
}

CHgRandom CHgRandom::Fork(uint64_t tag) const
{
    // Only m_seed and the tag are used, so forking the same tag twice gives identical streams.
    uint64_t x = m_seed ^ (tag * 0xD1B54A32D192ED03ull);
    return CHgRandom(SplitMix(x) ^ tag);
}
