/*
 * Turns one request value into one response value. handle() asks the limiter about the client's
 * address, then dispatch() offers the request to the record endpoints, to the sign-in, and last to
 * the routes answered here: health and the avatar pictures. Standard exceptions thrown on the way
 * end in handle() as JSON errors. The services get the public base URL as a callback, so a value
 * set after construction can still reach them; a mutex guards it because requests run at once.
 */
#include "RecordServer.h"

#include <chrono>

#include "Avatar.h"
#include "Database.h"
#include "Json.h"
#include "LevelCatalogue.h"
#include "Log.h"
#include "RecordApi.h"
#include "SignInService.h"
#include "Storage.h"

namespace server {

int64_t wallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

RecordServer::RecordServer(Storage& storage, const LevelCatalogue& levels, const ServerSettings& settings,
                           std::function<int64_t()> now)
    : _storage(storage),
      _settings(settings),
      _now(now ? std::move(now) : std::function<int64_t()>(wallClockMs)),
      _baseUrl(settings.publicBaseUrl),
      _addressLimiter(settings.addressRate, settings.addressBurst) {
    // The lambda captures this, so the object must stay in place for as long as the two services
    // live.
    auto base = [this] { return baseUrl(); };
    _records = std::make_unique<RecordApi>(storage, levels, settings, base, _now);
    _signIn = std::make_unique<SignInService>(storage, settings,
                                              SignInService::makeProviders(settings, storage, base, _now), base, _now);
}

// Defaulted here because the header only forward-declares the two services, and unique_ptr needs
// their complete types to delete them.
RecordServer::~RecordServer() = default;

void RecordServer::setBaseUrl(const std::string& baseUrl) {
    std::lock_guard<std::mutex> lock(_baseMutex);
    _baseUrl = baseUrl;
}

std::string RecordServer::baseUrl() const {
    std::lock_guard<std::mutex> lock(_baseMutex);
    return _baseUrl;
}

ApiResponse RecordServer::handle(const ApiRequest& request) {
    // /health skips the limiter, so frequent probes neither get a 429 nor use up the address's
    // allowance.
    if (request.path != "/health" && !_addressLimiter.allow(request.peer, _now())) {
        ApiResponse response =
            ApiResponse::json(429, jsonError("too many requests from this address; try again shortly"));
        response.headers.emplace_back("Retry-After", "1");
        return response;
    }
    try {
        return dispatch(request);
    } catch (const StorageError& error) {
        // The details go to the log only; the client gets a fixed text.
        logError("%s %s: storage: %s", request.method.c_str(), request.path.c_str(), error.what());
        return ApiResponse::json(503, jsonError("the record store is not available; try again later"));
    } catch (const std::exception& error) {
        logError("%s %s: %s", request.method.c_str(), request.path.c_str(), error.what());
        return ApiResponse::json(500, jsonError("internal error"));
    }
}

ApiResponse RecordServer::dispatch(const ApiRequest& request) {
    // An empty result means the path is not that service's, and the next one is asked.
    if (auto response = _records->handle(request)) return *response;
    if (auto response = _signIn->handle(request)) return *response;
    if (request.path == "/health") {
        if (request.method != "GET") return ApiResponse::json(405, jsonError("use GET"));
        const bool healthy = _storage.isHealthy();
        JsonWriter json;
        json.beginObject()
            .member("status", healthy ? "ok" : "unavailable")
            .member("storage", _storage.database().kind())
            .endObject();
        return ApiResponse::json(healthy ? 200 : 503, json.text());
    }
    // /avatar/<16 hex digits>.png
    const std::string& path = request.path;
    // The prefix is 8 characters, the digits 16 and the suffix 4, so the dot stands at index 24
    // and must be the first character from index 8 on that is no lower-case hex digit. The size
    // test comes before compare(), which throws if its start lies past the end.
    if (_settings.localIdentities && path.rfind("/avatar/", 0) == 0 && path.size() == 8 + 16 + 4 &&
        path.compare(24, 4, ".png") == 0 && path.find_first_not_of("0123456789abcdef", 8) == 24) {
        if (request.method != "GET") return ApiResponse::json(405, jsonError("use GET"));
        ApiResponse response;
        response.contentType = "image/png";
        response.body = avatarPng(path.substr(8, 16));
        response.headers.emplace_back("Cache-Control", "public, max-age=86400");
        return response;
    }
    return ApiResponse::json(404, jsonError("no such address"));
}

}  // namespace server
