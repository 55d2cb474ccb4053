// The reader of the record server's friends' records answer on arbitrary bytes. What it accepts has
// exactly one fastest row (the first) when it has any.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "online/RecordAnswers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto rows = readFriendRecords(std::string(reinterpret_cast<const char*>(data), size));
    if (!rows) return 0;
    for (size_t i = 0; i < rows->size(); ++i) {
        if ((*rows)[i].isFirst != (i == 0)) {
            std::fprintf(stderr, "row %zu has the wrong fastest flag\n", i);
            std::abort();
        }
    }
    return 0;
}
