#pragma once
// The ghost document: the JSON text a recorded run is stored and exchanged as.
//
//   {"ghost":[{"t":0,"x":120,"y":340,"r":-90,"b":false},...]}
//
// The record server stores it and hands it on to other players, so the writer keeps the format byte for
// byte: no white space, members in the order t, x, y, r, b, and each number as printf's "%g" prints the
// single-precision value widened to double, always with a '.' whatever the locale.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ghost/GhostPosition.h"

// Larger numbers (positions, rotations in degrees, times in seconds) are refused: far beyond any run,
// as the level reader bounds its coordinates.
constexpr double MAX_GHOST_VALUE = 1.0e6;

// The document of `samples`, oldest first.
std::string writeGhostDocument(const std::vector<GhostPosition>& samples);

// The samples of a document, or nothing when it is rejected: text that is not one JSON value, a root
// without a "ghost" array, an empty array, an element that is not an object, a "t", "x", "y" or "r"
// that is missing, not a number or beyond MAX_GHOST_VALUE, or a sample earlier than the one before
// it. "b" is true only when it is the literal true. Equal times are accepted (a segment of no
// duration). When rejected and `reason` is given, it says why (for the log).
[[nodiscard]] std::optional<std::vector<GhostPosition>> readGhostDocument(std::string_view text,
                                                                          std::string* reason = nullptr);
