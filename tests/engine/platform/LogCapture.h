/*
 * Installs itself as the engine's log sink and stores the lines under a mutex. Only one may live
 * at a time, since the destructor sets the sink to null and does not bring back an earlier one.
 */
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
    // The sink holds this object's address, so it must stay where it is.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lines;
    }
    std::string all() const {
        std::string text;
        // lines() takes the lock and returns a copy; locking here as well would deadlock.
        for (const std::string& line : lines()) text += line + "\n";
        return text;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

}  // namespace testsupport
