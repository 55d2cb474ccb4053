#pragma once
// Whole text files for the XML readers (configuration, levels, cosmetics).

#include <string>
#include <vector>

// The whole file (a full path) with every '\n' removed and one terminating zero byte appended, for
// the XML readers to parse in place. A missing, empty or unreadable file gives just the zero byte.
std::vector<char> loadFile(const std::string& fullPath);
