#include "app/TextFile.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "engine/system/FileUtils.h"

std::vector<char> loadFile(const std::string& fullPath) {
    // A full path under a relative asset folder ("assets/Configuration.xml") is relative to the
    // working folder; the file utilities would look for it inside the asset folders once more.
    std::string path = fullPath;
    std::error_code error;
    if (!path.empty() && path[0] != '/' && std::filesystem::is_regular_file(path, error)) {
        path = std::filesystem::absolute(path, error).string();
    }
    std::string text = engine::FileUtils::getInstance()->getStringFromFile(path);
    std::vector<char> buffer;
    buffer.reserve(text.size() + 1);
    std::copy_if(text.begin(), text.end(), std::back_inserter(buffer), [](char c) { return c != '\n'; });
    buffer.push_back('\0');
    return buffer;
}
