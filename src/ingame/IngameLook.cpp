#include "ingame/IngameLook.h"

#include <cstdio>

#include "engine/actions/IntervalActions.h"

namespace ingame {

engine::Action* spinForever() { return engine::RepeatForever::create(engine::RotateBy::create(2.f, -360.f)); }

std::string formatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

}  // namespace ingame
