// Fuzz target of the key-value store's file reader (built and run as tests/fuzz/README.md says).
// It needs engine/system/KeyValueFile.cpp, UserDefault.cpp, AtomicFile.cpp, engine/base/Log.cpp and
// zlib. Checks that any bytes either parse or are refused with a reason, that what parses writes back
// to the same entries, and that a store loaded from such a file reads every key with every type.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/system/KeyValueFile.h"
#include "engine/system/UserDefault.h"

namespace {

const std::string& scratchFile() {
    static const std::string path = [] {
        char pattern[] = "/tmp/inkstride-fuzz-XXXXXX";
        const char* folder = ::mkdtemp(pattern);
        if (!folder) std::abort();
        engine::setLogSink([](const std::string&) {});  // every refused file is logged
        return std::string(folder) + "/store";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    engine::keyvaluefile::Entries entries;
    std::string error;
    if (engine::keyvaluefile::parse(bytes, entries, error)) {
        engine::keyvaluefile::Entries again;
        if (!engine::keyvaluefile::parse(engine::keyvaluefile::serialize(entries), again, error) || again != entries) {
            std::abort();
        }
    } else if (error.empty() || !entries.empty()) {
        std::abort();
    }

    const std::string& path = scratchFile();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    {
        engine::UserDefault store(path);
        if (store.getLoadProblem().empty() != error.empty()) std::abort();
        for (const auto& entry : entries) {
            if (store.getStringForKey(entry.first) != entry.second) std::abort();
            (void)store.getBoolForKey(entry.first);
            (void)store.getIntegerForKey(entry.first);
            (void)store.getFloatForKey(entry.first);
        }
    }
    // Whatever the outcome, leave no file behind for the next input.
    ::unlink(path.c_str());
    ::unlink((path + ".corrupt").c_str());
    return 0;
}
