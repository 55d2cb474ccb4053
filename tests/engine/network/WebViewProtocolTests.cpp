// The line protocol between the browser backend and its helper, and the choice of the backend.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/base/OptionParser.h"
#include "engine/network/WebViewBrowser.h"
#include "engine/network/WebViewProtocol.h"
#include "support/FreshFolder.h"

namespace protocol = engine::webview_protocol;
using protocol::LineReader;
using protocol::Message;

namespace {

// Drains the reader until it answers NONE, which means no complete line is left. A bad line does
// not end the loop: its error is collected if the caller passed a list and dropped otherwise, and
// reading goes on with the next line.
std::vector<Message> readAll(LineReader& reader, std::vector<std::string>* errors = nullptr) {
    std::vector<Message> messages;
    Message message;
    std::string error;
    while (true) {
        const auto result = reader.next(message, error);
        if (result == LineReader::Result::NONE) break;
        if (result == LineReader::Result::MESSAGE) messages.push_back(message);
        if (result == LineReader::Result::BAD_LINE && errors) errors->push_back(error);
    }
    return messages;
}

// "ask x x ...": a line with `count` arguments.
std::string askWith(size_t count) {
    std::string line = "ask";
    for (size_t i = 0; i < count; ++i) line += " x";
    return line;
}

}  // namespace

TEST(WebViewProtocol, ArgumentsArriveWithExactlyTheirBytes) {
    const std::string cases[] = {
        "https://example.org/login.jsp?service=google&user_id=7&token=a%2Fb c",
        "",
        "%",
        "%25",
        "two words\nand a line\r\n",
        std::string("nul\0byte", 8),
        "caf\xc3\xa9 \xe2\x80\xa6 \x7f\xff",
        "Sign in & play",
    };
    for (const std::string& text : cases) {
        const std::string escaped = protocol::escape(text);
        // The length 4 is needed to get the NUL byte into the search set, since a plain literal
        // would end before it. These four bytes must not survive escaping, because a space
        // separates arguments and a newline ends the message.
        EXPECT_EQ(escaped.find_first_of(std::string(" \n\r\0", 4)), std::string::npos) << escaped;
        std::string back;
        ASSERT_TRUE(protocol::unescape(escaped, back)) << escaped;
        EXPECT_EQ(back, text);

        // The same text is sent twice so that a separator leaking out of the first copy would
        // shift or split the second.
        const Message message{"finish", {"7", text, text}};
        const std::string line = protocol::encode(message);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n');
        // The first newline must also be the last byte. A raw one inside an argument would make
        // the reader see two lines.
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        Message decoded;
        std::string error;
        // decode() takes a line without its newline, so the last byte is cut off here. The view
        // points into line, which outlives the call.
        ASSERT_TRUE(protocol::decode(std::string_view(line).substr(0, line.size() - 1), decoded, error)) << error;
        EXPECT_EQ(decoded.command, "finish");
        EXPECT_EQ(decoded.arguments, message.arguments);
    }
    EXPECT_EQ(protocol::escape("a b%c\n"), "a%20b%25c%0A");
    std::string lower;
    // Escapes are read with hex digits of either case, though escape() itself writes capitals, as
    // in %0A above.
    ASSERT_TRUE(protocol::unescape("%2f%2F", lower));
    EXPECT_EQ(lower, "//");
}

TEST(WebViewProtocol, LinesThatAreNoMessagesAreRefused) {
    const std::string many = askWith(protocol::MAX_ARGUMENTS + 1);
    // The rows cover an empty line, a leading space, command names with a capital, a digit, a
    // hyphen or a non-ASCII letter, escapes that are cut short or not hexadecimal, and one
    // argument more than MAX_ARGUMENTS.
    const std::string cases[] = {
        "",          " load 1 x",  "Load 1 x",   "load1 x", "lo-ad 1",     "load 1 %",
        "load 1 %4", "load 1 %zz", "load 1 %4g", many,      "l\xc3\xa9 1",
    };
    for (const std::string& line : cases) {
        Message message;
        std::string error;
        EXPECT_FALSE(protocol::decode(line, message, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
    Message message;
    std::string error;
    // The limit is inclusive: exactly MAX_ARGUMENTS still decodes, while one more was refused
    // above.
    const std::string most = askWith(protocol::MAX_ARGUMENTS);
    ASSERT_TRUE(protocol::decode(most, message, error)) << error;
    EXPECT_EQ(message.arguments.size(), protocol::MAX_ARGUMENTS);
    // Empty arguments are arguments: a page without a title.
    ASSERT_TRUE(protocol::decode("finish 3 http://a/ ", message, error));
    // The space after the address opens a third argument, and the line ends before giving it any
    // bytes, so it is kept as an empty string and the count stays at three.
    EXPECT_EQ(message.arguments, (std::vector<std::string>{"3", "http://a/", ""}));
    // Too long or too many to be sent at all.
    EXPECT_EQ(protocol::encode({"load", {"1", std::string(protocol::MAX_LINE, 'a')}}), "");
    // encode() reports a message it cannot send by returning an empty string. That is unambiguous
    // because a valid line holds at least its newline. An empty command is refused in the same
    // way.
    EXPECT_EQ(protocol::encode({"load", std::vector<std::string>(protocol::MAX_ARGUMENTS + 1, "1")}), "");
    EXPECT_EQ(protocol::encode({"", {}}), "");
    // An argument of MAX_LINE / 3 escaped bytes grows threefold: it no longer fits.
    EXPECT_EQ(protocol::encode({"load", {"1", std::string(protocol::MAX_LINE / 3, ' ')}}), "");
    // Ten spaces fewer save 30 bytes once escaped. The command, the first argument, the separators
    // and the newline, "load 1 " and one more byte, need 8 of them, so this line fits.
    EXPECT_NE(protocol::encode({"load", {"1", std::string(protocol::MAX_LINE / 3 - 10, ' ')}}), "");
}

TEST(WebViewProtocol, ReaderCutsTheStreamIntoMessagesAnyWayItArrives) {
    // Four lines are complete: hello, ask, an empty one and finish. That gives three messages and
    // one error, while "fail 2" has no newline yet and stays in the buffer.
    const std::string stream = "hello 1\nask 1 2 http://127.0.0.1/a%20b\n\nfinish 1 http://x/ T%C3%A9\nfail 2";
    LineReader whole;
    whole.append(stream.data(), stream.size());
    std::vector<std::string> errors;
    const std::vector<Message> expected = readAll(whole, &errors);
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(expected[1].arguments[2], "http://127.0.0.1/a b");
    EXPECT_EQ(expected[2].arguments[2], "T\xc3\xa9");
    EXPECT_EQ(errors, std::vector<std::string>{"empty line"});
    EXPECT_EQ(whole.pending(), std::string("fail 2").size());  // waits for its newline

    LineReader bytes;
    std::vector<Message> got;
    for (char c : stream) {
        // The reader is drained after every single byte, the hardest way to split the stream:
        // escapes such as %20 and %C3%A9 arrive in pieces, and still the messages must equal those
        // read in one go.
        bytes.append(&c, 1);
        for (Message& message : readAll(bytes)) got.push_back(message);
    }
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].command, expected[i].command);
        EXPECT_EQ(got[i].arguments, expected[i].arguments);
    }
    // The newline alone completes the line that was held back, so the reader must have kept its
    // six bytes across all the earlier calls that returned NONE.
    const char end = '\n';
    bytes.append(&end, 1);
    const std::vector<Message> last = readAll(bytes);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].command, "fail");
}

TEST(WebViewProtocol, OverlongLineIsDroppedAndTheNextOneRead) {
    LineReader reader;
    const std::string before = "show 1\n";
    reader.append(before.data(), before.size());
    // A line that never ends within the limit, sent in pieces: the buffer stays bounded.
    const std::string piece(4096, 'a');
    const std::string start = "load 1 ";
    reader.append(start.data(), start.size());
    // next() is not called until the loop is over, so append() itself has to discard the overlong
    // bytes. It must do so without losing "show 1", which was received before them and has not
    // been read yet.
    for (size_t sent = 0; sent < 3 * protocol::MAX_LINE; sent += piece.size()) {
        reader.append(piece.data(), piece.size());
        EXPECT_LT(reader.pending(), protocol::MAX_LINE);
    }
    // The bytes up to the first newline still belong to the overlong line. The reader has to
    // remember that it is skipping, or "rest of it" would come out as a message of its own. The
    // whole line counts as one error, however many pieces it came in.
    const std::string after = "rest of it\nstop 5\n";
    reader.append(after.data(), after.size());
    std::vector<std::string> errors;
    const std::vector<Message> messages = readAll(reader, &errors);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].command, "show");
    EXPECT_EQ(messages[1].command, "stop");
    EXPECT_EQ(messages[1].arguments, std::vector<std::string>{"5"});
    EXPECT_EQ(errors.size(), 1u);

    // The longest line that fits is read whole.
    LineReader exact;
    // "load 1 " takes 7 bytes and the newline 1, so MAX_LINE - 8 letters bring the line to exactly
    // MAX_LINE. The limit therefore includes the newline.
    const std::string longest = "load 1 " + std::string(protocol::MAX_LINE - 8, 'b') + "\n";
    ASSERT_EQ(longest.size(), protocol::MAX_LINE);
    exact.append(longest.data(), longest.size());
    const std::vector<Message> one = readAll(exact);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].arguments[1].size(), protocol::MAX_LINE - 8);
}

TEST(WebViewProtocol, NumbersAreWholeDecimalsWithinTheirRange) {
    // The rows with numbers of 19 digits sit on the edges of int64_t: the largest and smallest
    // values are read, and the next number beyond either is refused rather than wrapped or
    // clamped. For refused texts the value column is not compared.
    const struct {
        std::string text;
        bool read;
        int64_t value;
    } cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"-7", true, -7},
        {"007", true, 7},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"99999999999999999999999", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"1.5", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects -123, so a call that reports success without storing a number is noticed.
        int64_t value = -123;
        EXPECT_EQ(protocol::readInteger(c.text, INT64_MIN, INT64_MAX, value), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    int64_t value = 0;
    // Both ends of the range belong to it: with 10 to 1000, the number 1000 is read while 1001 and
    // 9 are refused, although they are well-formed.
    EXPECT_FALSE(protocol::readInteger("1001", 10, 1000, value));
    EXPECT_FALSE(protocol::readInteger("9", 10, 1000, value));
    EXPECT_TRUE(protocol::readInteger("1000", 10, 1000, value));
    bool on = false;
    EXPECT_TRUE(protocol::readSwitch("1", on));
    EXPECT_TRUE(on);
    EXPECT_TRUE(protocol::readSwitch("0", on));
    EXPECT_FALSE(on);
    // A switch is exactly the one character 0 or 1. It is not a number that happens to have that
    // value, so "01" is refused.
    for (const char* text : {"", "2", "01", "true", "-0"}) EXPECT_FALSE(protocol::readSwitch(text, on)) << text;
}

TEST(WebViewProtocol, ReasonsNameNoQueries) {
    // The cut runs from the question mark to the next space or quote, or to the end of the text.
    // "cb?code=s3cret&state=x now" becomes "cb now", and in the quoted row both closing quotes
    // survive. Text without a question mark passes unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"Could not connect to 127.0.0.1: Connection refused", "Could not connect to 127.0.0.1: Connection refused"},
        {"Cannot load https://a.example/cb?code=s3cret&state=x now", "Cannot load https://a.example/cb now"},
        {"\"https://a/p?token=t\" and 'http://b/?x=1'", "\"https://a/p\" and 'http://b/'"},
        {"ends in ?token=t", "ends in "},
        {"", ""},
    };
    for (const auto& [reason, logged] : cases) EXPECT_EQ(protocol::withoutQueries(reason), logged) << reason;
}

TEST(WebViewBackendChoice, BrowserOnlyWithAnX11WindowAndAnInstalledHelper) {
    const std::string folder = testsupport::freshFolder();
    const std::string helper = folder + "/inkstride-webview";
    const std::string notExecutable = folder + "/not-executable";
    // Both files get the same content and differ in their mode alone, which is set below with
    // chmod because a stream cannot create an executable file. Each temporary stream is closed at
    // the end of its statement.
    for (const std::string& path : {helper, notExecutable}) std::ofstream(path) << "#!/bin/sh\n";
    ASSERT_EQ(::chmod(helper.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(notExecutable.c_str(), 0644), 0);
    using Request = engine::WebViewBackendRequest;
    // The rows with window 0 show that even an explicit request for the browser yields to a
    // missing window. The row with the folder itself matters because directories carry execute
    // permission too, so testing for that permission alone would accept it.
    const struct {
        Request request;
        uint64_t window;
        std::string helper;
        bool browser;
        std::string reason;
    } cases[] = {
        {Request::AUTOMATIC, 0x400001, helper, true, "a display and the helper"},
        {Request::BROWSER, 0x400001, helper, true, "--webview browser"},
        {Request::NAVIGATOR, 0x400001, helper, false, "--webview navigator"},
        {Request::AUTOMATIC, 0, helper, false, "the game has no window on an X11 display"},
        {Request::BROWSER, 0, helper, false, "the game has no window on an X11 display"},
        {Request::AUTOMATIC, 0x400001, folder + "/missing", false, "the browser helper is not installed"},
        {Request::AUTOMATIC, 0x400001, notExecutable, false, "the browser helper is not installed"},
        {Request::AUTOMATIC, 0x400001, folder, false, "the browser helper is not installed"},
        {Request::AUTOMATIC, 0x400001, "inkstride-webview", false, "the browser helper is not installed"},
        {Request::AUTOMATIC, 0x400001, "", false, "the browser helper is not installed"},
    };
    for (const auto& c : cases) {
        const engine::WebViewBackendChoice choice = engine::chooseWebViewBackend(c.request, c.window, c.helper);
        EXPECT_EQ(choice.browser, c.browser) << c.helper << " " << c.window;
        // The reason is compared word for word, so changing a message in chooseWebViewBackend
        // means changing this table too.
        EXPECT_EQ(choice.reason, c.reason) << c.helper << " " << c.window;
    }
}

TEST(WebViewBackendChoice, OptionNamesTheBackend) {
    const struct {
        std::vector<std::string> arguments;
        engine::OptionParser::Outcome outcome;
        engine::WebViewBackendRequest request;
    } cases[] = {
        {{}, engine::OptionParser::Outcome::RUN, engine::WebViewBackendRequest::AUTOMATIC},
        {{"--webview", "navigator"}, engine::OptionParser::Outcome::RUN, engine::WebViewBackendRequest::NAVIGATOR},
        {{"--webview", "browser"}, engine::OptionParser::Outcome::RUN, engine::WebViewBackendRequest::BROWSER},
        {{"--webview", "webkit"}, engine::OptionParser::Outcome::ERROR, engine::WebViewBackendRequest::AUTOMATIC},
        {{"--webview"}, engine::OptionParser::Outcome::ERROR, engine::WebViewBackendRequest::AUTOMATIC},
    };
    for (const auto& c : cases) {
        engine::OptionParser parser("inkstride", "[options]");
        // The option writes into this variable through the parser, so it must outlive parse(). It
        // starts as AUTOMATIC, and the rows ending in ERROR expect it to be left that way: an
        // unknown name or a missing value must not change the request.
        auto request = engine::WebViewBackendRequest::AUTOMATIC;
        engine::addWebViewOption(parser, request);
        EXPECT_EQ(parser.parse(c.arguments), c.outcome) << parser.error();
        EXPECT_EQ(request, c.request);
    }
    // A separate parser repeats the unknown name to check the texts, since the table compares the
    // outcome and the request alone.
    engine::OptionParser parser("inkstride", "[options]");
    auto request = engine::WebViewBackendRequest::AUTOMATIC;
    engine::addWebViewOption(parser, request);
    EXPECT_EQ(parser.parse(std::vector<std::string>{"--webview", "webkit"}), engine::OptionParser::Outcome::ERROR);
    EXPECT_EQ(parser.error(), "--webview expects browser or navigator, not \"webkit\"");
    EXPECT_NE(parser.usage().find("--webview NAME"), std::string::npos);
}
