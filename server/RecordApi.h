#pragma once
// The record endpoints the game speaks, POST with form bodies and JSON answers:
//   /record/get          record_id                          ->
//   {"record_id","world","stage","level","level_time","ghost"} /record/friends/get  world, stage, level + token part ->
//   [{"service","name","user_pic_url","record":{...}}] /record/update       world, stage, level + token part,
//   level_time, ghost [, idempotency_key]
//                                                           -> {"stored",...}
//   /user/status/get     token part                         -> {"google":{"logged_in","name","user_pic_url"},...}
// The token part is g_token, fb_token, tw_token and tw_token_secret (empty for services not signed in).
// Every failure is answered with an HTTP error status and {"error": reason}.
//
// Thread safety: any request thread.

#include <functional>
#include <optional>
#include <string>

#include "Exchange.h"
#include "RateLimiter.h"
#include "ServerSettings.h"

namespace server {

class Form;
class LevelCatalogue;
class Storage;
struct TokenOwner;

class RecordApi {
public:
    // `baseUrl`: the public base URL (pictures of local identities); `now`: milliseconds since 1970.
    RecordApi(Storage& storage, const LevelCatalogue& levels, const ServerSettings& settings,
              std::function<std::string()> baseUrl, std::function<int64_t()> now);

    // The answer when the request is one of these endpoints, else empty.
    std::optional<ApiResponse> handle(const ApiRequest& request);

    // "12.500000" for 12500000 microseconds.
    static std::string formatTime(int64_t microseconds);
    // A level time as the game writes it ("%f" of a float, or fewer decimals): microseconds, or
    // empty when the text is not a plain non-negative decimal number.
    static std::optional<int64_t> parseTime(const std::string& text);

private:
    struct Caller;
    ApiResponse getRecord(const Form& form);
    ApiResponse friendRecords(const Form& form, const Caller& caller);
    ApiResponse updateRecord(const Form& form, const Caller& caller);
    ApiResponse userStatus(const Form& form);
    // The player the token part names; an error answer when none does or two players are named.
    std::optional<Caller> authenticate(const Form& form, ApiResponse& refusal);
    std::optional<TokenOwner> validToken(const Form& form, const char* field, const std::string& service);

    Storage& _storage;
    const LevelCatalogue& _levels;
    const ServerSettings& _settings;
    std::function<std::string()> _baseUrl;
    std::function<int64_t()> _now;
    RateLimiter _tokenLimiter;
};

}  // namespace server
