#pragma once
// The seed of a run: --seed N, or the clock when none is given. It seeds the 48-bit generator the game
// draws its random numbers from (lrand48), and every generator of the engine's own (each particle
// system has one) takes a seed derived from it and from how many were made before, so that a run with
// a fixed frame time and seed repeats exactly, particles included.

#include <cstdint>

namespace engine {

// Seeds the 48-bit generator with `seed` and starts the derived seeds again.
void seedRandom(long seed);
// The seed of the next engine generator: the same sequence after every seedRandom with the same seed.
uint32_t nextDerivedSeed();
// A seed from the run's seed and `salt` that leaves the sequence of nextDerivedSeed as it is (for a
// generator made at a moment that differs between runs, which must not shift the others' seeds).
uint32_t saltedSeed(uint32_t salt);

}  // namespace engine
