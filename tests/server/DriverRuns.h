#pragma once
// The recorded driver runs of the shipped levels (tests/server/fixtures/driver_runs, written by
// record.py there), for the server's tests and its plausibility benchmark.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/Json.h"
#include "server/Storage.h"

namespace servertest {

// The upload's fields of one run.
struct DriverRun {
    server::LevelId level;
    std::string levelTime;
    std::string ghost;
};

// Every run, by file name (world_stage_level); a file that does not read is skipped.
inline std::vector<DriverRun> loadDriverRuns(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<DriverRun> runs;
    for (const auto& file : files) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const auto json = server::JsonValue::parse(text.str());
        if (!json) continue;
        runs.push_back(DriverRun{{std::stoi(json->memberText("world")), std::stoi(json->memberText("stage")),
                                  std::stoi(json->memberText("level"))},
                                 json->memberText("level_time"),
                                 json->memberText("ghost")});
    }
    return runs;
}

}  // namespace servertest
