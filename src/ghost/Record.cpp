#include "ghost/Record.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

Record::Record(std::string recordId, std::string name, std::string world, std::string stage, std::string level,
               std::string levelTime, std::string ghost)
    : _recordId(std::move(recordId)),
      _name(std::move(name)),
      _world(std::move(world)),
      _stage(std::move(stage)),
      _level(std::move(level)),
      _levelTime(std::move(levelTime)),
      _ghost(std::move(ghost)) {}

double parseLevelTime(const std::string& text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    // from_chars takes a minus sign but no plus sign.
    if (p < end && *p == '+' && !(p + 1 < end && p[1] == '-')) ++p;
    double value = 0.0;
    auto result = std::from_chars(p, end, value);
    // Out of range, "inf" and "nan" are no time either.
    if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
    return value;
}
