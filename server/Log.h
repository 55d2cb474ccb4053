#pragma once
// The server's log: one line per event on standard error, with a UTC time stamp. Lines never carry a
// token, token secret, sign-in state, verification value, authorisation code, user id or request body:
// callers pass only what is safe to show, and playerTag() stands in for a player.

#include <functional>
#include <string>

namespace server {

void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces where lines go (null restores standard error); tests read the lines this way.
void setLogSink(std::function<void(const std::string&)> sink);

// A short, stable stand-in for a player in log lines: the first 8 hexadecimal digits of the SHA-256
// of the user id (the id itself links sign-ins, so it stays out of the log).
std::string playerTag(const std::string& playerId);

}  // namespace server
