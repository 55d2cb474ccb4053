#pragma once
// When the progress of a level's build is worth a frame of its own: from DELAY after the build's
// start, then at most every INTERVAL, so that a quick build shows nothing and a long one keeps moving.
// The bare level host and the game scene both draw it while a level builds.

#include <chrono>
#include <string>

#include "level/LevelBuildProgress.h"

class BuildProgressPacing {
public:
    static constexpr std::chrono::milliseconds DELAY{150};
    static constexpr std::chrono::milliseconds INTERVAL{100};
    // For tests: every report is due (true), or as above (false).
    static void setShowEveryReport(bool every);

    // The build starts now.
    void start();
    // Whether a report that comes now is to be shown; when it is, it counts as shown now.
    [[nodiscard]] bool due();

    // The build's fraction as whole percent, within 0 ... 100: "42 %".
    static std::string percent(const LevelBuildProgress& progress);
    // What the log says while a level builds (also the text of the bare host): "Loading the level: 42 %".
    static std::string logLine(const LevelBuildProgress& progress);

private:
    std::chrono::steady_clock::time_point _start;
    std::chrono::steady_clock::time_point _last;
};
