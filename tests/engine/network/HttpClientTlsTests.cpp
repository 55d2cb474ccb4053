// TLS checks against a local "openssl s_server" holding a certificate made for the test.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "engine/network/HttpClient.h"
#include "support/FreshFolder.h"
#include "support/Pump.h"
#include "support/TlsTestServer.h"

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using namespace std::chrono_literals;

namespace {

// The callback writes into a local through a reference and runs while pumpUntil drives the client,
// so the wait has to happen before the return. An empty result means no answer came within 15 s,
// which is longer than the 10 s total timeout set in trusting().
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
        // A skip in SetUp also keeps the test body from running, so a machine without the tools
        // reports a skip and not a failure.
        if (!testsupport::TlsTestServer::available()) {
            GTEST_SKIP() << "openssl or timeout is not installed";
        }
    }
    const std::string folder = testsupport::freshFolder();
};

}  // namespace

TEST_F(HttpClientTls, UnknownCertificateAuthorityIsRefused) {
    testsupport::TlsTestServer server(folder, "IP:127.0.0.1");
    ASSERT_TRUE(server.ready());
    HttpClient client(trusting(""));
    auto answer = fetch(client, server.url());
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->succeeded);
    // The refusal comes during the handshake, before an HTTP status exists, so the code stays 0.
    EXPECT_EQ(answer->responseCode, 0);
    EXPECT_NE(answer->errorBuffer.find("certificate"), std::string::npos) << answer->errorBuffer;
}

TEST_F(HttpClientTls, TrustedCertificateForTheHostIsAccepted) {
    testsupport::TlsTestServer server(folder, "IP:127.0.0.1");
    ASSERT_TRUE(server.ready());
    HttpClient client(trusting(server.certificate()));
    auto answer = fetch(client, server.url());
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->succeeded) << answer->errorBuffer;
    EXPECT_EQ(answer->responseCode, 200);
}

TEST_F(HttpClientTls, TrustedCertificateForAnotherHostIsRefused) {
    testsupport::TlsTestServer server(folder, "DNS:records.invalid");
    ASSERT_TRUE(server.ready());
    HttpClient client(trusting(server.certificate()));
    auto answer = fetch(client, server.url());
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->succeeded);
    EXPECT_NE(answer->errorBuffer.find("127.0.0.1"), std::string::npos) << answer->errorBuffer;
}
