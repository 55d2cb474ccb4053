#pragma once
// The sizes of the bodies a level run builds around what a level file holds, as plain numbers: the
// finish (Finish.h) and the player's sensor (game/Player.h) are made with them, and a program that
// checks runs without building a level (the record server) reads them here.

// Radius of the finish circle, world units.
inline constexpr float FINISH_RADIUS = 200.f;
// Radius of the player's sensor relative to half the height of the character's art.
inline constexpr float PLAYER_SENSOR_SCALE = 0.9f;
