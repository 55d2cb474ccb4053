/*
 * Checks the persistent settings store against real files, each test in a fresh folder. Values are
 * set in memory, reach the disk on flush() or when the store is destroyed, and are read back
 * through a second store on the same path. Other tests put something unusable at the path, or
 * interrupt the write, and look at what the store reports, sets aside and logs. The shared
 * instance, its folder and the folder name are process-wide, so the tests that change them put
 * them back at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/system/AtomicFile.h"
#include "engine/system/UserDefault.h"
#include "support/FreshFolder.h"
#include "support/LogCapture.h"
#include "support/ScopedEnv.h"

using engine::UserDefault;
using testsupport::LogCapture;
using testsupport::ScopedEnv;

namespace {

// Yields an empty string when the file cannot be opened, so a missing file and an empty one look
// the same here.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream closes on return, so the bytes are in the file before the caller opens a store on it.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Uses lstat() so that a link counts as present even if its target is missing.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Keeps the permission bits and drops the file type. A failed stat() leaves the zeroed struct, so
// the result is 0 and a comparison with a real mode fails.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// The inode tells a replaced file from an untouched one even when the content is equal.
ino_t inodeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

const std::string kAllBytes = [] {
    // Appending one character at a time keeps the zero byte, which a conversion from a C string
    // would cut off.
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}();

}  // namespace

TEST(UserDefault, EveryTypeRoundTripsThroughTheFile) {
    const std::string folder = testsupport::freshFolder();
    const std::string path = folder + "/store";
    {
        // The block ends the first store before the second opens, so the values below can come
        // from nowhere but the file.
        UserDefault store(path);
        store.setBoolForKey("music", false);
        store.setBoolForKey("sound", true);
        store.setIntegerForKey("0_1_2_stars", 3);
        store.setIntegerForKey("min", INT_MIN);
        store.setIntegerForKey("max", INT_MAX);
        store.setFloatForKey("0_1_2_time", 12.5f);
        store.setFloatForKey("tenth", 0.1f);
        store.setFloatForKey("negative", -1234.5678f);
        store.setStringForKey("g_token", "QUJD+/==");
        store.setStringForKey("bytes", kAllBytes);
        store.setStringForKey("ghost", std::string(300000, '{'));
        store.setStringForKey("empty", "");
        EXPECT_TRUE(store.flush());
    }
    UserDefault store(path);
    EXPECT_TRUE(store.getLoadProblem().empty());
    // The defaults passed here are the opposite of what was stored, so a lost key cannot pass for
    // a correct value.
    EXPECT_FALSE(store.getBoolForKey("music", true));
    EXPECT_TRUE(store.getBoolForKey("sound", false));
    EXPECT_EQ(store.getIntegerForKey("0_1_2_stars"), 3);
    EXPECT_EQ(store.getIntegerForKey("min"), INT_MIN);
    EXPECT_EQ(store.getIntegerForKey("max"), INT_MAX);
    EXPECT_EQ(store.getFloatForKey("0_1_2_time"), 12.5f);
    EXPECT_EQ(store.getFloatForKey("tenth"), 0.1f);  // exact, not merely close
    EXPECT_EQ(store.getFloatForKey("negative"), -1234.5678f);
    EXPECT_EQ(store.getStringForKey("g_token"), "QUJD+/==");
    EXPECT_EQ(store.getStringForKey("bytes"), kAllBytes);
    EXPECT_EQ(store.getStringForKey("ghost"), std::string(300000, '{'));
    // An empty string is a stored value: the key exists and the default is not used.
    EXPECT_TRUE(store.hasKey("empty"));
    EXPECT_EQ(store.getStringForKey("empty", "default"), "");
}

TEST(UserDefault, MissingKeysReadAsTheirDefaults) {
    const std::string folder = testsupport::freshFolder();
    UserDefault store(folder + "/store");
    EXPECT_TRUE(store.getLoadProblem().empty());  // no file yet is not a problem
    EXPECT_FALSE(store.getBoolForKey("applicationStartedOnce"));
    EXPECT_TRUE(store.getBoolForKey("preRenderBackground", true));
    EXPECT_EQ(store.getIntegerForKey("0_0_10_stars"), 0);
    EXPECT_EQ(store.getIntegerForKey("0_0_10_stars", 7), 7);
    EXPECT_EQ(store.getFloatForKey("0_0_10_time"), 0.f);
    EXPECT_EQ(store.getFloatForKey("0_0_10_time", 2.5f), 2.5f);
    EXPECT_EQ(store.getStringForKey("player_name"), "");
    EXPECT_EQ(store.getStringForKey("player_name", "none"), "none");

    store.setIntegerForKey("gone", 5);
    // Deletes a value that was never flushed; the key must read as missing straight away.
    store.deleteValueForKey("gone");
    EXPECT_EQ(store.getIntegerForKey("gone", -1), -1);
}

TEST(UserDefault, ValuesReadWithAnotherTypeConvert) {
    const std::string folder = testsupport::freshFolder();
    UserDefault store(folder + "/store");
    // Expected readings of one stored text as three types. "12.5" is cut to 12 as an integer;
    // "abc" and the empty text give the default; "99999999999" does not fit an int and gives the
    // default -1, yet reads as 1e11 as a float.
    struct Case {
        std::string stored;
        bool asBool;
        int asInteger;
        float asFloat;
    };
    // Defaults used below: true, -1, -1.
    const Case cases[] = {
        {"true", true, 1, 1.f},  {"false", false, 0, 0.f}, {"0", false, 0, 0.f},
        {"42", true, 42, 42.f},  {"-3", true, -3, -3.f},   {"12.5", true, 12, 12.5f},
        {"abc", true, -1, -1.f}, {"", true, -1, -1.f},     {"99999999999", true, -1, 1e11f},
    };
    for (const Case& c : cases) {
        store.setStringForKey("key", c.stored);
        EXPECT_EQ(store.getBoolForKey("key", true), c.asBool) << c.stored;
        EXPECT_EQ(store.getIntegerForKey("key", -1), c.asInteger) << c.stored;
        EXPECT_EQ(store.getFloatForKey("key", -1.f), c.asFloat) << c.stored;
    }
}

TEST(UserDefault, SettingValuesTouchesTheDiskOnlyOnFlush) {
    const std::string folder = testsupport::freshFolder();
    const std::string path = folder + "/store";
    UserDefault store(path);
    store.setBoolForKey("music", true);
    store.setStringForKey("player_name", "Ink");
    EXPECT_TRUE(store.isDirty());
    EXPECT_FALSE(exists(path));

    ASSERT_TRUE(store.flush());
    EXPECT_FALSE(store.isDirty());
    // Remembered to detect a rewrite, since a flush that changes something puts a new file in
    // place of the old one.
    const ino_t written = inodeOf(path);
    // Nothing changed (the same value again): no new file.
    store.setBoolForKey("music", true);
    // Setting an equal value does not mark the store as changed, so the following flush has
    // nothing to write.
    EXPECT_FALSE(store.isDirty());
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(inodeOf(path), written);

    store.setBoolForKey("music", false);
    ASSERT_TRUE(store.flush());
    // The new file was created while the old one still existed, so the two cannot share an inode.
    EXPECT_NE(inodeOf(path), written);
    // A finished flush leaves no temporary file beside the store.
    EXPECT_FALSE(exists(engine::atomicTempPathFor(path)));
}

TEST(UserDefault, FileIsPrivateToThePlayer) {
    const std::string folder = testsupport::freshFolder();
    const std::string path = folder + "/store";
    // With a mask of 0 the mode asked for at creation is what the file gets, so a store relying on
    // the mask would show up here. The mask belongs to the whole process and is restored below.
    mode_t oldMask = ::umask(0);  // even a permissive umask gives no one else access
    {
        UserDefault store(path);
        store.setStringForKey("g_token", "secret");
        EXPECT_TRUE(store.flush());
    }
    ::umask(oldMask);
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST(UserDefault, CrashBetweenWriteAndRenameKeepsTheOldContent) {
    const std::string folder = testsupport::freshFolder();
    const std::string path = folder + "/store";
    {
        UserDefault store(path);
        store.setIntegerForKey("0_0_0_stars", 2);
        store.setStringForKey("player_name", "old");
        ASSERT_TRUE(store.flush());
    }
    const std::string before = readFile(path);

    // The crash is played in a child process, so the hook and the sudden exit leave the test
    // process untouched.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child dies at the worst moment: the new file is complete but not yet in place.
        engine::setBeforeRenameHookForTesting([](const std::string&) { ::_exit(0); });
        UserDefault store(path);
        store.setIntegerForKey("0_0_0_stars", 3);
        store.setStringForKey("player_name", "new");
        store.flush();
        ::_exit(1);  // not reached when the hook runs
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 0 comes from the hook alone; 1 would mean that flush() returned without reaching it.
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the write never reached the rename";
    EXPECT_EQ(readFile(path), before);
    // The leftover must exist at this point, or the check further down that it is cleared away
    // would prove nothing.
    ASSERT_TRUE(exists(engine::atomicTempPathFor(path)));

    LogCapture log;
    // Opening the store is enough to trigger the clean-up; no flush is needed.
    UserDefault store(path);
    EXPECT_TRUE(store.getLoadProblem().empty());
    EXPECT_EQ(store.getIntegerForKey("0_0_0_stars"), 2);
    EXPECT_EQ(store.getStringForKey("player_name"), "old");
    EXPECT_FALSE(exists(engine::atomicTempPathFor(path)));  // the leftover is cleared away
    EXPECT_NE(log.all().find("interrupted write"), std::string::npos);
}

TEST(UserDefault, UnreadableFileIsReportedAndKeptAside) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"garbage", "\x89PNG\r\n not a store"},
        {"empty", ""},
        {"torn", "inkstride-store 1\n5 4\nmusictr"},
    };
    for (const Case& c : cases) {
        const std::string folder = testsupport::freshFolder();
        const std::string path = folder + "/store";
        writeFile(path, c.bytes);
        LogCapture log;
        {
            // There is no flush() in this block: the value set last reaches the disk when the
            // store is destroyed, and `reloaded` depends on that.
            UserDefault store(path);
            EXPECT_FALSE(store.getLoadProblem().empty()) << c.name;
            EXPECT_EQ(store.getSetAsidePath(), path + ".corrupt") << c.name;
            EXPECT_TRUE(store.getBoolForKey("music", true)) << c.name;
            store.setBoolForKey("music", false);
        }
        // The bad bytes must survive unchanged under the new name, for whoever wants to recover
        // something from them.
        EXPECT_EQ(readFile(path + ".corrupt"), c.bytes) << c.name;
        EXPECT_NE(log.all().find(path + ".corrupt"), std::string::npos) << c.name;
        UserDefault reloaded(path);  // the new file replaced the bad one
        EXPECT_TRUE(reloaded.getLoadProblem().empty()) << c.name;
        EXPECT_FALSE(reloaded.getBoolForKey("music", true)) << c.name;
    }
}

TEST(UserDefault, SecondBadFileDoesNotOverwriteTheFirstOneKeptAside) {
    const std::string folder = testsupport::freshFolder();
    const std::string path = folder + "/store";
    LogCapture log;
    writeFile(path, "first");
    { UserDefault store(path); }
    writeFile(path, "second");
    UserDefault store(path);
    // The plain name is taken, so the second file gets a number.
    EXPECT_EQ(store.getSetAsidePath(), path + ".corrupt.2");
    EXPECT_EQ(readFile(path + ".corrupt"), "first");
    EXPECT_EQ(readFile(path + ".corrupt.2"), "second");
}

TEST(UserDefault, FolderInThePlaceOfTheFileIsSetAside) {
    const std::string folder = testsupport::freshFolder();
    const std::string path = folder + "/store";
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    LogCapture log;
    UserDefault store(path);
    EXPECT_FALSE(store.getLoadProblem().empty());
    // Saving works only if the folder has been moved away, because a file cannot be renamed over a
    // folder.
    store.setIntegerForKey("x", 1);
    EXPECT_TRUE(store.flush());
    // A second store reads the file while the first is still open, so the value must come from the
    // flush above.
    EXPECT_EQ(UserDefault(path).getIntegerForKey("x"), 1);
}

TEST(UserDefault, FifoInThePlaceOfTheFileIsSetAsideWithoutWaiting) {
    // Opening a FIFO for reading waits for a writer: the start-up hung there. A child process tries
    // first, so that a wait ends the test after five seconds instead of hanging it.
    const std::string first = testsupport::freshFolder() + "/store";
    ASSERT_EQ(::mkfifo(first.c_str(), 0600), 0);
    // If opening blocks, the alarm's signal kills the child, which does not count as an exit with
    // code 0 and fails the test.
    EXPECT_EXIT(
        {
            ::alarm(5);
            LogCapture log;
            UserDefault store(first);
            std::exit(store.getLoadProblem() == "not a regular file" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // A new folder is needed because the child has already moved the first FIFO aside on the
    // shared disk.
    const std::string path = testsupport::freshFolder() + "/store";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    LogCapture log;
    {
        UserDefault store(path);
        EXPECT_EQ(store.getLoadProblem(), "not a regular file");
        EXPECT_EQ(store.getSetAsidePath(), path + ".corrupt");
        store.setIntegerForKey("x", 1);
        EXPECT_TRUE(store.flush());
    }
    struct stat info {};
    ASSERT_EQ(::lstat((path + ".corrupt").c_str(), &info), 0);
    // The FIFO itself was renamed, not replaced by a copy or an ordinary file.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    UserDefault reloaded(path);
    EXPECT_TRUE(reloaded.getLoadProblem().empty());
    EXPECT_EQ(reloaded.getIntegerForKey("x"), 1);
}

TEST(UserDefault, FailedFlushKeepsTheValuesAndTriesAgain) {
    const std::string folder = testsupport::freshFolder();
    // A regular file stands where the path needs a folder, so the store's folder cannot be created
    // and saving fails whatever the user's permissions are.
    writeFile(folder + "/blocker", "a file where a folder should be");
    const std::string path = folder + "/blocker/store";
    // Declared before the store and therefore destroyed after it, so messages from the store's
    // destructor are captured as well.
    LogCapture log;
    UserDefault store(path);
    // A value no path can contain (a zero byte), made of parts no path of this test contains (control
    // characters), so that finding any part of it in the log means it was logged.
    const std::string head = "\x01user", tail = "\x02id";
    // The zero byte is added as a counted string; written as a plain literal it would vanish.
    const std::string value = head + std::string(1, '\0') + tail;
    store.setStringForKey("user_id", value);
    EXPECT_FALSE(store.flush());
    // Staying dirty is what makes a later flush try again instead of treating the values as saved.
    EXPECT_TRUE(store.isDirty());
    EXPECT_EQ(store.getStringForKey("user_id"), value);
    EXPECT_NE(log.all().find("not saved"), std::string::npos);
    // Values are never logged.
    EXPECT_EQ(log.all().find(head), std::string::npos);
    EXPECT_EQ(log.all().find(tail), std::string::npos);
}

TEST(UserDefault, SharedStoreLivesInTheDataFolder) {
    const std::string folder = testsupport::freshFolder();
    const std::string data = folder + "/nested/data";
    // The trailing slash is dropped, so joining the folder and the file name does not produce a
    // double one.
    UserDefault::setDataDirectory(data + "/");
    EXPECT_EQ(UserDefault::getDataDirectory(), data);
    UserDefault* store = UserDefault::getInstance();
    EXPECT_EQ(store, UserDefault::getInstance());
    EXPECT_EQ(store->getFilePath(), data + "/" + UserDefault::FILE_NAME);
    // The nested folders did not exist before; getInstance() created them, with access for the
    // owner alone.
    EXPECT_EQ(modeOf(data), 0700u);
    store->setFloatForKey("0_0_0_time", 9.75f);
    UserDefault::flushSharedInstance();
    EXPECT_FALSE(store->isDirty());
    // Set after the explicit flush, so the value gets to disk through destroyInstance(). `store`
    // must not be used after that call.
    store->setIntegerForKey("0_0_0_stars", 3);
    UserDefault::destroyInstance();  // flushes
    EXPECT_EQ(UserDefault(data + "/" + UserDefault::FILE_NAME).getIntegerForKey("0_0_0_stars"), 3);
    // Creates a new shared instance that loads the value flushed earlier.
    EXPECT_EQ(UserDefault::getInstance()->getFloatForKey("0_0_0_time"), 9.75f);
    UserDefault::destroyInstance();
    // Resets the folder so that later users of the shared store do not write into this test's
    // directory.
    UserDefault::setDataDirectory("");
}

TEST(UserDefault, DefaultDataFolderFollowsTheDesktopConventionUnderTheProductsName) {
    // Fixed values keep the expected paths independent of the account that runs the test.
    ScopedEnv home("HOME", "/home/player");
    UserDefault::setDataFolderName("someproduct");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/custom/data");
        EXPECT_EQ(UserDefault::defaultDataDirectory(), "/custom/data/someproduct");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
        EXPECT_EQ(UserDefault::defaultDataDirectory(), "/home/player/.local/share/someproduct");
    }
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(UserDefault::defaultDataDirectory(), "/home/player/.local/share/someproduct");
    // A name is one folder: anything that would lead elsewhere keeps the name in use.
    for (const char* name : {"", "a/b", "..", "."}) {
        UserDefault::setDataFolderName(name);
        EXPECT_EQ(UserDefault::defaultDataDirectory(), "/home/player/.local/share/someproduct") << name;
    }
    // Shows that a valid name is still accepted after the refused ones, and leaves this name in
    // place for the tests that follow.
    UserDefault::setDataFolderName("inkstride");
    EXPECT_EQ(UserDefault::defaultDataDirectory(), "/home/player/.local/share/inkstride");
}
