#pragma once
// One sample of a recorded run.

struct GhostPosition {
    float time;  // level time of the sample, seconds
    float x;     // world units
    float y;
    float rotation;  // the player node's rotation, degrees clockwise
    bool boost;      // the player was boosting in that frame

    // Leaves the fields unset, like a plain struct.
    GhostPosition() = default;
    GhostPosition(float time_, float x_, float y_, float rotation_, bool boost_)
        : time(time_), x(x_), y(y_), rotation(rotation_), boost(boost_) {}

    bool operator==(const GhostPosition&) const = default;
};
