#include "engine/platform/ScriptRecorder.h"

#include <locale>
#include <sstream>

#include "engine/input/KeyCode.h"

namespace engine {

namespace {

// Nine significant digits bring every float back bit for bit when the script is read.
std::ostringstream numberStream() {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(9);
    return s;
}

}  // namespace

bool ScriptRecorder::open(const std::string& path, long seed, float fixedDt, std::string& error) {
    _out.open(path, std::ios::binary | std::ios::trunc);
    if (!_out) {
        error = "cannot write the recording " + path;
        return false;
    }
    std::ostringstream s = numberStream();
    s << "# input of a run, replayed exactly with --script\n"
      << "seed " << seed << "\n"
      << "fixed-dt " << fixedDt << "\n";
    _out << s.str();
    _out.flush();
    return static_cast<bool>(_out);
}

void ScriptRecorder::beginFrame(long frame) {
    if (frame != _frame && _out.is_open()) _out.flush();
    _frame = frame;
}

void ScriptRecorder::record(const InputEvent& event) {
    if (!_out.is_open()) return;
    std::ostringstream s = numberStream();
    s << "at " << _frame << ' ';
    const Vec2& p = event.location;
    switch (event.kind) {
        case InputEvent::Kind::TOUCH_BEGAN:
            s << "touch-down " << event.touchId << ' ' << p.x << ' ' << p.y;
            break;
        case InputEvent::Kind::TOUCH_MOVED:
            s << "touch-move " << event.touchId << ' ' << p.x << ' ' << p.y;
            break;
        case InputEvent::Kind::TOUCH_ENDED:
            s << "touch-up " << event.touchId << ' ' << p.x << ' ' << p.y;
            break;
        case InputEvent::Kind::TOUCH_CANCELLED:
            s << "touch-cancel " << event.touchId << ' ' << p.x << ' ' << p.y;
            break;
        case InputEvent::Kind::KEY_PRESSED:
        case InputEvent::Kind::KEY_RELEASED: {
            // A key without a script name reaches no listener that acts on it.
            if (event.key == KeyCode::UNKNOWN || keyCodeFromName(keyCodeName(event.key)) != event.key) return;
            s << (event.kind == InputEvent::Kind::KEY_PRESSED ? "key-down " : "key-up ") << keyCodeName(event.key);
            break;
        }
    }
    s << '\n';
    _out << s.str();
}

void ScriptRecorder::finish(long framesDrawn) {
    if (!_out.is_open()) return;
    // A quit at frame N stops before N is updated: the replay draws exactly `framesDrawn` frames.
    _out << "at " << framesDrawn + 1 << " quit\n";
    _out.close();
}

}  // namespace engine
