#pragma once
// Google's side of the sign-in: the authorisation code is exchanged at the token address for an
// access token, which reads the account at the user-info address. Google tells no friends.

#include "IdentityProvider.h"
#include "ProviderHttp.h"
#include "ServerSettings.h"

namespace server {

class GoogleProvider : public IdentityProvider {
public:
    explicit GoogleProvider(const ProviderSettings& settings) : _settings(settings), _http(settings.caFile) {}
    const std::string& service() const override { return _service; }
    std::optional<ProviderAccount> accountForCode(const std::string& code, const std::string& redirectUri,
                                                  std::string& failure) override;

private:
    const std::string _service = "google";
    ProviderSettings _settings;
    ProviderHttp _http;
};

}  // namespace server
