#pragma once
// printf-style log to standard error. Tests can capture the lines.

#include <functional>
#include <string>

namespace engine {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces where log lines go (null restores standard error). Used by tests and the headless runner.
void setLogSink(std::function<void(const std::string&)> sink);

}  // namespace engine
