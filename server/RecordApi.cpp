/*
 * Answers the four record endpoints from a parsed form. handle() picks the endpoint; reading a
 * record and asking for the sign-in status go straight to their methods, while friends' records
 * and updates first pass authenticate(), which turns the tokens sent into one player id. Helpers
 * that can fail return an empty optional and put the error answer in a `refusal` argument, which
 * the caller passes on. An update is validated field by field, then checked for plausibility, and
 * only then stored. Besides the token limiter, the class keeps no state that changes between
 * requests.
 */
#include "RecordApi.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "Avatar.h"
#include "Crypto.h"
#include "Form.h"
#include "Json.h"
#include "LevelCatalogue.h"
#include "Log.h"
#include "RunCheck.h"
#include "Storage.h"

namespace server {

namespace {

constexpr size_t kMaxTokenBytes = 128;

// Refuses signs, spaces and empty text, and its length cap lets callers convert the digits without
// overflow.
bool isDigits(std::string_view text, size_t maximum) {
    if (text.empty() || text.size() > maximum) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

ApiResponse error(int status, const std::string& reason) { return ApiResponse::json(status, jsonError(reason)); }

// The level the fields name, as a JSON error answer when they do not name one of the catalogue.
std::optional<LevelId> levelOf(const Form& form, const LevelCatalogue& levels, ApiResponse& refusal) {
    LevelId id;
    int* fields[] = {&id.world, &id.stage, &id.level};
    const char* names[] = {"world", "stage", "level"};
    for (int i = 0; i < 3; ++i) {
        const std::string* value = form.find(names[i]);
        if (!value) {
            refusal = error(400, std::string("the field \"") + names[i] + "\" is missing");
            return std::nullopt;
        }
        // Six digits, at most 999999, always fit an int, so the stoi below can't throw.
        if (!isDigits(*value, 6)) {
            refusal = error(400, std::string("the field \"") + names[i] + "\" is not a level index");
            return std::nullopt;
        }
        *fields[i] = std::stoi(*value);
    }
    if (!levels.find(id)) {
        refusal = error(404, "no such level");
        return std::nullopt;
    }
    return id;
}

}  // namespace

// Made only in authenticate(). Methods that act for a player take one as an argument, so they
// can't be called without that step.
struct RecordApi::Caller {
    std::string playerId;
};

// Storage, levels and settings are kept as references and must outlive this object. The token rate
// and burst are copied into the limiter here, whereas the list limit and ghost size are read from
// the settings on each request.
RecordApi::RecordApi(Storage& storage, const LevelCatalogue& levels, const ServerSettings& settings,
                     std::function<std::string()> baseUrl, std::function<int64_t()> now)
    : _storage(storage),
      _levels(levels),
      _settings(settings),
      _baseUrl(std::move(baseUrl)),
      _now(std::move(now)),
      _tokenLimiter(settings.tokenRate, settings.tokenBurst) {}

std::string RecordApi::formatTime(int64_t microseconds) {
    char text[32];
    // The padding to six digits matters: 1000042 microseconds split into 1 and 42, which must read
    // "1.000042" and not "1.42".
    std::snprintf(text, sizeof text, "%" PRId64 ".%06" PRId64, microseconds / 1000000, microseconds % 1000000);
    return text;
}

std::optional<int64_t> RecordApi::parseTime(const std::string& text) {
    const size_t point = text.find('.');
    const std::string_view whole = std::string_view(text).substr(0, point);
    const std::string_view fraction =
        point == std::string::npos ? std::string_view() : std::string_view(text).substr(point + 1);
    // Both parts need at least one digit, so ".5" and "12." are refused. Seven whole digits come
    // to less than 10^13 microseconds, well within 64 bits.
    if (!isDigits(whole, 7) || (point != std::string::npos && !isDigits(fraction, 12))) return std::nullopt;
    int64_t microseconds = std::stoll(std::string(whole)) * 1000000;
    int64_t scale = 100000;
    // The first decimal is worth 100000 microseconds, the sixth 1. "12.3456787" gives 12000000 +
    // 345678, and the seventh digit, 7, rounds it up to 12345679. Rounding may carry into the
    // seconds: "0.9999999" becomes 1000000.
    for (size_t i = 0; i < fraction.size() && i < 6; ++i, scale /= 10) microseconds += (fraction[i] - '0') * scale;
    if (fraction.size() > 6 && fraction[6] >= '5') ++microseconds;  // to the nearest microsecond
    return microseconds;
}

std::optional<ApiResponse> RecordApi::handle(const ApiRequest& request) {
    const std::string& path = request.path;
    // An empty return means the path isn't one of these. For a known path even a wrong method gets
    // an answer, the 405 below.
    if (path != "/record/get" && path != "/record/friends/get" && path != "/record/update" &&
        path != "/user/status/get") {
        return std::nullopt;
    }
    if (request.method != "POST") return error(405, "use POST with a form body");
    if (request.bodyTooLarge) return error(413, "the request is too large");
    std::string why;
    const auto form = Form::parse(request.body, &why);
    if (!form) return error(400, why);
    if (path == "/record/get") return getRecord(*form);
    if (path == "/user/status/get") return userStatus(*form);

    ApiResponse refusal;
    const auto caller = authenticate(*form, refusal);
    if (!caller) return refusal;
    if (path == "/record/friends/get") return friendRecords(*form, *caller);
    return updateRecord(*form, *caller);
}

std::optional<TokenOwner> RecordApi::validToken(const Form& form, const char* field, const std::string& service) {
    const std::string* token = form.find(field);
    if (!token || token->empty() || token->size() > kMaxTokenBytes) return std::nullopt;
    // Storage is asked by the token's SHA-256, not by the token itself. The service must match as
    // well, so a token sent in another service's field doesn't count. It still holds in the very
    // millisecond it expires.
    auto owner = _storage.findToken(sha256Hex(*token));
    if (!owner || owner->identity.service != service || owner->expiresAt < _now()) return std::nullopt;
    // A token stored with a secret hash is valid only together with its secret; one stored without
    // ignores the secret field. The comparison takes constant time, so its duration doesn't tell
    // how much of the hash matched.
    if (!owner->secretHash.empty()) {
        const std::string* secret = form.find("tw_token_secret");
        if (!secret || secret->size() > kMaxTokenBytes || !constantTimeEquals(sha256Hex(*secret), owner->secretHash)) {
            return std::nullopt;
        }
    }
    return owner;
}

std::optional<RecordApi::Caller> RecordApi::authenticate(const Form& form, ApiResponse& refusal) {
    // The limit counts what was sent, before any look-up: a client trying tokens is slowed down too.
    std::string sent;
    bool anyToken = false;
    for (const char* field : {"g_token", "fb_token", "tw_token"}) {
        const std::string* token = form.find(field);
        if (token) sent += *token;
        // Added for absent fields too, so the position of each token counts: "a" and "b" in the
        // first two fields give a different key than "ab" in the first. The Twitter secret is left
        // out, so requests that differ only in it share one bucket.
        sent += '\n';
        anyToken = anyToken || (token && !token->empty());
    }
    // Requests without any token skip the limiter, as they would all share a single bucket; they
    // end in the 401 below.
    if (anyToken && !_tokenLimiter.allow(sha256Hex(sent), _now())) {
        refusal = error(429, "too many requests for this sign-in; try again shortly");
        return std::nullopt;
    }
    std::optional<Caller> caller;
    const std::pair<const char*, const char*> slots[] = {
        {"g_token", "google"}, {"fb_token", "facebook"}, {"tw_token", "twitter"}};
    for (const auto& [field, service] : slots) {
        const auto owner = validToken(form, field, service);
        // An invalid or expired token is passed over, not refused: one valid token is enough, even
        // beside a stale one.
        if (!owner) continue;
        // Valid tokens of several services must agree on the player; otherwise it would be unclear
        // whose records to read or write.
        if (caller && caller->playerId != owner->playerId) {
            refusal = error(403, "the tokens belong to different players");
            return std::nullopt;
        }
        caller = Caller{owner->playerId};
    }
    if (!caller) refusal = error(401, "not signed in (no valid token)");
    return caller;
}

ApiResponse RecordApi::getRecord(const Form& form) {
    const std::string* id = form.find("record_id");
    if (!id) return error(400, "the field \"record_id\" is missing");
    // Checked before the look-up. The lambda takes unsigned char because isalnum is undefined for
    // negative values, which a plain char can hold.
    if (id->empty() || id->size() > 64 ||
        !std::all_of(id->begin(), id->end(), [](unsigned char c) { return std::isalnum(c); })) {
        return error(400, "the field \"record_id\" is not a record id");
    }
    const auto record = _storage.findRecord(*id);
    if (!record) return error(404, "no such record");
    JsonWriter json;
    json.beginObject()
        .member("record_id", record->id)
        .member("world", std::to_string(record->level.world))
        .member("stage", std::to_string(record->level.stage))
        .member("level", std::to_string(record->level.level))
        .member("level_time", formatTime(record->timeUs))
        .member("ghost", record->ghost)
        .endObject();
    return ApiResponse::json(200, json.text());
}

ApiResponse RecordApi::friendRecords(const Form& form, const Caller& caller) {
    ApiResponse refusal;
    const auto level = levelOf(form, _levels, refusal);
    if (!level) return refusal;
    JsonWriter json;
    json.beginArray();
    // Level numbers and own_record are written as strings, not as JSON numbers or a boolean, so a
    // change of type here would reach every client. With no rows the answer is an empty array.
    for (const FriendRecordRow& row : _storage.friendRecords(caller.playerId, *level, _settings.friendsListLimit)) {
        json.beginObject()
            .member("service", row.shownAs.service)
            .member("name", row.shownAs.name)
            .member("user_pic_url", pictureAddress(row.shownAs.pictureUrl, _baseUrl()))
            .key("record")
            .beginObject()
            .member("record_id", row.recordId)
            .member("world", std::to_string(row.level.world))
            .member("stage", std::to_string(row.level.stage))
            .member("level", std::to_string(row.level.level))
            .member("level_time", formatTime(row.timeUs))
            .member("own_record", row.own ? "true" : "false")
            .endObject()
            .endObject();
    }
    json.endArray();
    return ApiResponse::json(200, json.text());
}

ApiResponse RecordApi::updateRecord(const Form& form, const Caller& caller) {
    ApiResponse refusal;
    const auto level = levelOf(form, _levels, refusal);
    if (!level) return refusal;
    const std::string* timeText = form.find("level_time");
    const std::string* ghost = form.find("ghost");
    if (!timeText) return error(400, "the field \"level_time\" is missing");
    if (!ghost) return error(400, "the field \"ghost\" is missing");
    const auto timeUs = parseTime(*timeText);
    if (!timeUs) return error(400, "the field \"level_time\" is not a time in seconds");
    // Limits the ghost's size before checkRun and the digest have to go through it.
    if (ghost->size() > _settings.maxGhostBytes) return error(413, "the ghost is too large");
    const std::string* keyField = form.find("idempotency_key");
    const std::string key = keyField ? *keyField : std::string();
    // A key that is present but empty is refused, so an empty `key` passed to saveRun means that
    // none was sent.
    if (keyField && (key.empty() || key.size() > 64 || !std::all_of(key.begin(), key.end(), [](unsigned char c) {
                         return std::isalnum(c) || c == '-' || c == '_';
                     }))) {
        return error(400, "the field \"idempotency_key\" is not 1 to 64 letters, digits, - or _");
    }

    // Dereferenced without a test because levelOf() has already found this id in the same
    // catalogue.
    const CheckedLevel& checked = *_levels.find(*level);
    const RunVerdict verdict = checkRun(checked, _levels.limits(), static_cast<double>(*timeUs) / 1e6, *ghost);
    if (!verdict.plausible) {
        logInfo("refused a run of level %s by player %s: %s", checked.name.c_str(), playerTag(caller.playerId).c_str(),
                verdict.reason.c_str());
        return error(422, "implausible run: " + verdict.reason);
    }
    // Identifies the run, so that a retry under the same key can be told from a different run. It
    // uses the parsed time, so "12.5" and "12.500000" give the same digest. The ghost comes last:
    // the parts before it are plain numbers, so the slashes separate them without ambiguity.
    const std::string digest = sha256Hex(std::to_string(level->world) + "/" + std::to_string(level->stage) + "/" +
                                         std::to_string(level->level) + "/" + std::to_string(*timeUs) + "/" + *ghost);
    // The answer is built in a callback, from the outcome that saving produces. Its level_time is
    // the outcome's best time, which need not be the time just sent.
    const Storage::Save save = _storage.saveRun(caller.playerId, *level, *timeUs, *ghost, key, digest, _now(),
                                                [&](const SaveOutcome& outcome) {
                                                    JsonWriter json;
                                                    json.beginObject()
                                                        .key("stored")
                                                        .value(outcome.stored)
                                                        .member("record_id", outcome.recordId)
                                                        .member("world", std::to_string(level->world))
                                                        .member("stage", std::to_string(level->stage))
                                                        .member("level", std::to_string(level->level))
                                                        .member("level_time", formatTime(outcome.bestTimeUs))
                                                        .endObject();
                                                    return json.text();
                                                });
    // The same key with another run is a client error. The same key with the same run falls
    // through to a 200 with the saved answer, marked by the header below, and isn't logged again.
    if (save.repeated && !save.sameRun) return error(409, "the idempotency key was used for another run");
    if (!save.repeated) {
        logInfo("run of level %s by player %s: %s s, %s", checked.name.c_str(), playerTag(caller.playerId).c_str(),
                formatTime(*timeUs).c_str(), save.outcome.stored ? "stored as the best" : "slower than the best");
    }
    ApiResponse response = ApiResponse::json(200, save.answer);
    if (save.repeated) response.headers.emplace_back("Idempotency-Replayed", "true");
    return response;
}

ApiResponse RecordApi::userStatus(const Form& form) {
    JsonWriter json;
    json.beginObject();
    const std::pair<const char*, const char*> slots[] = {
        {"google", "g_token"}, {"facebook", "fb_token"}, {"twitter", "tw_token"}};
    // Each service is reported on its own, with no check that the tokens belong to one player. A
    // missing or expired token isn't an error here: its entry says not logged in, with empty name
    // and picture, and the status stays 200.
    for (const auto& [service, field] : slots) {
        const auto owner = validToken(form, field, service);
        json.key(service)
            .beginObject()
            .key("logged_in")
            .value(owner.has_value())
            .member("name", owner ? owner->identity.name : "")
            .member("user_pic_url", owner ? pictureAddress(owner->identity.pictureUrl, _baseUrl()) : "")
            .endObject();
    }
    json.endObject();
    return ApiResponse::json(200, json.text());
}

}  // namespace server
