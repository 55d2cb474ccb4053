#pragma once
// Plays the frame loop's part for tests: dispatches the HTTP client's answers until a condition holds.

#include <chrono>
#include <functional>
#include <thread>

#include "engine/network/HttpClient.h"

namespace testsupport {

// True when `done` became true before `timeout` ran out.
inline bool pumpUntil(engine::HttpClient& client, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        client.dispatchResponses();
        if (done()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace testsupport
