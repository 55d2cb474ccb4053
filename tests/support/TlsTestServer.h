#pragma once
// A TLS server on 127.0.0.1 ("openssl s_server -www") holding a self-signed certificate made for the
// test; gone after 60 s at the latest, whatever happens to the test. Needs openssl and timeout on PATH
// (available() says whether they are).

#include <sys/types.h>

#include <string>

namespace testsupport {

class TlsTestServer {
public:
    // The certificate is made in `folder` for `subjectAltName` ("IP:127.0.0.1", "DNS:records.invalid").
    TlsTestServer(const std::string& folder, const std::string& subjectAltName);
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    static bool available();
    bool ready() const { return _ready; }
    const std::string& certificate() const { return _certificate; }
    // "https://127.0.0.1:<port>/".
    std::string url() const;

private:
    std::string _certificate;
    int _port = 0;
    pid_t _pid = -1;
    bool _ready = false;
};

}  // namespace testsupport
