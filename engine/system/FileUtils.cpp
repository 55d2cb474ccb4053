/*
 * Resolves asset names to full paths and reads whole files. The existence test and the readers all
 * go through fullPathForFilename(), so they agree on which file a name means. The order of the
 * search folders decides between files of the same name, and the two convenience readers are built
 * on readFile().
 */
#include "engine/system/FileUtils.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace engine {

namespace {
// stat() follows symbolic links, so a link to a regular file counts; folders and devices do not.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
// Search folders are kept absolute, so a full path found in one is never looked up again relative to
// the folders (an asset folder given as "assets" must work from any working folder).
std::string withSlash(std::string path) {
    if (!path.empty() && path[0] != '/') {
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(path, ec);
        // Normalising works on the text alone: from "/game", "assets/../data" becomes
        // "/game/data". If no absolute form can be found, the path stays as given.
        if (!ec) path = absolute.lexically_normal().string();
    }
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}
}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    _searchPaths.clear();
    for (const auto& p : paths) _searchPaths.push_back(withSlash(p));
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string p = withSlash(path);
    if (front) {
        // A folder put at the front overrides files of the same name in the folders already
        // listed.
        _searchPaths.insert(_searchPaths.begin(), p);
    } else {
        _searchPaths.push_back(p);
    }
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return "";
    // A full path bypasses the search folders and is returned as given.
    if (isAbsolutePath(filename)) return isRegularFile(filename) ? filename : "";
    for (const auto& folder : _searchPaths) {
        std::string candidate = folder + filename;
        if (isRegularFile(candidate)) return candidate;
    }
    return "";
}

bool FileUtils::isFileExist(const std::string& filename) const { return !fullPathForFilename(filename).empty(); }

bool FileUtils::readFile(const std::string& filename, std::string& out) const {
    out.clear();
    std::string path = fullPathForFilename(filename);
    if (path.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    // fread() returns 0 both at the end of the file and on an error; ferror() tells them apart,
    // and a partial read is then discarded.
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

// A missing file and an empty one both give "" here; callers who must tell them apart need
// readFile().
std::string FileUtils::getStringFromFile(const std::string& filename) const {
    std::string s;
    if (!readFile(filename, s)) return "";
    return s;
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& filename) const {
    std::string s = getStringFromFile(filename);
    return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace engine
