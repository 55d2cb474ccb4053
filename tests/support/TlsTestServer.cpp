/*
 * Runs an openssl s_server child process for one test. The constructor makes a key and certificate
 * with the openssl command, picks a free port, spawns the server under timeout and polls the port
 * until it accepts a connection. A failed step leaves the ready flag false instead of throwing, so
 * callers check ready() before they use url(). The destructor ends the child and reaps it.
 */
#include "support/TlsTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/TestHttpServer.h"

extern char** environ;

using namespace std::chrono_literals;

namespace testsupport {

namespace {

bool canConnect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

bool TlsTestServer::available() {
    return std::system("command -v openssl >/dev/null 2>&1 && command -v timeout >/dev/null 2>&1") == 0;
}

// The file is named after the part behind the colon: "DNS:records.invalid" gives
// records.invalid.pem. Without a colon, npos + 1 wraps to 0 and the whole text is used.
TlsTestServer::TlsTestServer(const std::string& folder, const std::string& subjectAltName)
    : _certificate(folder + "/" + subjectAltName.substr(subjectAltName.find(':') + 1) + ".pem") {
    const std::string key = _certificate + ".key";
    const std::string makeCertificate =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
        " -subj /CN=inkstride-test -addext subjectAltName=" +
        subjectAltName + " -keyout '" + key + "' -out '" + _certificate + "' >/dev/null 2>&1";
    if (std::system(makeCertificate.c_str()) != 0) return;
    _port = TestHttpServer::closedPort();
    const std::string accept = "127.0.0.1:" + std::to_string(_port);
    std::vector<std::string> args = {"timeout", "60",   "openssl", "s_server",   "-quiet", "-www",
                                     "-accept", accept, "-cert",   _certificate, "-key",   key};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // The pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // null ends the list.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&_pid, "timeout", &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The child needs time to bind its port, so a refused connection means "not yet" until 10 s
    // have passed.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (_pid > 0 && !canConnect(_port) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    _ready = _pid > 0 && canConnect(_port);
}

TlsTestServer::~TlsTestServer() {
    // A pid of -1 must not reach kill, where it addresses every process the user may signal.
    if (_pid > 0) {
        ::kill(_pid, SIGTERM);  // the timeout process passes it on to the server
        ::waitpid(_pid, nullptr, 0);
    }
}

std::string TlsTestServer::url() const { return "https://127.0.0.1:" + std::to_string(_port) + "/"; }

}  // namespace testsupport
