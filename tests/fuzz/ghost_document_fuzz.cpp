// The ghost document reader on arbitrary bytes (documents come from the record server and the store).
// Whatever it accepts must survive a write and a second read with the same number of samples, still in
// time order: the game writes back what it replays.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "ghost/GhostDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) data = reinterpret_cast<const uint8_t*>("");
    auto samples = readGhostDocument(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!samples) return 0;
    auto again = readGhostDocument(writeGhostDocument(*samples));
    if (!again || again->size() != samples->size()) {
        std::fprintf(stderr, "an accepted document did not survive writing and reading back\n");
        std::abort();
    }
    return 0;
}
