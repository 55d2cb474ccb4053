// The language-file reader on arbitrary bytes, then lookups of present and absent keys.

#include <cstdint>
#include <string>

#include "app/LanguageManager.h"
#include "engine/base/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    LanguageManager texts(text);
    for (const char* key : {"stage", "webview_loading", "", "record_twitter_text5"}) (void)texts.getStringForKey(key);
    return 0;
}
