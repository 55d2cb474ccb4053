#include "engine/base/Random.h"

#include <cstdlib>

namespace engine {

namespace {
uint64_t g_seed = 0;
uint32_t g_derived = 0;
}  // namespace

void seedRandom(long seed) {
    srand48(seed);
    g_seed = static_cast<uint64_t>(seed);
    g_derived = 0;
}

namespace {
// splitmix64 of (seed, count): neighbouring seeds and counts give unrelated generators.
uint32_t mix(uint64_t count) {
    uint64_t z = g_seed * 0x9E3779B97F4A7C15ull + (count << 32 | count);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<uint32_t>(z ^ (z >> 32));
}
}  // namespace

uint32_t nextDerivedSeed() { return mix(++g_derived); }

// Salts count from the top of the range, far from any count nextDerivedSeed reaches.
uint32_t saltedSeed(uint32_t salt) { return mix(~uint64_t{0} - salt); }

}  // namespace engine
