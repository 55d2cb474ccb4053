/*
 * Turns messages into escaped lines and back, and cuts a byte stream into such lines. An escaped
 * word holds no space or newline, which lets decode() split at spaces first and unescape each
 * argument afterwards. On the receiving side LineReader::append() collects bytes and next() passes
 * complete lines to decode(); callers repeat next() until NONE, because the call that finds no
 * further line also frees the consumed bytes and reports a dropped line.
 */
#include "engine/network/WebViewProtocol.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace engine::webview_protocol {

namespace {

const char HEX[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool needsEscape(unsigned char c) { return c <= 0x20 || c == '%' || c >= 0x7F; }

}  // namespace

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative and index outside HEX; as
        // unsigned it splits into 14 and 9, giving "%E9".
        const auto byte = static_cast<unsigned char>(c);
        if (needsEscape(byte)) {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// `out` is cleared first, so `text` must not view it; after a failure it holds the part read so
// far.
bool unescape(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must exist: "%4" is refused, while "%41" gives 4 * 16 + 1 = 65, "A".
        if (i + 2 >= text.size()) return false;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::string encode(const Message& message) {
    if (message.command.empty() || message.arguments.size() > MAX_ARGUMENTS) return {};
    std::string line = escape(message.command);
    for (const std::string& argument : message.arguments) {
        line += ' ';
        line += escape(argument);
        // Stops before the line grows further: at MAX_LINE bytes there is no room for the newline.
        if (line.size() >= MAX_LINE) return {};
    }
    line += '\n';
    // Still needed for a long command without arguments, which never enters the loop.
    if (line.size() > MAX_LINE) return {};
    return line;
}

bool decode(std::string_view line, Message& out, std::string& error) {
    out = Message();
    if (line.empty()) {
        error = "empty line";
        return false;
    }
    std::vector<std::string_view> words;
    size_t start = 0;
    while (true) {
        const size_t space = line.find(' ', start);
        // Adjacent or trailing spaces yield empty words, which is how an empty argument travels:
        // "kept " has one argument, "".
        words.push_back(line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
        // Bounds the list while splitting a line of many spaces; the check after the loop catches
        // a surplus word that is the last one.
        if (words.size() > MAX_ARGUMENTS + 1) {
            error = "too many arguments";
            return false;
        }
    }
    if (words.size() > MAX_ARGUMENTS + 1) {
        error = "too many arguments";
        return false;
    }
    if (words[0].empty()) {
        error = "no command";
        return false;
    }
    for (char c : words[0]) {
        if (c < 'a' || c > 'z') {
            error = "a command is a word of small letters";
            return false;
        }
    }
    out.command = std::string(words[0]);
    for (size_t i = 1; i < words.size(); ++i) {
        std::string argument;
        if (!unescape(words[i], argument)) {
            error = "badly escaped argument";
            // Arguments read before the bad one are discarded too, so a failure leaves no partial
            // message.
            out = Message();
            return false;
        }
        out.arguments.push_back(std::move(argument));
    }
    return true;
}

bool readInteger(const std::string& text, int64_t min, int64_t max, int64_t& out) {
    // INT64_MIN takes 20 characters, sign included, so nothing longer is needed.
    if (text.empty() || text.size() > 20) return false;
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative) i = 1;
    if (i == text.size()) return false;
    // Accumulated as a negative number, whose range holds INT64_MIN.
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        const int digit = c - '0';
        // Tests for overflow before it happens; division rounds toward zero. With value
        // -922337203685477580, digit 8 passes and gives exactly INT64_MIN, while digit 9 is
        // refused.
        if (value < (INT64_MIN + digit) / 10) return false;
        value = value * 10 - digit;
    }
    if (!negative) {
        // INT64_MIN has no positive counterpart, so negating it would overflow.
        if (value == INT64_MIN) return false;
        value = -value;
    }
    if (value < min || value > max) return false;
    out = value;
    return true;
}

bool readSwitch(const std::string& text, bool& out) {
    if (text != "0" && text != "1") return false;
    out = text == "1";
    return true;
}

std::string withoutQueries(std::string_view text) {
    std::string out;
    // The inner loop stops on the query's last character, so the space or quote after it is kept:
    // "/p?t=1 failed" becomes "/p failed".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '?') {
            out += text[i];
            continue;
        }
        while (i + 1 < text.size() && text[i + 1] != ' ' && text[i + 1] != '"' && text[i + 1] != '\'') ++i;
    }
    return out;
}

bool makePrivateFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return false;
    // Set explicitly because create_directories() leaves the mode to the umask, and an existing
    // folder keeps its own. Folders above `path` are not changed.
    return ::chmod(path.c_str(), 0700) == 0;
}

void LineReader::append(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (_discarding) {
            if (c == '\n') _discarding = false;
            continue;
        }
        _buffer += c;
        if (c == '\n') {
            _lineStart = _buffer.size();
            continue;
        }
        // A line without its newline may fill MAX_LINE - 1 bytes; one more and it is too long.
        if (_buffer.size() - _lineStart >= MAX_LINE) {
            // Cuts off the unfinished line only; complete lines before it still wait for next().
            _buffer.resize(_lineStart);
            _discarding = true;
            _reportDrop = true;
        }
    }
}

LineReader::Result LineReader::next(Message& out, std::string& error) {
    const size_t end = _buffer.find('\n', _start);
    if (end == std::string::npos) {
        // Complete lines are consumed; keep only the unfinished one.
        _buffer.erase(0, _start);
        // With all complete lines consumed, both offsets are equal and become 0: "show 1\nlo" with
        // both at 7 shrinks to "lo".
        _lineStart -= _start;
        _start = 0;
        // Reported once the complete lines in the buffer are used up, and as BAD_LINE, so the
        // caller has to call again to reach NONE.
        if (_reportDrop) {
            _reportDrop = false;
            error = "line longer than " + std::to_string(MAX_LINE) + " bytes";
            return Result::BAD_LINE;
        }
        return Result::NONE;
    }
    std::string_view line(_buffer.data() + _start, end - _start);
    // Advanced before decoding, so a bad line is consumed as well and cannot be returned twice.
    _start = end + 1;
    if (decode(line, out, error)) return Result::MESSAGE;
    return Result::BAD_LINE;
}

}  // namespace engine::webview_protocol
