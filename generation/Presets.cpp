/*
 * Draws the seed colours of each preset from a random engine the caller owns. The order of draws
 * is part of the result: reordering them changes the picture a given seed makes.
 */
#include "generation/Presets.h"

namespace tesvel {

RandomEngine::result_type seedFromTime(std::chrono::system_clock::time_point now) {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    // std::mt19937 uses its seed modulo 2^32, so times 4294967296 microseconds apart, about 71.6
    // minutes, start the same sequence.
    return static_cast<RandomEngine::result_type>(micros);
}

ColorValue RandomColor(RandomEngine& engine) {
    std::uniform_int_distribution<int> draw(0, 254);
    // Separate statements fix the order of the draws; as arguments of one call they could be
    // evaluated in any order.
    const int blue = draw(engine);
    const int green = draw(engine);
    const int red = draw(engine);
    return rgb(red, green, blue);
}

SeedColors Random4(RandomEngine& engine) {
    SeedColors seeds;
    seeds.UL = RandomColor(engine);
    seeds.UR = RandomColor(engine);
    seeds.DL = RandomColor(engine);
    seeds.DR = RandomColor(engine);
    return seeds;
}

SeedColors Random9(RandomEngine& engine) {
    // Starting from Random4 gives both presets the same corners when their engines start in the
    // same state.
    SeedColors seeds = Random4(engine);
    seeds.UC = RandomColor(engine);
    seeds.DC = RandomColor(engine);
    seeds.CL = RandomColor(engine);
    seeds.CR = RandomColor(engine);
    seeds.CC = RandomColor(engine);
    return seeds;
}

SeedColors RandomWP(RandomEngine& engine) {
    SeedColors seeds;
    // The chain calls RandomColor once and shares its result among all four corners.
    seeds.UL = seeds.UR = seeds.DL = seeds.DR = RandomColor(engine);
    seeds.UC = seeds.DC = RandomColor(engine);
    seeds.CL = seeds.CR = RandomColor(engine);
    seeds.CC = RandomColor(engine);
    return seeds;
}

SeedColors presetColors(Preset preset, RandomEngine& engine) {
    switch (preset) {
        case Preset::Random4:
            return Random4(engine);
        case Preset::Random9:
            return Random9(engine);
        case Preset::RandomWP:
            return RandomWP(engine);
    }
    // Reached only by a value outside the enumerators, and gives nine black seeds.
    return {};
}

}  // namespace tesvel
