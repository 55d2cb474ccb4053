#pragma once
// The reference record server (the real inkstride-server binary of this build) on a free loopback port
// with the stand-in sign-in and a SQLite file in a fresh folder, for as long as the object lives. Its
// log goes to a file in that folder. `friends` are pairs of local identity names befriended before it
// starts.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace onlinetest {

class ReferenceServer {
public:
    explicit ReferenceServer(const std::vector<std::pair<std::string, std::string>>& friends = {}) {
        const std::string folder = engine::test::makeTempDir("online-reference-server");
        _logPath = folder + "/server.log";
        if (!friends.empty()) {
            std::vector<std::string> command = {"friends", "add"};
            for (const auto& [name, friendName] : friends) command.insert(command.end(), {name, friendName});
            command.insert(command.end(), {"--db", folder + "/records.sqlite"});
            if (!runServerCommand(command, folder)) return;
        }
        int output[2];
        if (::pipe(output) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            const int log = ::open((folder + "/server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(log, STDERR_FILENO);
            ::close(output[0]);
            std::vector<std::string> all = {std::string(INKSTRIDE_BINARY_DIR) + "/inkstride-server",
                                            "--listen",
                                            "127.0.0.1:0",
                                            "--identity",
                                            "local",
                                            "--assets",
                                            INKSTRIDE_ASSETS,
                                            "--threads",
                                            "16",
                                            "--db",
                                            folder + "/records.sqlite",
                                            "--access-log"};
            std::vector<char*> argv;
            for (std::string& argument : all) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(output[1]);
        // The first line of its standard output names the address.
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{output[0], POLLIN, 0};
            if (::poll(&ready, 1, 200) <= 0) continue;
            char buffer[256];
            const ssize_t n = ::read(output[0], buffer, sizeof buffer);
            if (n <= 0) break;
            line.append(buffer, static_cast<size_t>(n));
        }
        ::close(output[0]);
        const std::string marker = "listening on http://127.0.0.1:";
        const size_t at = line.find(marker);
        if (at != std::string::npos) _port = std::atoi(line.c_str() + at + marker.size());
    }
    ~ReferenceServer() {
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(_pid, nullptr, WNOHANG) == _pid) return;
            ::usleep(50'000);
        }
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
    }
    ReferenceServer(const ReferenceServer&) = delete;
    ReferenceServer& operator=(const ReferenceServer&) = delete;

    bool started() const { return _port > 0; }
    // Runs `inkstride-server` with `arguments` to its end (its output goes to the folder's log).
    static bool runServerCommand(std::vector<std::string> arguments, const std::string& folder) {
        arguments.insert(arguments.begin(), std::string(INKSTRIDE_BINARY_DIR) + "/inkstride-server");
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int log = ::open((folder + "/server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
            std::vector<char*> argv;
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }
    // Its log so far (with a line per request: method, path, status, client address).
    std::string log() const {
        std::ifstream in(_logPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string _logPath;
    pid_t _pid = -1;
    int _port = 0;
};

}  // namespace onlinetest
