#pragma once
// A picture of a whole level as the game draws it, with a marker at the start pointing the way the
// player sets off.

#include <string>

struct LevelInspection;

// Renders the level of `inspection` into a `width` x `height` PNG at `outPath`. False, with `error`.
bool renderLevelPreview(LevelInspection& inspection, int width, int height, const std::string& outPath,
                        std::string& error);
