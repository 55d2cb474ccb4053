#pragma once
// A picture of a whole level as the game draws it, with a marker at the start pointing the way the
// player sets off.

#include <string>

struct LevelReport;

// Renders the level of `inspection` into a `width` x `height` PNG at `outPath`, from the live nodes or,
// with `preRendered`, from the level's pre-rendered texture (what the finish animation shows). False,
// with `error`.
bool renderLevelPreview(LevelReport& inspection, int width, int height, bool preRendered, const std::string& outPath,
                        std::string& error);
