#pragma once
// The whole server behind the HTTP library: the record endpoints, the sign-in, the pictures of local
// identities and /health, with the limit per client address in front of them. A request and its
// answer are plain values (Exchange.h), so tests drive it without sockets.
//
// Thread safety: handle() is called from every request thread at once.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Exchange.h"
#include "RateLimiter.h"
#include "ServerSettings.h"

namespace server {

class LevelCatalogue;
class RecordApi;
class SignInService;
class Storage;

class RecordServer {
public:
    // `now`: milliseconds since 1970 (a test may set the clock).
    RecordServer(Storage& storage, const LevelCatalogue& levels, const ServerSettings& settings,
                 std::function<int64_t()> now = nullptr);
    ~RecordServer();

    // Sets the public base URL once the listening address is known (result pages, pictures).
    void setBaseUrl(const std::string& baseUrl);
    std::string baseUrl() const;

    ApiResponse handle(const ApiRequest& request);

private:
    ApiResponse dispatch(const ApiRequest& request);

    Storage& _storage;
    const ServerSettings& _settings;
    std::function<int64_t()> _now;
    mutable std::mutex _baseMutex;
    std::string _baseUrl;
    RateLimiter _addressLimiter;
    std::unique_ptr<RecordApi> _records;
    std::unique_ptr<SignInService> _signIn;
};

// Milliseconds since 1970 by the system clock.
int64_t wallClockMs();

}  // namespace server
