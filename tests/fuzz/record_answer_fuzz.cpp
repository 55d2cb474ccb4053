// The reader of the record server's answer with one record and its ghost, on arbitrary bytes. What it
// accepts carries no name (names come from the row that asked, never from this answer).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "online/RecordAnswers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto record = readRecordAnswer(std::string(reinterpret_cast<const char*>(data), size));
    if (record && !record->getName().empty()) {
        std::fprintf(stderr, "a record answer gave a name\n");
        std::abort();
    }
    return 0;
}
