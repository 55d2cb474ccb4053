#pragma once
// The colour of a run reads on the level: the random colour keeps its hue and saturation but is
// darkened (every channel by the same factor) until the time, the boost bar and the other controls
// drawn in it stand out from the paper and from the track surface on it.

#include "engine/base/Math.h"

namespace runcolor {

// Typical colours under the controls (measured in screenshots): the bare paper, and the paper under the
// track's grey surface.
inline constexpr engine::Color3B PAPER{235, 230, 220};
inline constexpr engine::Color3B TRACK{205, 198, 186};
// Least contrast ratios (relative luminance, (L1 + 0.05) / (L2 + 0.05)) against them.
inline constexpr float MIN_CONTRAST_ON_PAPER = 3.f;
inline constexpr float MIN_CONTRAST_ON_TRACK = 2.5f;

// The contrast ratio of two colours, 1 (none) ... 21 (black on white).
float contrast(const engine::Color3B& a, const engine::Color3B& b);

// `color` itself when it has the least contrasts already, otherwise the lightest colour of the same
// channel proportions that has them.
engine::Color3B readable(const engine::Color3B& color);

}  // namespace runcolor
