#pragma once
// What a finished run earns: from its time, the level's stored best and stars, the star thresholds
// and the time of a friend whose ghost raced along, what to store and what the result shows.

#include <optional>

#include "game/GameHost.h"

struct RunScore {
    bool newBest = false;  // store this time and the run's ghost as the level's best
    int starsToStore = 0;  // 1 ... 3, or 0 to keep the stored stars (they never decrease)
    int starsEarned = 1;   // this run's stars, 1 ... 3, as the result shows them
    RecordType type = RecordType::FINISHED;
};

// `storedBest` <= 0.1 means no best time yet. `rivalTime`: the time of the friend whose ghost raced
// along (never the own ghost); beating it wins over a new best.
[[nodiscard]] RunScore scoreRun(float time, float storedBest, int storedStars, float timeForThreeStars,
                                float timeForTwoStars, std::optional<double> rivalTime);
