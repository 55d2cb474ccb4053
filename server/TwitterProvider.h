#pragma once
// Twitter's side of the sign-in (OAuth 1.0a): a request token (its secret sealed while the browser is
// away), the browser's approval at oauth/authenticate, the access token for the verifier, then the
// account (account/verify_credentials) and whom it follows (friends/ids).

#include "IdentityProvider.h"
#include "ProviderHttp.h"
#include "ServerSettings.h"

namespace server {

class TwitterProvider : public IdentityProvider {
public:
    static constexpr int MAX_FOLLOWED = 5000;

    explicit TwitterProvider(const ProviderSettings& settings) : _settings(settings), _http(settings.caFile) {}
    const std::string& service() const override { return _service; }
    std::optional<TwitterStart> startTwitter(const std::string& callbackUrl, const std::string& approveAs,
                                             std::string& failure) override;
    std::optional<ProviderAccount> accountForVerifier(const std::string& requestToken, const std::string& keep,
                                                      const std::string& verifier, std::string& failure) override;

private:
    bool configured(std::string& failure) const;

    const std::string _service = "twitter";
    ProviderSettings _settings;
    ProviderHttp _http;
};

}  // namespace server
