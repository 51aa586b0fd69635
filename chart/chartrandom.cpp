/*
 * Keeps one minstd_rand engine with a fixed seed, created on first use; next draws from it and
 * restart reseeds it.
 */
#include "chartrandom.h"

#include <random>

namespace {

constexpr unsigned Seed = 1;

std::minstd_rand &generator()
{
    static std::minstd_rand g(Seed);
    return g;
}

} // namespace

namespace ChartRandom {

int next()
{
    // minstd_rand yields 1 .. 2^31 - 2.
    return int(generator()() & 0x7fffffff);
}

void restart()
{
    generator().seed(Seed);
}

} // namespace ChartRandom
