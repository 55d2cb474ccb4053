#pragma once
// The sign-in endpoints: /google/login and /facebook/login (the services' redirects with an
// authorisation code), /twitter/login/request and /twitter/login/callback, the local provider's pages
// under /local/, and the result pages login.jsp and error.jsp.
//
// Each sign-in checks the game's state (Base64 -> JSON -> digest), accepts each state once and
// within the state window (counted from when the server first saw it), signs the service's account
// in (linking it to the player named in the state when it is new), and redirects to
// login.jsp?service=&user_id=&token=&user_pic_url= (and &token_secret= for Twitter) with the server's
// own access token, or to error.jsp?service=&error=. Tokens are kept only as hashes and never logged.
//
// Thread safety: any request thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Exchange.h"
#include "IdentityProvider.h"
#include "ServerSettings.h"

namespace server {

class Form;
class LocalIdentityProvider;
struct SignInState;

class SignInService {
public:
    using Providers = std::map<std::string, std::unique_ptr<IdentityProvider>>;

    // `baseUrl`: the public base URL (known once the server listens); `now`: milliseconds since 1970.
    SignInService(Storage& storage, const ServerSettings& settings, Providers providers,
                  std::function<std::string()> baseUrl, std::function<int64_t()> now);
    ~SignInService();

    // The providers of the settings: the real services, or the local stand-in for all three.
    static Providers makeProviders(const ServerSettings& settings, Storage& storage,
                                   std::function<std::string()> baseUrl, std::function<int64_t()> now);

    // The answer when the request is one of the sign-in's, else empty.
    std::optional<ApiResponse> handle(const ApiRequest& request);

private:
    ApiResponse codeCallback(const std::string& service, const Form& query);
    ApiResponse twitterRequest(const Form& query);
    ApiResponse twitterCallback(const Form& query);
    ApiResponse localAuthorize(const std::string& service, const Form& query, bool approve);
    ApiResponse finish(const std::string& service, const std::string& linkTo, const ProviderAccount& account);
    ApiResponse fail(const std::string& service, const std::string& code, const std::string& why);
    // Accepts the state once: nothing when accepted, else the failure's redirect.
    std::optional<ApiResponse> useState(const std::string& service, const SignInState& state);
    LocalIdentityProvider* localProvider(const std::string& service) const;

    Storage& _storage;
    const ServerSettings& _settings;
    Providers _providers;
    std::function<std::string()> _baseUrl;
    std::function<int64_t()> _now;
};

}  // namespace server
