#pragma once
// Requests of the server to a sign-in provider: HTTPS with the certificate and host name verified
// (plain HTTP only to the loopback interface, where tests run a stand-in provider), time-limited,
// answers of at most MAX_ANSWER_BYTES.

#include <string>
#include <utility>
#include <vector>

namespace server {

struct ProviderReply {
    int status = 0;  // 0: no answer (connection, TLS, time-out, too long)
    std::string body;
    std::string failure;  // why there is no answer; names no secret
};

class ProviderHttp {
public:
    static constexpr size_t MAX_ANSWER_BYTES = 1024 * 1024;
    static constexpr int TIMEOUT_SECONDS = 10;

    // `caFile`: certificate authorities instead of the system's ("" for the system's).
    explicit ProviderHttp(std::string caFile = {}) : _caFile(std::move(caFile)) {}

    using Headers = std::vector<std::pair<std::string, std::string>>;
    ProviderReply get(const std::string& url, const Headers& headers = {}) const;
    // A form body (application/x-www-form-urlencoded).
    ProviderReply postForm(const std::string& url, const std::string& form, const Headers& headers = {}) const;

private:
    ProviderReply send(bool post, const std::string& url, const std::string& form, const Headers& headers) const;
    std::string _caFile;
};

}  // namespace server
