#pragma once
// The key-value store of settings and progress: bool, integer, float and string values by key, kept
// in memory and written to one file of the player's data folder (format in KeyValueFile.h).
//
// Setting a value costs no disk access; flush() writes the whole file atomically (AtomicFile.h), and
// the application flushes when it goes to the background and when it quits (PlatformLifecycle.h).
// A file that cannot be read is reported in the log, moved aside as "<file>.corrupt" (or
// ".corrupt.N") and the store starts empty, so every read gives its default.
//
// All values are kept as text, so a value read with another type converts: "true" / "false" read as
// 1 / 0 by the number getters, a number's leading digits are its integer ("12.5" reads as 12), and a
// value that is no number reads as the default. Setting an empty key does nothing. Main thread only.

#include <cstdint>
#include <map>
#include <string>

namespace engine {

class UserDefault {
public:
    static constexpr const char* FILE_NAME = "UserDefault.store";

    // Folder of the shared store (the executable passes --data DIR). Takes effect for the shared
    // instance created next; set it before the first getInstance().
    static void setDataDirectory(const std::string& directory);
    // The folder in use: the one set, else defaultDataDirectory().
    static std::string getDataDirectory();
    // The product's folder name under the player's data home (the application sets the game's;
    // "engine" until then).
    static void setDataFolderName(const std::string& name);
    // $XDG_DATA_HOME/NAME when that variable is an absolute path, else ~/.local/share/NAME, NAME being
    // the data folder name.
    static std::string defaultDataDirectory();

    // The shared store, loaded from the data folder (created, mode 0700, when missing) on first use.
    static UserDefault* getInstance();
    // Flushes and destroys the shared store; the next getInstance() loads it again.
    static void destroyInstance();
    // Flushes the shared store if it exists and has unsaved changes (lifecycle hook).
    static void flushSharedInstance();

    // A store on its own file (tests, tools). Loads the file at once.
    explicit UserDefault(std::string filePath);
    ~UserDefault();  // flushes unsaved changes
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    float getFloatForKey(const std::string& key, float defaultValue = 0.f) const;
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = {}) const;

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setStringForKey(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key) const;
    void deleteValueForKey(const std::string& key);

    // Writes the file if anything changed since the last write. False on failure: the values stay in
    // memory and the next flush tries again. The first failure is logged, then at most one line per
    // FAILURE_REPEAT_MICROSECONDS of the engine clock while the failures last, and the recovery.
    bool flush();
    static constexpr int64_t FAILURE_REPEAT_MICROSECONDS = 60'000'000;
    bool isDirty() const { return _dirty; }

    const std::string& getFilePath() const { return _filePath; }
    // Why the file could not be read at start-up; empty when it was read or did not exist.
    const std::string& getLoadProblem() const { return _loadProblem; }
    // Where the unreadable file was moved; empty when nothing was moved.
    const std::string& getSetAsidePath() const { return _setAsidePath; }

private:
    void load();
    void setAside(const std::string& reason);
    const std::string* find(const std::string& key) const;
    void set(const std::string& key, std::string value);

    std::string _filePath;
    std::map<std::string, std::string> _values;
    bool _dirty = false;
    bool _failing = false;          // the last flush failed
    int64_t _failureToldAt = 0;     // engine clock, microseconds
    unsigned _failedSinceTold = 0;  // failed flushes not logged since then
    std::string _loadProblem;
    std::string _setAsidePath;
};

}  // namespace engine
