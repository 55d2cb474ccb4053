#pragma once
// The line protocol between the browser backend (WebViewBrowser, in the game) and its helper process
// (inkstride-webview, which shows the pages with WebKitGTK). Shared by both sides; needs nothing but
// the standard library, so the helper compiles it on its own.
//
// The two talk over one stream socket, the helper's file descriptor 3. Each message is one line: a
// command word, then its arguments, separated by single spaces, ended by "\n"; a line is at most
// MAX_LINE bytes, newline included, with at most MAX_ARGUMENTS arguments. Every argument is written
// escaped: bytes up to 0x20 (space, line breaks, controls), "%" and bytes from 0x7F on become "%XX"
// (upper-case hexadecimal), so an argument holds no space or line break and an address arrives with
// exactly its bytes. Readers accept "%xx" in either case and refuse a lone "%". Numbers are decimal
// integers. A reader skips a line it cannot read (too long, badly escaped, unknown command, wrong
// number of arguments) and goes on with the next one.
//
// Game to helper:
//   open WINDOW KEEP TIMEOUT FOLDER  first line: the X11 window the page is placed in (0: a window of
//                                    its own), 1 to use the site data kept in FOLDER/site-data (0: an
//                                    ephemeral store that leaves nothing on disk), the milliseconds a
//                                    navigation waits for its answer, the private data folder
//   load NAV URL                     start navigation sequence NAV (a number that grows) at URL
//   stop NAV                         stop loading; later events belong to sequence NAV
//   answer DECISION 0|1              refuse or allow the navigation asked about
//   frame X Y W H                    the page's rectangle in window pixels, origin top left
//   show 0|1                         hide or show the page
//   input 0|1                        whether the page takes pointer and key input (0: it passes through)
//   zoom PERCENT                     page zoom, 10 to 1000
//   keep 0|1                         forget, or keep from now on, the site data of the signed-in player
//   close                            end (so does the end of the stream)
// Helper to game:
//   hello VERSION                    first line, VERSION = PROTOCOL_VERSION
//   ask NAV DECISION URL             may the page go to URL? (main frame, redirects included); no answer
//                                    within TIMEOUT refuses, reported as fail
//   finish NAV URL TITLE             the page at URL has loaded (TITLE may be "")
//   fail NAV URL REASON              the page at URL could not be loaded; REASON holds no query string
//   kept 0|1                         the site data is now forgotten / kept (answer to keep)

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::webview_protocol {

constexpr int PROTOCOL_VERSION = 1;
constexpr size_t MAX_LINE = 64 * 1024;
constexpr size_t MAX_ARGUMENTS = 8;

struct Message {
    std::string command;
    std::vector<std::string> arguments;  // unescaped
};

std::string escape(std::string_view text);
// False on a "%" not followed by two hexadecimal digits.
[[nodiscard]] bool unescape(std::string_view text, std::string& out);

// The line of `message` with its newline; empty when it would be longer than MAX_LINE or has too many
// arguments (or no command word).
std::string encode(const Message& message);
// One line without its newline. False (with `error`) when it is not a message.
[[nodiscard]] bool decode(std::string_view line, Message& out, std::string& error);

// A decimal integer within [min, max] and nothing else.
[[nodiscard]] bool readInteger(const std::string& text, int64_t min, int64_t max, int64_t& out);
// "0" or "1".
[[nodiscard]] bool readSwitch(const std::string& text, bool& out);

// `text` with every query string cut out ("?" up to the next space or quote): a failure's REASON is
// logged, and the query of an address carries tokens.
std::string withoutQueries(std::string_view text);

// Makes `path` (and the folders above it) and gives it mode 0700: the FOLDER of "open", which both
// sides make before they use it. False when that fails.
[[nodiscard]] bool makePrivateFolder(const std::string& path);

// Cuts a byte stream into messages. Bytes go in as they arrive; a line longer than MAX_LINE is
// dropped up to its newline (and reported once), so the buffer never holds more than MAX_LINE bytes.
class LineReader {
public:
    enum class Result { NONE, MESSAGE, BAD_LINE };

    void append(const char* data, size_t size);
    // The next complete line: MESSAGE with `out`, BAD_LINE with `error`, or NONE when no complete line
    // is buffered.
    Result next(Message& out, std::string& error);
    // Bytes of the line that has no newline yet (always below MAX_LINE).
    size_t pending() const { return _buffer.size() - _lineStart; }

private:
    std::string _buffer;
    size_t _start = 0;         // where the next line to read begins in _buffer
    size_t _lineStart = 0;     // where the line still without its newline begins
    bool _discarding = false;  // inside a line that was too long
    bool _reportDrop = false;  // a dropped line waits to be reported
};

}  // namespace engine::webview_protocol
