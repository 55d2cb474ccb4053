// The property-list reader (sprite sheets, particle files) on arbitrary bytes.

#include <cstdint>
#include <string>

#include "engine/base/PropertyList.h"

// Parses the input as a property list and, when that succeeds, passes each frame's rectangle and
// offset text on to the geometry parsers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::PlistValue root;
    std::string error;
    if (engine::parsePropertyList(text, root, error)) {
        // Only receives parsed numbers and is never read, so a refused rectangle or point needs no
        // check.
        float x, y, w, h;
        if (const auto* frames = root.find("frames")) {
            for (const auto& [name, entry] : frames->dict) {
                if (const auto* f = entry.find("frame")) (void)engine::parsePlistRect(f->asString(), x, y, w, h);
                if (const auto* o = entry.find("offset")) (void)engine::parsePlistPoint(o->asString(), x, y);
            }
        }
    }
    return 0;
}
