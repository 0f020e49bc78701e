// The random source over lrand48 and std::minstd_rand0.
#include "Classes/Lumo/Lumo_Random.h"

#include "engine/base/Log.h"

#include <cstdlib>
#include <new>
#include <random>
#include <utility>

Lumo_Random* Lumo_Random::getInstance() {
    static Lumo_Random* instance = nullptr;
    if (!instance) {
        instance = new (std::nothrow) Lumo_Random();
        if (!instance) {
            engine::logError("FATAL: Not enough memory");
        }
    }
    return instance;
}

int Lumo_Random::random(int min, int max) {
    if (min > max) {
        std::swap(min, max); // the distribution's behaviour is undefined for min > max
    }
    std::minstd_rand0 engine(static_cast<std::minstd_rand0::result_type>(lrand48()));
    std::uniform_int_distribution<int> distribution(min, max);
    return distribution(engine);
}
