#pragma once
// SHA-256 of a file's bytes as 64 lower-case hex digits (the form sha256sum prints), for
// comparing the committed assets with the manifest written by scripts/build-assets.

#include <string>
#include <vector>

std::string sha256Hex(const std::vector<unsigned char>& bytes);
