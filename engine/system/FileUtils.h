#pragma once
// Asset files: a list of search folders, full paths, existence and whole-file reads.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class FileUtils {
public:
    static FileUtils* getInstance();

    // Folders searched in order for relative asset paths (each ends with '/').
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return _searchPaths; }

    // The full path of an asset, or "" when it exists nowhere. Absolute paths are returned when they exist.
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& filename) const;
    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }
    // Whole file; empty when missing or unreadable. Accepts relative asset paths and full paths.
    std::string getStringFromFile(const std::string& filename) const;
    std::vector<uint8_t> getDataFromFile(const std::string& filename) const;
    // Reads a whole file; false when it cannot be read.
    [[nodiscard]] bool readFile(const std::string& filename, std::string& out) const;

private:
    FileUtils() = default;
    std::vector<std::string> _searchPaths;
};

}  // namespace engine
