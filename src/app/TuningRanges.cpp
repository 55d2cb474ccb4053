/*
 * Holds the table of allowed tuning values and checks configuration text against it.
 * readTuningValue finds the element's row, isolates the number between blanks, converts it and
 * then tests range and wholeness, stopping at the first problem. The zoom helper at the end stands
 * apart from the table.
 */
#include "app/TuningRanges.h"

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/Utilities.h"

namespace {

// World units per second for speeds, per second for the boost rates. The shipped values are well
// inside: window 1280 x 720, zoom 0.05 + 1.45 (default 0.5), 24 points per curve, speed 550 (+400 at
// full boost), turn rate 3.5, boost rates 2.5 and 1.5.
const std::vector<TuningRange> kRanges = {
    {"WindowResolutionX", 1, 16384, false, "pixels"},
    {"WindowResolutionY", 1, 16384, false, "pixels"},
    {"DevelopmentModeMinZoom", 0.001, 100, false, "times"},
    {"DevelopmentModeMaxZoom", 0.001, 100, false, "times (the span of the zoom slider)"},
    {"DevelopmentModeDefaultZoom", 0.001, 100, false, "times"},
    {"CurveResolution", 1, 1000, true, "points per curve"},
    {"BaseSpeed", 1, 10000, false, "world units per second"},
    {"RotationSpeed", 0.01, 100, false, "radians per second"},
    {"BoostSpeed", 0, 10000, false, "world units per second"},
    {"BoostAcceleration", 0, 1000, false, "per second"},
    {"BoostDeacceleration", 0, 1000, false, "per second"},
};

// Made once and kept for the whole run. With it "0.5" is read with a point even where the process
// locale expects a comma.
locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

const std::vector<TuningRange>& tuningRanges() { return kRanges; }

// The pointer leads into the constant table, so it stays valid and must not be freed.
const TuningRange* findTuningRange(const std::string& element) {
    for (const TuningRange& range : kRanges) {
        if (element == range.element) return &range;
    }
    return nullptr;
}

// The number is written to value before the range checks, so after a failure it may hold the
// rejected one; use it only on true.
bool readTuningValue(const std::string& element, const char* text, double& value, std::string& problem) {
    const TuningRange* range = findTuningRange(element);
    const std::string name = "<" + element + ">";
    if (!range) {
        problem = name + " has no range";
        return false;
    }
    const char* start = text;
    while (isBlank(*start)) ++start;
    const size_t length = decimalNumberLength(start, true);
    const char* rest = start + length;
    while (isBlank(*rest)) ++rest;
    // Both tests are needed: blank text leaves rest at the end with length 0, while "12 x" has a
    // number but stops at the x.
    if (length == 0 || *rest != '\0') {
        problem = name + " is \"" + text + "\", not a number";
        return false;
    }
    value = strtod_l(std::string(start, length).c_str(), nullptr, cLocale());
    const std::string within = " (" + number(range->min) + " ... " + number(range->max) + " " + range->unit + ")";
    // The bounds themselves are allowed. NaN would slip through both comparisons, so it needs the
    // finite test.
    if (!std::isfinite(value) || value < range->min || value > range->max) {
        problem = name + " is " + std::string(start, length) + ", outside its range" + within;
        return false;
    }
    if (range->whole && value != std::floor(value)) {
        problem = name + " is " + std::string(start, length) + ", not a whole number" + within;
        return false;
    }
    return true;
}

// Truncates rather than rounds: zoom 0.5 from 0.05 over a span of 1.45 is 31.03, giving 31.
int zoomSliderPercent(float zoom, float minZoom, float span) {
    const float percent = (zoom - minZoom) / span * 100.f;
    // NaN fails both comparisons and ends at 0.
    if (!(percent > 0.f)) return 0;
    if (!(percent < 100.f)) return 100;
    return static_cast<int>(percent);
}
