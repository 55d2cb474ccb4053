#pragma once
// What the in-level screens share in their look: the one-unit white tile they scale into borders and
// backings, the turning of their spinners, and how they write a time.

#include <string>

namespace engine {
class Action;
}

namespace ingame {

// One unit of white: scaled to any rectangle and tinted.
inline constexpr const char* WHITE_TEXTURE = "Textures/Tileable/solid/white.png";

// A spinner's turn: -360 degrees every 2 s, for ever.
engine::Action* spinForever();

// Seconds with two decimals ("12.35").
std::string formatSeconds(double seconds);

}  // namespace ingame
