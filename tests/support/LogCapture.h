#pragma once
// Collects the engine's log lines while alive (and keeps them off standard error).

#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace testsupport {

class LogCapture {
public:
    LogCapture() {
        engine::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(_mutex);
            _lines.push_back(line);
        });
    }
    ~LogCapture() { engine::setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lines;
    }
    std::string all() const {
        std::string text;
        for (const std::string& line : lines()) text += line + "\n";
        return text;
    }
    // Lines equal to `line`.
    int count(const std::string& line) const {
        int n = 0;
        for (const std::string& l : lines()) n += l == line ? 1 : 0;
        return n;
    }
    // Whether any line holds `part`.
    bool contains(const std::string& part) const { return all().find(part) != std::string::npos; }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

}  // namespace testsupport
