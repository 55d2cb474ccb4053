#pragma once
// Input scripts for deterministic runs, one command per line:
//   at FRAME touch-down ID X Y | touch-move ID X Y | touch-up ID | touch-cancel ID
//   at FRAME key-down NAME | key-up NAME | screenshot FILE | quit
// Coordinates are design units (y up). Frames count from 1 (the first frame drawn). Input of frame N is
// delivered before frame N is updated; a screenshot of frame N is taken after it is drawn. A finger
// lifts where it last was, or at X Y when `touch-up ID X Y` / `touch-cancel ID X Y` say so.
// Two settings of the run may head a script (a recording writes both, so that it replays exactly):
//   seed N | fixed-dt S
// Blank lines and lines starting with '#' are ignored.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Math.h"

namespace engine {

struct ScriptCommand {
    enum class Kind { TOUCH_DOWN, TOUCH_MOVE, TOUCH_UP, TOUCH_CANCEL, KEY_DOWN, KEY_UP, SCREENSHOT, QUIT };
    long frame = 0;
    Kind kind = Kind::QUIT;
    int touchId = 0;
    Vec2 position;
    bool positionGiven = false;  // touch-up / touch-cancel with X Y
    std::string argument;        // key name or file
    int line = 0;
};

class Script {
public:
    // Far beyond an hour of recorded play (a few MB): a bigger file is refused before it is read.
    static constexpr size_t MAX_SIZE = 64u << 20;  // bytes

    // Returns false with `error` naming the line on any malformed command (or the size when the text
    // is longer than MAX_SIZE).
    [[nodiscard]] bool parse(const std::string& text, std::string& error);
    [[nodiscard]] bool load(const std::string& path, std::string& error);
    // Commands of one frame, in file order.
    std::vector<ScriptCommand> commandsAt(long frame) const;
    long lastFrame() const;
    // The frame of the first quit, 0 when the script never quits.
    long quitFrame() const;
    bool empty() const { return _commands.empty(); }
    // The run settings the script names, if it does.
    const std::optional<long>& seed() const { return _seed; }
    const std::optional<float>& fixedDt() const { return _fixedDt; }

private:
    std::vector<ScriptCommand> _commands;  // sorted by frame, stable
    std::optional<long> _seed;
    std::optional<float> _fixedDt;
};

// Executes a frame's commands against the director (touches, keys, screenshot requests).
// Returns true when the script asks to quit.
bool runScriptCommands(const std::vector<ScriptCommand>& commands);

}  // namespace engine
