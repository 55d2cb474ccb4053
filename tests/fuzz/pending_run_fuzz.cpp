// The reader of a queued upload as the store keeps it, on arbitrary bytes. What it accepts must write
// back to the same entry, and carry only what an upload may send (a valid key and level).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "online/PendingRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto run = readPendingRun(std::string(reinterpret_cast<const char*>(data), size));
    if (!run) return 0;
    if (!isIdempotencyKey(run->key) || run->world.empty() || run->ghost.size() > PendingRun::MAX_GHOST_BYTES) {
        std::fprintf(stderr, "an accepted entry breaks its own rules\n");
        std::abort();
    }
    if (readPendingRun(writePendingRun(*run)) != run) {
        std::fprintf(stderr, "an accepted entry does not write back as itself\n");
        std::abort();
    }
    return 0;
}
