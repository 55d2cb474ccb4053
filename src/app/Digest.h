#pragma once
// The MD5 digest the sign-in state carries, and random text from the operating system's source. MD5
// here only shows the record server that a game built the state (the constant ships with every game):
// it is no protection.

#include <cstddef>
#include <string>
#include <string_view>

// 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

// `length` characters of 0-9, A-Z, a-z, each equally likely, from the operating system's random
// source (not the game's 48-bit generator, whose seed a run may give on the command line). Empty when
// the source gives nothing.
std::string systemRandomString(size_t length);
