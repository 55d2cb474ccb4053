/*
 * Turns a finished run into one flat JSON object and back. The writer quotes the members and
 * checks nothing; the reader does the checking, in an order that puts the size before the parse
 * and the ghost document last. The first check that fails ends the read with its reason, so a
 * caller gets a complete run or nothing, not a half-filled one.
 */
#include "online/PendingRun.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "ghost/GhostDocument.h"
#include "ghost/Record.h"
#include "online/JsonTree.h"

namespace {

// Exclusive bound: 99999.9 passes, 100000 does not.
constexpr double MAX_RUN_SECONDS = 100000.0;

// True for an empty text, so a caller that needs content has to test for it as well.
bool allOf(std::string_view text, bool (*accepted)(char)) { return std::all_of(text.begin(), text.end(), accepted); }
// Plain comparisons, not std::isdigit: the locale plays no part and a negative char is simply
// refused.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLowerHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }
bool isKeyChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

// The length is limited, not the value: "9999" and "0007" pass, "10000" does not.
bool isIndex(const std::string& text) { return !text.empty() && text.size() <= 4 && allOf(text, isDigit); }

// The first character must be a digit, so ".5" is refused while "5." passes.
bool isLevelTime(const std::string& text) {
    // Decimal text only ("12.500000"): no sign, exponent or white space, so it reads the same anywhere.
    if (text.empty() || text.size() > 20 || !isDigit(text.front())) return false;
    // Letters are out before the number is parsed, so "1e5", "inf" and "nan" stop here.
    if (!allOf(text, [](char c) { return isDigit(c) || c == '.'; })) return false;
    if (std::count(text.begin(), text.end(), '.') > 1) return false;
    const double seconds = parseLevelTime(text);
    // The form alone is not enough: "0.000000" and a row of twenty nines get this far and are
    // refused here.
    return std::isfinite(seconds) && seconds > 0.0 && seconds < MAX_RUN_SECONDS;
}

std::optional<PendingRun> refuse(std::string* why, const char* reason) {
    if (why) *why = reason;
    return std::nullopt;
}

}  // namespace

bool isIdempotencyKey(std::string_view key) {
    return !key.empty() && key.size() <= PendingRun::MAX_KEY_LENGTH && allOf(key, isKeyChar);
}

// The ghost document goes in as a quoted string, not as a nested object, so escaping can make the
// entry longer than the ghost itself. The order of the members is free, since the reader finds
// them by name.
std::string writePendingRun(const PendingRun& run) {
    return "{\"world\":" + jsonQuote(run.world) + ",\"stage\":" + jsonQuote(run.stage) +
           ",\"level\":" + jsonQuote(run.level) + ",\"level_time\":" + jsonQuote(run.levelTime) +
           ",\"service\":" + jsonQuote(run.service) + ",\"player\":" + jsonQuote(run.player) +
           ",\"key\":" + jsonQuote(run.key) + ",\"ghost\":" + jsonQuote(run.ghost) + "}";
}

std::optional<PendingRun> readPendingRun(std::string_view text, std::string* why) {
    if (text.size() > MAX_PENDING_RUN_BYTES) return refuse(why, "too long");
    const auto root = JsonValue::parse(text);
    if (!root || !root->isObject()) return refuse(why, "not a JSON object");
    PendingRun run;
    // Each name is paired with the address of its field, so the loop fills the local run directly;
    // a refusal halfway discards it.
    for (auto [name, field] :
         std::initializer_list<std::pair<const char*, std::string*>>{{"world", &run.world},
                                                                     {"stage", &run.stage},
                                                                     {"level", &run.level},
                                                                     {"level_time", &run.levelTime},
                                                                     {"ghost", &run.ghost},
                                                                     {"service", &run.service},
                                                                     {"player", &run.player},
                                                                     {"key", &run.key}}) {
        auto value = root->stringMember(name);
        if (!value) return refuse(why, "a member is missing or not a string");
        *field = std::move(*value);
    }
    if (!isIndex(run.world) || !isIndex(run.stage) || !isIndex(run.level)) return refuse(why, "a bad level index");
    if (!isLevelTime(run.levelTime)) return refuse(why, "a bad level time");
    if (run.service != "" && run.service != "google" && run.service != "facebook" && run.service != "twitter") {
        return refuse(why, "an unknown service");
    }
    if (!run.player.empty() && (run.player.size() != 32 || !allOf(run.player, isLowerHex))) {
        return refuse(why, "a bad player");
    }
    if (!isIdempotencyKey(run.key)) return refuse(why, "a bad key");
    // The size test stands first so that an oversized ghost is not parsed. The parsed document is
    // dropped; the run keeps the text.
    if (run.ghost.size() > PendingRun::MAX_GHOST_BYTES || !readGhostDocument(run.ghost)) {
        return refuse(why, "a bad ghost");
    }
    return run;
}
