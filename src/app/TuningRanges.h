#pragma once
// The valid range of every numeric tuning value of "Configuration.xml" and the reading of a value
// against it. A value that is not a plain number (blanks around it allowed), is not finite, lies
// outside its range, or is not whole where a whole number is wanted, keeps the game from starting: the
// configuration's load error names the element, the value and the range.
//
// The ranges keep every run computable: speeds and turn rates that move the player, a zoom slider whose
// span is not zero, curves that flatten into a bounded number of points.

#include <string>
#include <vector>

struct TuningRange {
    const char* element;  // the element of Configuration.xml
    double min;
    double max;
    bool whole;        // an integer value
    const char* unit;  // for the message
};

// Every numeric tuning element, in the order of the file.
const std::vector<TuningRange>& tuningRanges();
// The range of `element`; null for an element without one.
const TuningRange* findTuningRange(const std::string& element);

// Reads `text` as the value of `element` (which must have a range). False, with `problem` (for
// example "<BaseSpeed> is \"fast\", not a number"), when the value is unusable.
[[nodiscard]] bool readTuningValue(const std::string& element, const char* text, double& value, std::string& problem);

// The zoom slider's whole percent for `zoom` on a slider from `minZoom` spanning `span` (100 % is
// minZoom + span), held within 0 ... 100 whatever the values: no conversion of a non-finite or huge
// number to int.
[[nodiscard]] int zoomSliderPercent(float zoom, float minZoom, float span);
