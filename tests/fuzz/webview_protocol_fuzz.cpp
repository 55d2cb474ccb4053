// The reader of the web view's line protocol (both ends read it: the game the helper's lines, the
// helper the game's) on arbitrary bytes, fed in pieces whose sizes the input itself picks.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/network/WebViewProtocol.h"

namespace protocol = engine::webview_protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte sets the piece size; the bytes after it are the stream.
    const size_t piece = 1 + data[0] % 64;
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    protocol::LineReader reader;
    protocol::Message message;
    std::string error;
    for (size_t at = 0; at < length; at += piece) {
        reader.append(stream + at, at + piece <= length ? piece : length - at);
        if (reader.pending() >= protocol::MAX_LINE) std::abort();
        while (true) {
            const auto result = reader.next(message, error);
            if (result == protocol::LineReader::Result::NONE) break;
            if (result != protocol::LineReader::Result::MESSAGE) continue;
            // What was read is written back as the same message.
            if (message.arguments.size() > protocol::MAX_ARGUMENTS) std::abort();
            const std::string line = protocol::encode(message);
            if (line.empty()) continue;
            protocol::Message again;
            std::string problem;
            if (!protocol::decode(std::string_view(line).substr(0, line.size() - 1), again, problem)) std::abort();
            if (again.command != message.command || again.arguments != message.arguments) std::abort();
            int64_t number = 0;
            bool on = false;
            for (const std::string& argument : message.arguments) {
                (void)protocol::readInteger(argument, INT64_MIN, INT64_MAX, number);
                (void)protocol::readSwitch(argument, on);
            }
        }
    }
    std::string out;
    (void)protocol::unescape(std::string(stream, length), out);
    return 0;
}
