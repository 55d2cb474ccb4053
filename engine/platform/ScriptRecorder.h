#pragma once
// Writes a run's input as a script (Script.h) that replays it: the seed and the fixed frame time first,
// then every touch and key the event dispatcher heard, at the frame it was delivered in, and a quit
// after the last frame drawn. Lines go to the file as each frame's input is complete, so a run that
// dies keeps what it played.

#include <fstream>
#include <string>

#include "engine/input/EventDispatcher.h"

namespace engine {

class ScriptRecorder {
public:
    // Opens (replaces) `path` and writes the settings; false with `error` when it cannot be written.
    [[nodiscard]] bool open(const std::string& path, long seed, float fixedDt, std::string& error);
    bool isOpen() const { return _out.is_open(); }

    // Input from now on belongs to `frame` (counting from 1, as in scripts).
    void beginFrame(long frame);
    void record(const InputEvent& event);
    // Ends the script: the replay stops after `framesDrawn` frames, like this run. Closes the file.
    void finish(long framesDrawn);

private:
    std::ofstream _out;
    long _frame = 1;
};

}  // namespace engine
