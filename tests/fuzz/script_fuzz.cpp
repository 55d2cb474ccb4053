// The reader of input scripts (--script, and the recordings --record writes) on arbitrary text: it
// accepts or refuses with a line number, and what it accepts is well formed and read the same again.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/platform/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::Script script;
    std::string error;
    if (!script.parse(text, error)) {
        if (error.empty() || !script.empty() || script.seed() || script.fixedDt()) std::abort();
        return 0;
    }
    if (script.fixedDt() && !(*script.fixedDt() > 0.f && *script.fixedDt() <= 1.f)) std::abort();
    const long last = script.lastFrame();
    if (script.empty() != (last == 0)) std::abort();
    if (script.quitFrame() < 0 || script.quitFrame() > last) std::abort();
    // Every command sits at its frame, in file order within it; a bounded walk over the first frames.
    for (long frame = 1; frame <= last && frame <= 2000; ++frame) {
        int previousLine = 0;
        for (const engine::ScriptCommand& c : script.commandsAt(frame)) {
            if (c.frame != frame || c.line <= previousLine) std::abort();
            previousLine = c.line;
            if (c.positionGiven && c.kind != engine::ScriptCommand::Kind::TOUCH_UP &&
                c.kind != engine::ScriptCommand::Kind::TOUCH_CANCEL)
                std::abort();
        }
    }
    engine::Script again;
    if (!again.parse(text, error) || again.lastFrame() != last || again.seed() != script.seed()) std::abort();
    return 0;
}
