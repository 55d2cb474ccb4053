#pragma once
// Whether a child process (the browser's helper) has exited: gone, or a zombie not waited for yet.

#include <sys/types.h>

#include <fstream>
#include <string>

namespace browsertest {

inline bool hasEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

}  // namespace browsertest
