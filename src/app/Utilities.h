#pragma once
// Small helpers shared by many screens: rounding, a millisecond clock, random numbers and colours
// (all from the 48-bit generator, lrand48), the play camera's matrix, random identifiers, URI coding,
// query-string parsing and two string rewriters. None of them keeps state.

#include <cstdint>
#include <map>
#include <string>

#include "engine/base/Math.h"

// floor(x + 0.5) in single precision: halves round up, also below zero (-2.5 gives -2).
float roundFloat(float x);

// Milliseconds of the engine clock as a 32-bit integer that wraps; only differences of two readings
// (taken as 32-bit subtractions) mean anything. Never goes backwards between two close readings.
int32_t getCurrentTimeInMilliSeconds();

// Each component uniform in 0..254.
engine::Color3B randomColor();
// Uniform in [-x, x).
float randomFloat(float x);
// Uniform in [-a, a]; a >= 0.
int randomInt(int a);

// The play camera: maps the world point offset + centre to centre and turns `direction` to point
// straight up.
void makeLookAt(const engine::Vec2& offset, const engine::Vec2& centre, const engine::Vec2& direction,
                engine::Mat4& out);

// `length` characters of 0-9, A-Z, a-z.
std::string generateRandomString(int length);

// Every byte except 0-9, A-Z, a-z becomes "%XX" (upper-case hexadecimal).
std::string uriEncode(const std::string& text);
// "%XX" (either case) becomes the byte; anything else, and the last two bytes, are copied; "+" stays.
std::string uriDecode(const std::string& text);

// Every key=value match of ([\w+%]+)=([^&]*), left to right; a later key overwrites an earlier one.
// Nothing is decoded.
std::map<std::string, std::string> parseQueryString(const std::string& text);

// Replaces every occurrence of `from` (not empty) by `to`, never re-scanning what was inserted.
void replaceAll(std::string& text, const std::string& from, const std::string& to);

// The length of the decimal number at the start of `text`: an optional sign, digits with an optional
// fraction (at least one digit) and, with `exponent`, an optional exponent; never hexadecimal, "inf" or
// "nan". 0 when no such number stands there.
size_t decimalNumberLength(const char* text, bool exponent);

// Rewrites the ISO 8859-1 umlauts and sharp s (ä ö ü Ä Ö Ü ß) as ae oe ue Ae Oe Ue s. Bytes that
// belong to a valid UTF-8 sequence are left alone, so UTF-8 names pass unchanged.
void eliminateSpecialChars(std::string& text);

// `text` when it is at most `maxBytes` bytes long; otherwise its first `maxBytes` bytes, cut back to the
// start of a UTF-8 character so that none is split, followed by "...". Names on labels use it.
std::string shortenText(const std::string& text, size_t maxBytes);
