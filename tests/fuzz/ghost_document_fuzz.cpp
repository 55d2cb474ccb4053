// The ghost document reader on arbitrary bytes (documents come from the record server and the store).
// Whatever it accepts must survive a write and a second read with the same number of samples, still in
// time order: the game writes back what it replays. And a ghost replaying it, caught up to any start
// and driven with frames of any length, never hands a NaN or an infinity to its node's transform.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "HeadlessEngine.h"
#include "engine/base/Ref.h"
#include "ghost/Ghost.h"
#include "ghost/GhostDocument.h"

namespace {

void expectFiniteTransform(const Ghost& ghost) {
    bool finite = std::isfinite(ghost.getPositionX()) && std::isfinite(ghost.getPositionY()) &&
                  std::isfinite(ghost.getRotation()) && std::isfinite(ghost.getScaleX()) &&
                  std::isfinite(ghost.getScaleY());
    for (float value : ghost.getNodeToParentTransform().m) finite = finite && std::isfinite(value);
    if (!finite) {
        std::fprintf(stderr, "a ghost's transform is not finite\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = startHeadlessEngine();
    if (!started) std::abort();
    if (size == 0) data = reinterpret_cast<const uint8_t*>("");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto samples = readGhostDocument(text);
    if (!samples) return 0;
    auto again = readGhostDocument(writeGhostDocument(*samples));
    if (!again || again->size() != samples->size()) {
        std::fprintf(stderr, "an accepted document did not survive writing and reading back\n");
        std::abort();
    }

    // The last byte picks the level time the ghost is caught up to.
    static constexpr float START_TIMES[] = {0.f, 0.025f, 1.f, 30.f};
    static constexpr float FRAMES[] = {1.f / 60.f, 0.25f, 1e-7f, 3.f, 1e30f, 0.5f, 1e-30f, 60.f};
    {
        engine::RefPtr<Ghost> ghost(Ghost::create(std::string(text), START_TIMES[data[size - 1] % 4], {100.f, -50.f}));
        if (!ghost) std::abort();  // the document was accepted
        expectFiniteTransform(*ghost);
        for (int round = 0; round < 2; ++round) {
            for (int frame = 0; frame < 64; ++frame) {
                ghost->update(FRAMES[(static_cast<size_t>(frame) + data[static_cast<size_t>(frame) % size]) % 8]);
                expectFiniteTransform(*ghost);
            }
            ghost->reset();
            expectFiniteTransform(*ghost);
        }
    }
    engine::AutoreleasePool::current().clear();
    return 0;
}
