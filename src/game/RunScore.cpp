/*
 * Rates a finished time by strict comparisons, so a time equal to a best or a threshold does not
 * beat it.
 */
#include "game/RunScore.h"

RunScore scoreRun(float time, float storedBest, int storedStars, float timeForThreeStars, float timeForTwoStars,
                  std::optional<double> rivalTime) {
    RunScore score;
    if (time < storedBest || storedBest <= 0.1f) {
        score.newBest = true;
        score.type = RecordType::NEW_RECORD;
    }
    // Replaces only the type; newBest keeps its value.
    if (rivalTime && static_cast<double>(time) < *rivalTime) score.type = RecordType::RECORD_BROKEN;

    // With thresholds 20 and 30, a time of 25 and three stored stars stores 0 but earns 2.
    if (time < timeForThreeStars && storedStars < 3) {
        score.starsToStore = 3;
    } else if (time < timeForTwoStars && storedStars <= 1) {
        score.starsToStore = 2;
    } else if (storedStars <= 0) {
        score.starsToStore = 1;
    }
    score.starsEarned = time < timeForThreeStars ? 3 : (time < timeForTwoStars ? 2 : 1);
    return score;
}
