/*
 * Replaces whole files by way of a temporary neighbour and creates folder chains. A write passes
 * through create, set mode, write, sync, close and rename, and then syncs the parent folder; each
 * step starts after the one before it succeeded. Failures are reported through a text built from
 * errno, so that text is made before any clean-up call can change errno.
 */
#include "engine/system/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

std::function<void(const std::string&)> g_beforeRenameHook;

std::string describe(const char* step, const std::string& path) {
    return std::string(step) + " " + path + ": " + std::strerror(errno);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write() may take fewer bytes than asked, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The folder whose entry the rename changes: "a/b" gives "a", "/b" gives "/", and a bare "b" gives
// ".".
std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string atomicTempPathFor(const std::string& path) { return path + ".tmp"; }

bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode, std::string& error) {
    const std::string temp = atomicTempPathFor(path);
    // O_TRUNC empties a stale temporary file, and O_NOFOLLOW makes the open fail if a symbolic
    // link sits at that name.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        error = describe("cannot create", temp);
        return false;
    }
    auto abandon = [&](const char* step) {
        error = describe(step, temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    // The umask may have narrowed the mode; a wider file left by someone else is narrowed too.
    if (::fchmod(fd, mode) != 0) return abandon("cannot set the mode of");
    if (!writeAll(fd, bytes)) return abandon("cannot write");
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // pointing at incomplete content.
    if (::fsync(fd) != 0) return abandon("cannot sync");
    if (::close(fd) != 0) {
        error = describe("cannot close", temp);
        ::unlink(temp.c_str());
        return false;
    }
    if (g_beforeRenameHook) g_beforeRenameHook(temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = describe("cannot rename over", path);
        ::unlink(temp.c_str());
        return false;
    }
    const std::string folder = parentOf(path);
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        error = describe("cannot open the folder", folder);
        return false;
    }
    bool synced = ::fsync(dirFd) == 0;
    if (!synced) error = describe("cannot sync the folder", folder);
    ::close(dirFd);
    return synced;
}

bool makeDirectories(const std::string& directory, mode_t mode, std::string& error) {
    if (directory.empty()) {
        error = "empty folder name";
        return false;
    }
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over a leading slash: "/a/b" yields the prefixes "/a" and
        // then "/a/b", parents first.
        pos = directory.find('/', pos + 1);
        std::string prefix = directory.substr(0, pos);
        if (prefix.empty()) continue;
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
            error = describe("cannot create the folder", prefix);
            return false;
        }
    }
    // EEXIST above also covers an ordinary file of that name, so the final path is checked to be a
    // folder.
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "not a folder: " + directory;
        return false;
    }
    return true;
}

void setBeforeRenameHookForTesting(std::function<void(const std::string&)> hook) {
    g_beforeRenameHook = std::move(hook);
}

}  // namespace engine
