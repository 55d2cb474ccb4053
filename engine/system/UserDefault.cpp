/*
 * Keeps settings as text in a map, loaded from one file on construction and written back by
 * flush(). The typed setters turn values into text and go through set(), which marks the store
 * dirty only on a real change; the typed getters look the text up and parse it, falling back to
 * the caller's default. A file that cannot be read or parsed is moved aside, and the store starts
 * empty. The shared instance is created on first use from the data directory set by then.
 */
#include "engine/system/UserDefault.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/system/AtomicFile.h"
#include "engine/system/KeyValueFile.h"

namespace engine {

namespace {

constexpr mode_t FILE_MODE = 0600;  // the store holds account data
constexpr mode_t FOLDER_MODE = 0700;
constexpr off_t MAX_FILE_SIZE = 64 * 1024 * 1024;

// Empty means that defaultDataDirectory() is used.
std::string g_dataDirectory;
std::string g_dataFolderName = "engine";
// Not destroyed by static destruction (the log may be gone by then): the application's quit hook
// flushes and destroys it.
UserDefault* g_shared = nullptr;

// lstat() does not follow links, so a dangling symbolic link counts as existing too.
bool pathExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

enum class ReadResult { OK, MISSING, FAILED };

ReadResult readWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    // Non-blocking: a FIFO (or a device) in the file's place must not hold the start-up in open(); it
    // is found out below and treated like a corrupt file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A missing file is the normal first start, kept apart from a failure so that load() sets
        // nothing aside.
        if (errno == ENOENT) return ReadResult::MISSING;
        error = std::string("cannot open: ") + std::strerror(errno);
        return ReadResult::FAILED;
    }
    struct stat info {};
    // Checks the opened descriptor rather than the path, so the result applies to the very file
    // that is read below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
    } else if (info.st_size > MAX_FILE_SIZE) {
        error = "too large";
    } else {
        bytes.clear();
        bytes.reserve(static_cast<size_t>(info.st_size));
        char buffer[16384];
        while (true) {
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = std::string("cannot read: ") + std::strerror(errno);
                break;
            }
            if (got == 0) {
                ::close(fd);
                return ReadResult::OK;
            }
            // The file may grow after fstat(), so the limit is checked again before each append.
            if (bytes.size() + static_cast<size_t>(got) > static_cast<size_t>(MAX_FILE_SIZE)) {
                error = "too large";
                break;
            }
            bytes.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    return ReadResult::FAILED;
}

// Matches the exact words setBoolForKey() writes; "True" or "1" is left for the callers to handle.
bool parseBoolWord(const std::string& text, bool& value) {
    if (text == "true") {
        value = true;
        return true;
    }
    if (text == "false") {
        value = false;
        return true;
    }
    return false;
}

}  // namespace

void UserDefault::setDataDirectory(const std::string& directory) {
    g_dataDirectory = directory;
    while (g_dataDirectory.size() > 1 && g_dataDirectory.back() == '/') g_dataDirectory.pop_back();
}

std::string UserDefault::getDataDirectory() {
    return g_dataDirectory.empty() ? defaultDataDirectory() : g_dataDirectory;
}

void UserDefault::setDataFolderName(const std::string& name) {
    // One folder name, never a path of its own.
    if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..") g_dataFolderName = name;
}

// Takes the first usable base: XDG_DATA_HOME, then HOME, then the home folder in the user
// database, then the working folder. Relative values of the two variables are ignored.
// HOME=/home/u with the initial folder name gives "/home/u/.local/share/engine".
std::string UserDefault::defaultDataDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // append() rather than operator+: GCC 12 warns falsely (-Wrestrict) on the latter here.
    if (xdg && xdg[0] == '/') return std::string(xdg).append("/").append(g_dataFolderName);
    const char* home = std::getenv("HOME");
    std::string homeDir = home && home[0] == '/' ? home : "";
    if (homeDir.empty()) {
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) homeDir = entry->pw_dir;
    }
    if (homeDir.empty()) homeDir.push_back('.');
    return homeDir.append("/.local/share/").append(g_dataFolderName);
}

// The path is fixed when the instance is created. A later change of directory or folder name takes
// effect only after destroyInstance() and another call here.
UserDefault* UserDefault::getInstance() {
    if (!g_shared) {
        std::string directory = getDataDirectory();
        std::string error;
        // The store is created even without its folder, so settings still work in memory for this
        // run.
        if (!makeDirectories(directory, FOLDER_MODE, error)) {
            log("UserDefault: %s; settings will not be kept", error.c_str());
        }
        g_shared = new UserDefault(directory + "/" + FILE_NAME);
    }
    return g_shared;
}

// Deleting flushes through the destructor. Pointers from getInstance() are invalid afterwards, and
// the next call there loads the file anew.
void UserDefault::destroyInstance() {
    delete g_shared;
    g_shared = nullptr;
}

// Does not create the instance: when nobody has used the store, there is nothing to write.
void UserDefault::flushSharedInstance() {
    if (g_shared) g_shared->flush();
}

UserDefault::UserDefault(std::string filePath) : _filePath(std::move(filePath)) { load(); }

// A last attempt to save; a failure here is logged, but the changes are lost with the object.
UserDefault::~UserDefault() { flush(); }

void UserDefault::load() {
    // A temporary file is what a crash during a write leaves; the real file still holds the last
    // complete write.
    const std::string temp = atomicTempPathFor(_filePath);
    if (pathExists(temp)) {
        log("UserDefault: removing %s left by an interrupted write", temp.c_str());
        ::unlink(temp.c_str());
    }
    std::string bytes, error;
    switch (readWholeFile(_filePath, bytes, error)) {
        case ReadResult::MISSING:
            return;
        case ReadResult::FAILED:
            setAside(error);
            return;
        case ReadResult::OK:
            break;
    }
    // parse() leaves the map empty when it fails, so no half-read settings remain.
    if (!keyvaluefile::parse(bytes, _values, error)) setAside(error);
}

void UserDefault::setAside(const std::string& reason) {
    _loadProblem = reason;
    _values.clear();
    std::string target = _filePath + ".corrupt";
    // Looks for a free name so that earlier damaged files are kept: ".corrupt" first, then
    // ".corrupt.2", ".corrupt.3" and so on.
    for (int n = 2; pathExists(target) && n < 1000; ++n) target = _filePath + ".corrupt." + std::to_string(n);
    // Moving the file away keeps the next flush() from replacing the damaged data, which may still
    // be of use.
    if (::rename(_filePath.c_str(), target.c_str()) == 0) {
        _setAsidePath = target;
        log("UserDefault: cannot read %s (%s); kept it as %s and started with defaults", _filePath.c_str(),
            reason.c_str(), target.c_str());
    } else {
        log("UserDefault: cannot read %s (%s) nor move it aside (%s); started with defaults", _filePath.c_str(),
            reason.c_str(), std::strerror(errno));
    }
}

// The pointer leads into the map, so it must not be kept across a deletion of that key.
const std::string* UserDefault::find(const std::string& key) const {
    auto it = _values.find(key);
    return it == _values.end() ? nullptr : &it->second;
}

void UserDefault::set(const std::string& key, std::string value) {
    if (key.empty()) return;  // the file format has no empty keys
    // The value is passed as an lvalue and therefore copied, which leaves it intact for the
    // comparison and the move below.
    auto [it, inserted] = _values.try_emplace(key, value);
    if (!inserted) {
        // Storing an equal value does not set the dirty flag, so it causes no disk write.
        if (it->second == value) return;
        it->second = std::move(value);
    }
    _dirty = true;
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) const {
    const std::string* text = find(key);
    if (!text) return defaultValue;
    bool value = false;
    if (parseBoolWord(*text, value)) return value;
    long long number = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), number);
    // Any number but zero counts as true: "2" gives true, "0" gives false, and "abc" gives the
    // default.
    if (ec == std::errc() && end != text->data()) return number != 0;
    return defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) const {
    const std::string* text = find(key);
    if (!text) return defaultValue;
    bool flag = false;
    if (parseBoolWord(*text, flag)) return flag ? 1 : 0;
    int value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // Parsing stops at the first character that does not fit, so "12abc" gives 12 and "3.7" gives
    // 3. Text without a leading number, or a number beyond the range of int, gives the default.
    return ec == std::errc() && end != text->data() ? value : defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) const {
    const std::string* text = find(key);
    if (!text) return defaultValue;
    bool flag = false;
    // Flags read as numbers, as in getIntegerForKey(), so a key written as a bool can be read
    // through any numeric getter.
    if (parseBoolWord(*text, flag)) return flag ? 1.f : 0.f;
    float value = 0.f;
    // from_chars() ignores the locale, as does the to_chars() that wrote the text, so the decimal
    // point is the same on every system.
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    return ec == std::errc() && end != text->data() ? value : defaultValue;
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) const {
    const std::string* text = find(key);
    return text ? *text : defaultValue;
}

void UserDefault::setBoolForKey(const std::string& key, bool value) { set(key, value ? "true" : "false"); }

void UserDefault::setIntegerForKey(const std::string& key, int value) { set(key, std::to_string(value)); }

void UserDefault::setFloatForKey(const std::string& key, float value) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);  // shortest text that reads back exactly
    set(key, ec == std::errc() ? std::string(text, end) : std::string("0"));
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) { set(key, value); }

bool UserDefault::hasKey(const std::string& key) const { return find(key) != nullptr; }

void UserDefault::deleteValueForKey(const std::string& key) {
    // erase() returns how many entries it removed; deleting an absent key leaves the store
    // unchanged.
    if (_values.erase(key) > 0) _dirty = true;
}

// Writes the whole map, not just the changed keys, and returns true without touching the disk when
// nothing has changed.
bool UserDefault::flush() {
    if (!_dirty) return true;
    std::string error;
    if (!writeFileAtomically(_filePath, keyvaluefile::serialize(_values), FILE_MODE, error)) {
        log("UserDefault: settings not saved: %s", error.c_str());
        // The dirty flag stays set, so a later flush() tries again.
        return false;
    }
    _dirty = false;
    return true;
}

}  // namespace engine
