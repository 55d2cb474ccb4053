/*
 * Turns printf-style calls into single stamped lines and passes them to the sink if one is set,
 * else to standard error. The three logging functions differ only in the level word they give
 * write(), which formats, cleans and emits the line. One mutex guards both the sink and the
 * output, so lines from several threads do not mix.
 */
#include "Log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "Crypto.h"

namespace server {

namespace {

// As a local static, the mutex is built on first use, so logging works even while other static
// objects are being initialised; logSink() does the same.
std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& logSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

void write(const char* level, const char* format, va_list arguments) {
    char message[2048];
    // A longer message is cut to 2047 characters and is still terminated.
    std::vsnprintf(message, sizeof message, format, arguments);
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    // Control characters (from anything a caller quoted) never break a line apart.
    std::string line = std::string(stamp) + " " + level + " ";
    // The cast keeps UTF-8 bytes, negative in a signed char, from counting as control characters.
    // A newline (0x0A) becomes '?'.
    for (const char* c = message; *c; ++c) line += (static_cast<unsigned char>(*c) < 0x20) ? '?' : *c;
    std::lock_guard<std::mutex> lock(logMutex());
    if (logSink()) {
        // The sink runs with the mutex held, so it must not log or call setLogSink itself: the
        // mutex is not recursive.
        logSink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
}

}  // namespace

void logInfo(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    write("info", format, arguments);
    va_end(arguments);
}

void logWarning(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    write("warning", format, arguments);
    va_end(arguments);
}

void logError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    write("error", format, arguments);
    va_end(arguments);
}

void setLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(logMutex());
    logSink() = std::move(sink);
}

std::string playerTag(const std::string& playerId) { return sha256Hex(playerId).substr(0, 8); }

}  // namespace server
