// The level reader on arbitrary bytes: parsing, cleaning, bodies, and the track surface (clipping and
// triangulation) of whatever outlines come out.

#include <box2d/box2d.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "HeadlessEngine.h"
#include "engine/base/Ref.h"
#include "engine/system/MessageBox.h"
#include "level/LevelParser.h"
#include "level/Obstacle.h"
#include "level/Track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = startHeadlessEngine();
    if (!started) std::abort();
    std::string_view svg(reinterpret_cast<const char*>(data), size);
    {
        b2World world(b2Vec2(0.f, 0.f));
        // The first byte picks the curve resolution, so that small and silly ones are tried too.
        const int curveResolution = size > 0 ? static_cast<int>(data[0] % 24) - 2 : 8;
        LevelParser parser(&world, LevelParser::Text{"fuzz.svg", svg}, curveResolution);
        std::vector<Track*> tracks = parser.getTracks();
        if (!tracks.empty()) (void)tracks.front()->buildWithHoles(&world, parser.getObstacles());
        engine::AutoreleasePool::current().clear();
    }
    engine::clearShownMessageBoxes();
    return 0;
}
