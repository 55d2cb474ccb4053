// TLS checks against a local "openssl s_server" holding a certificate made for the test.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/HttpClient.h"
#include "support/FreshFolder.h"
#include "support/Pump.h"
#include "support/TestHttpServer.h"

extern char** environ;

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using namespace std::chrono_literals;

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

// A TLS server on 127.0.0.1 with a self-signed certificate for `subjectAltName`; gone after 60 s at
// the latest, whatever happens to the test.
class TlsServer {
public:
    TlsServer(const std::string& folder, const std::string& subjectAltName)
        : _certificate(folder + "/" + subjectAltName.substr(subjectAltName.find(':') + 1) + ".pem") {
        const std::string key = _certificate + ".key";
        const std::string makeCertificate =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
            " -subj /CN=inkstride-test -addext subjectAltName=" +
            subjectAltName + " -keyout '" + key + "' -out '" + _certificate + "' >/dev/null 2>&1";
        if (std::system(makeCertificate.c_str()) != 0) return;
        _port = testsupport::TestHttpServer::closedPort();
        const std::string accept = "127.0.0.1:" + std::to_string(_port);
        std::vector<std::string> args = {"timeout", "60",   "openssl", "s_server",   "-quiet", "-www",
                                         "-accept", accept, "-cert",   _certificate, "-key",   key};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&_pid, "timeout", &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (_pid > 0 && !canConnect(_port) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        _ready = _pid > 0 && canConnect(_port);
    }
    ~TlsServer() {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);  // the timeout process passes it on to the server
            ::waitpid(_pid, nullptr, 0);
        }
    }
    bool ready() const { return _ready; }
    const std::string& certificate() const { return _certificate; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(_port) + "/"; }

private:
    std::string _certificate;
    int _port = 0;
    pid_t _pid = -1;
    bool _ready = false;
};

std::optional<HttpResponse> fetch(HttpClient& client, const std::string& url) {
    std::optional<HttpResponse> answer;
    HttpRequest request;
    request.url = url;
    request.callback = [&](const HttpResponse& response) { answer = response; };
    client.send(std::move(request));
    testsupport::pumpUntil(
        client, [&] { return answer.has_value(); }, 15s);
    return answer;
}

HttpClient::Options trusting(const std::string& certificateAuthorityFile) {
    HttpClient::Options options;
    options.connectTimeout = 5s;
    options.totalTimeout = 10s;
    options.certificateAuthorityFile = certificateAuthorityFile;
    return options;
}

class HttpClientTls : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v openssl >/dev/null 2>&1 && command -v timeout >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "openssl or timeout is not installed";
        }
    }
    const std::string folder = testsupport::freshFolder();
};

}  // namespace

TEST_F(HttpClientTls, UnknownCertificateAuthorityIsRefused) {
    TlsServer server(folder, "IP:127.0.0.1");
    ASSERT_TRUE(server.ready());
    HttpClient client(trusting(""));
    auto answer = fetch(client, server.url());
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->succeeded);
    EXPECT_EQ(answer->responseCode, 0);
    EXPECT_NE(answer->errorBuffer.find("certificate"), std::string::npos) << answer->errorBuffer;
}

TEST_F(HttpClientTls, TrustedCertificateForTheHostIsAccepted) {
    TlsServer server(folder, "IP:127.0.0.1");
    ASSERT_TRUE(server.ready());
    HttpClient client(trusting(server.certificate()));
    auto answer = fetch(client, server.url());
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->succeeded) << answer->errorBuffer;
    EXPECT_EQ(answer->responseCode, 200);
}

TEST_F(HttpClientTls, TrustedCertificateForAnotherHostIsRefused) {
    TlsServer server(folder, "DNS:records.invalid");
    ASSERT_TRUE(server.ready());
    HttpClient client(trusting(server.certificate()));
    auto answer = fetch(client, server.url());
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->succeeded);
    EXPECT_NE(answer->errorBuffer.find("127.0.0.1"), std::string::npos) << answer->errorBuffer;
}
