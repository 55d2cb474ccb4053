#include "game/RunColor.h"

#include <algorithm>
#include <cmath>

namespace runcolor {

namespace {

// Relative luminance of an sRGB colour, 0 ... 1.
float luminance(const engine::Color3B& c) {
    auto linear = [](uint8_t v) {
        const float s = static_cast<float>(v) / 255.f;
        return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

engine::Color3B scaled(const engine::Color3B& c, float factor) {
    auto channel = [factor](uint8_t v) { return static_cast<uint8_t>(std::floor(static_cast<float>(v) * factor)); };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

bool readsOnLevel(const engine::Color3B& c) {
    return contrast(c, PAPER) >= MIN_CONTRAST_ON_PAPER && contrast(c, TRACK) >= MIN_CONTRAST_ON_TRACK;
}

}  // namespace

float contrast(const engine::Color3B& a, const engine::Color3B& b) {
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

engine::Color3B readable(const engine::Color3B& color) {
    if (readsOnLevel(color)) return color;
    // Darker by a common factor until it reads (black always does); the largest such factor to a
    // 1/1024, so the colour stays as light as it can.
    float low = 0.f, high = 1.f;
    for (int i = 0; i < 10; ++i) {
        const float middle = (low + high) * 0.5f;
        if (readsOnLevel(scaled(color, middle))) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return scaled(color, low);
}

}  // namespace runcolor
