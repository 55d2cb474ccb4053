#pragma once
// Facebook's side of the sign-in: the code is exchanged for an access token at the graph's
// oauth/access_token, which then reads the account (me) and its friends who use the game (me/friends).

#include "IdentityProvider.h"
#include "ProviderHttp.h"
#include "ServerSettings.h"

namespace server {

class FacebookProvider : public IdentityProvider {
public:
    static constexpr int MAX_FRIENDS = 5000;

    explicit FacebookProvider(const ProviderSettings& settings) : _settings(settings), _http(settings.caFile) {}
    const std::string& service() const override { return _service; }
    std::optional<ProviderAccount> accountForCode(const std::string& code, const std::string& redirectUri,
                                                  std::string& failure) override;

private:
    const std::string _service = "facebook";
    ProviderSettings _settings;
    ProviderHttp _http;
};

}  // namespace server
