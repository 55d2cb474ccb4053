#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).

#include <string>

std::string base64Encode(const std::string& bytes);
// Empty when the length is not a multiple of 4 or the text is not Base64.
std::string base64Decode(const std::string& text);
