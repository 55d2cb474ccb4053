/*
 * Turns script text into a command list sorted by frame and plays it back. load checks the file's
 * size and hands the text to parse, which works line by line and keeps nothing of a script with a
 * bad line. commandsAt then picks out one frame's commands, and runScriptCommands sends them to
 * the director or its event dispatcher. The lookup, lastFrame and quitFrame all depend on the sort
 * that ends parse.
 */
#include "engine/platform/Script.h"

#include <algorithm>
#include <fstream>
#include <locale>
#include <sstream>

#include "engine/base/OptionParser.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Director.h"

namespace engine {

bool Script::parse(const std::string& text, std::string& error) {
    // Cleared first, so a Script can be parsed again and no setting of an earlier text survives,
    // even when the size check refuses the new one.
    _commands.clear();
    _seed.reset();
    _fixedDt.reset();
    if (text.size() > MAX_SIZE) {
        error = "the script is larger than " + std::to_string(MAX_SIZE >> 20) + " MB";
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The text may come from a file read in binary mode, where CRLF line ends keep their '\r'.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream in(line);
        // The classic locale keeps '.' as the decimal point whatever the global locale is.
        in.imbue(std::locale::classic());
        std::string at, verb;
        ScriptCommand c;
        c.line = number;
        // Undoes everything read so far, so a failed parse leaves an empty script, and returns
        // false so that callers can write "return fail(...)".
        auto fail = [&](const std::string& why) {
            error = "script line " + std::to_string(number) + ": " + why + ": \"" + line + "\"";
            _commands.clear();
            _seed.reset();
            _fixedDt.reset();
            return false;
        };
        std::string rest;
        if (line.compare(first, 5, "seed ") == 0 || line.compare(first, 9, "fixed-dt ") == 0) {
            std::string setting, value;
            in >> setting >> value;
            if (in >> rest) return fail("unexpected \"" + rest + "\"");
            if (setting == "seed") {
                long seed = 0;
                // A setting already present makes a second one an error instead of replacing the
                // first.
                if (_seed || !OptionParser::readInteger(value, seed)) return fail("expected one \"seed N\"");
                _seed = seed;
            } else {
                double dt = 0;
                // The range test is written as a negated "inside" test so that NaN, which fails
                // every comparison, is refused too.
                if (_fixedDt || !OptionParser::readNumber(value, dt) || !(dt > 0 && dt <= 1)) {
                    return fail("expected one \"fixed-dt S\" with S above 0 and at most 1");
                }
                _fixedDt = static_cast<float>(dt);
            }
            continue;
        }
        if (!(in >> at >> c.frame >> verb) || at != "at") return fail("expected \"at FRAME COMMAND\"");
        if (c.frame < 1) return fail("frames count from 1");
        if (verb == "touch-down" || verb == "touch-move") {
            c.kind = verb == "touch-down" ? ScriptCommand::Kind::TOUCH_DOWN : ScriptCommand::Kind::TOUCH_MOVE;
            if (!(in >> c.touchId >> c.position.x >> c.position.y)) return fail("expected ID X Y");
        } else if (verb == "touch-up" || verb == "touch-cancel") {
            c.kind = verb == "touch-up" ? ScriptCommand::Kind::TOUCH_UP : ScriptCommand::Kind::TOUCH_CANCEL;
            if (!(in >> c.touchId)) return fail("expected ID [X Y]");
            // The position is optional: running out of line here means none was given, while text
            // that is not a number is an error. An X without a Y is refused as well.
            if (in >> c.position.x) {
                if (!(in >> c.position.y)) return fail("expected ID [X Y]");
                c.positionGiven = true;
            } else if (!in.eof()) {
                return fail("expected ID [X Y]");
            }
            // The optional read may have left end-of-file and failure bits set; they are cleared
            // for the trailing-word check below.
            in.clear();
        } else if (verb == "key-down" || verb == "key-up") {
            c.kind = verb == "key-down" ? ScriptCommand::Kind::KEY_DOWN : ScriptCommand::Kind::KEY_UP;
            if (!(in >> c.argument) || keyCodeFromName(c.argument) == KeyCode::UNKNOWN) return fail("unknown key");
        } else if (verb == "screenshot") {
            c.kind = ScriptCommand::Kind::SCREENSHOT;
            // Takes the rest of the line, so a file name may contain spaces. That leaves no
            // trailing words to check, which is why the test below skips screenshots.
            std::getline(in >> std::ws, c.argument);
            if (c.argument.empty()) return fail("expected a file name");
        } else if (verb == "quit") {
            c.kind = ScriptCommand::Kind::QUIT;
        } else {
            return fail("unknown command \"" + verb + "\"");
        }
        if (c.kind != ScriptCommand::Kind::SCREENSHOT && (in >> rest)) return fail("unexpected \"" + rest + "\"");
        _commands.push_back(c);
    }
    // Lines may come in any frame order. Stability keeps file order within a frame: frames 5, 2, 5
    // become 2, 5, 5 with the two fives in their written order.
    std::stable_sort(_commands.begin(), _commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.frame < b.frame; });
    return true;
}

bool Script::load(const std::string& path, std::string& error) {
    // Opened at the end so that tellg gives the size before anything is read.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) {
        error = "cannot read the script " + path;
        return false;
    }
    const std::streamoff size = f.tellg();
    if (size < 0) {
        error = "cannot read the script " + path;
        return false;
    }
    if (static_cast<unsigned long long>(size) > MAX_SIZE) {
        error = "the script " + path + " is larger than " + std::to_string(MAX_SIZE >> 20) + " MB";
        return false;
    }
    f.seekg(0);
    std::stringstream buffer;
    // An empty file inserts nothing and gives an empty string, which parse accepts as a script
    // without commands.
    buffer << f.rdbuf();
    return parse(buffer.str(), error);
}

std::vector<ScriptCommand> Script::commandsAt(long frame) const {
    std::vector<ScriptCommand> out;
    // Binary search for the first command not before the frame; a frame without commands gives an
    // empty vector.
    auto lo = std::lower_bound(_commands.begin(), _commands.end(), frame,
                               [](const ScriptCommand& c, long f) { return c.frame < f; });
    for (auto it = lo; it != _commands.end() && it->frame == frame; ++it) out.push_back(*it);
    return out;
}

long Script::lastFrame() const { return _commands.empty() ? 0 : _commands.back().frame; }

long Script::quitFrame() const {
    // In sorted order the first quit found is also the earliest one.
    for (const ScriptCommand& c : _commands) {
        if (c.kind == ScriptCommand::Kind::QUIT) return c.frame;
    }
    return 0;
}

bool runScriptCommands(const std::vector<ScriptCommand>& commands) {
    Director* director = Director::getInstance();
    EventDispatcher* events = director->getEventDispatcher();
    bool quit = false;
    for (const ScriptCommand& c : commands) {
        switch (c.kind) {
            case ScriptCommand::Kind::TOUCH_DOWN:
                events->touchBegan(c.touchId, c.position);
                break;
            case ScriptCommand::Kind::TOUCH_MOVE:
                events->touchMoved(c.touchId, c.position);
                break;
            case ScriptCommand::Kind::TOUCH_UP:
            case ScriptCommand::Kind::TOUCH_CANCEL: {
                // A finger lifts where it last was unless the command says where.
                Vec2 at = c.position;
                // Without a given position and without a known location for this finger, the
                // command is skipped.
                if (!c.positionGiven && !events->getTouchLocation(c.touchId, at)) break;
                if (c.kind == ScriptCommand::Kind::TOUCH_UP) {
                    events->touchEnded(c.touchId, at);
                } else {
                    events->touchCancelled(c.touchId, at);
                }
                break;
            }
            case ScriptCommand::Kind::KEY_DOWN:
                events->keyPressed(keyCodeFromName(c.argument));
                break;
            case ScriptCommand::Kind::KEY_UP:
                events->keyReleased(keyCodeFromName(c.argument));
                break;
            case ScriptCommand::Kind::SCREENSHOT:
                director->requestScreenshot(c.argument);
                break;
            case ScriptCommand::Kind::QUIT:
                // Only noted: the remaining commands of the same frame still run.
                quit = true;
                break;
        }
    }
    return quit;
}

}  // namespace engine
