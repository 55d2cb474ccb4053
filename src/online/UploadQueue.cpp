/*
 * Keeps finished runs in the key-value store and uploads them one at a time. A new run is checked,
 * written together with the level index, flushed and handed to sendNow, which clears the back-off
 * and lets trySend pick the first run in index order that belongs to the signed-in account. The
 * answer comes back through onAnswer, which either removes the run and sends the next, or sets a
 * delay that update watches frame by frame. The store carries the runs across restarts, while the
 * in-flight key, the failure count and the next attempt time live only in memory.
 */
#include "online/UploadQueue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Digest.h"
#include "app/GameConfiguration.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/network/HttpClient.h"
#include "engine/system/UserDefault.h"
#include "ghost/Record.h"
#include "online/Communication.h"
#include "online/JsonTree.h"
#include "online/RecordAnswers.h"

namespace {

std::string entryKey(const std::string& levelKey) { return std::string(UploadQueue::INDEX_KEY) + "_" + levelKey; }

// "digits_digits_digits", each part 1 to 4 digits.
bool isLevelKey(const std::string& text) {
    // Starts at one because underscores are counted, not parts. "0_12_3" ends with three parts and
    // a length of 1 and passes; "0__3" fails at its second underscore, "0_1_" at the final length
    // check, and a fifth digit in a part falls through to the refusal.
    int parts = 1;
    size_t length = 0;
    for (char c : text) {
        if (c == '_') {
            if (length == 0) return false;
            ++parts;
            length = 0;
        } else if (c >= '0' && c <= '9' && length < 4) {
            ++length;
        } else {
            return false;
        }
    }
    return parts == 3 && length > 0;
}

// A refusal that sending the same run again cannot change.
bool isFinalRefusal(long status) {
    return status == 400 || status == 403 || status == 404 || status == 409 || status == 413 || status == 422;
}

// The acknowledgement of "/record/update": an object with "stored" as true or false.
bool isAcknowledgement(const std::string& body) {
    // Checked before parsing, so an oversized body is never parsed; it counts as no
    // acknowledgement and the run is tried again.
    if (body.size() > MAX_ANSWER_BYTES) return false;
    const auto root = JsonValue::parse(body);
    const JsonValue* stored = root ? root->member("stored") : nullptr;
    return stored && (stored->isTrue() || stored->isFalse());
}

}  // namespace

UploadQueue* UploadQueue::getInstance() {
    // Created once and never deleted, so the raw pointer held by the success listener stays valid
    // for the life of the process.
    static UploadQueue* instance = [] {
        auto* queue = new UploadQueue(Communication::getInstance());
        queue->seed(engine::saltedSeed(0x75706c64));
        Communication::getInstance()->setSuccessListener([queue] { queue->sendNow(); });
        return queue;
    }();
    return instance;
}

UploadQueue::UploadQueue(Communication* client, engine::UserDefault* store) : _client(client), _store(store) {}

engine::UserDefault* UploadQueue::store() const { return _store ? _store : engine::UserDefault::getInstance(); }

std::vector<std::string> UploadQueue::levelKeys() const {
    std::vector<std::string> keys;
    const std::string index = store()->getStringForKey(INDEX_KEY);
    size_t start = 0;
    // For "0_1_2,0_0_3" the first pass cuts at 5 and the second runs to the end at 11, which
    // leaves start at 12 and ends the loop. Malformed and repeated keys are skipped here but stay
    // in the stored index until it is next written.
    while (start < index.size() && keys.size() < MAX_LEVELS) {
        size_t end = index.find(',', start);
        if (end == std::string::npos) end = index.size();
        std::string key = index.substr(start, end - start);
        if (isLevelKey(key) && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
        start = end + 1;
    }
    return keys;
}

void UploadQueue::writeLevelKeys(const std::vector<std::string>& keys) {
    std::string index;
    for (const std::string& key : keys) index += (index.empty() ? "" : ",") + key;
    if (index.empty()) {
        store()->deleteValueForKey(INDEX_KEY);
    } else {
        store()->setStringForKey(INDEX_KEY, index);
    }
}

// Reading can change the store: an entry that fails to parse, or that names another level than the
// one it is filed under, is removed at once. A list of level keys taken before the call may
// therefore be out of date after it.
std::optional<PendingRun> UploadQueue::read(const std::string& levelKey) {
    std::string why;
    auto run = readPendingRun(store()->getStringForKey(entryKey(levelKey)), &why);
    if (run && run->levelKey() != levelKey) {
        run.reset();
        why = "another level's run";
    }
    if (!run) {
        engine::log("The queued upload of level %s cannot be read (%s): dropped", levelKey.c_str(), why.c_str());
        remove(levelKey);
    }
    return run;
}

void UploadQueue::remove(const std::string& levelKey) {
    std::vector<std::string> keys = levelKeys();
    keys.erase(std::remove(keys.begin(), keys.end(), levelKey), keys.end());
    writeLevelKeys(keys);
    store()->deleteValueForKey(entryKey(levelKey));
    store()->flush();
}

std::vector<PendingRun> UploadQueue::pending() {
    std::vector<PendingRun> runs;
    // The loop runs over a copy of the index, so read may remove entries on the way without
    // disturbing it.
    for (const std::string& key : levelKeys()) {
        if (auto run = read(key)) runs.push_back(std::move(*run));
    }
    return runs;
}

// Looks only at the index, so it can be true for an entry that pending would drop as unreadable.
bool UploadQueue::hasPending() const { return !levelKeys().empty(); }

bool UploadQueue::add(const std::string& world, const std::string& stage, const std::string& level, float levelTime,
                      const std::string& ghost) {
    GameConfiguration* configuration = GameConfiguration::get();
    PendingRun run;
    run.world = world;
    run.stage = stage;
    run.level = level;
    char time[64];
    std::snprintf(time, sizeof time, "%.6f", static_cast<double>(levelTime));
    run.levelTime = time;
    run.ghost = ghost;
    run.service = configuration->getService();
    const std::string userId = configuration->getUserId();
    if (!userId.empty()) run.player = md5Hex(userId);
    run.key = systemRandomString(32);
    std::string why;
    // Writes the run and reads it back before touching the store, because a run that fails this
    // check would be dropped by read later.
    if (!readPendingRun(writePendingRun(run), &why)) {
        engine::log("A finished run cannot be queued for upload (%s)", why.c_str());
        return false;
    }

    std::vector<std::string> keys = levelKeys();
    const std::string levelKey = run.levelKey();
    const bool known = std::find(keys.begin(), keys.end(), levelKey) != keys.end();
    if (known) {
        const auto waiting = read(levelKey);
        // On a tie the waiting run stays. Both times are parsed from stored text, so they are
        // compared after the same rounding to six decimals.
        if (waiting && parseLevelTime(waiting->levelTime) <= parseLevelTime(run.levelTime)) {
            engine::log("A faster run of level %s waits for upload already", levelKey.c_str());
            sendNow();
            return true;
        }
        keys = levelKeys();  // reading may have dropped an unreadable entry
    } else if (keys.size() >= MAX_LEVELS) {
        engine::log("The upload queue is full: the run of level %s is not queued", levelKey.c_str());
        return false;
    }
    // A replaced run keeps its level's place in the order, while a new level goes to the end.
    if (std::find(keys.begin(), keys.end(), levelKey) == keys.end()) keys.push_back(levelKey);
    store()->setStringForKey(entryKey(levelKey), writePendingRun(run));
    writeLevelKeys(keys);
    // On disk before anything is sent: a run queued is a run kept, whatever happens to the process.
    store()->flush();
    engine::log("The run of level %s is queued for upload", levelKey.c_str());
    sendNow();
    return true;
}

void UploadQueue::sendNow() {
    // Cleared first, since trySend returns at once while an attempt time lies in the future.
    _nextAttempt = 0.0;
    _failures = 0;
    trySend();
}

void UploadQueue::update() {
    if (_nextAttempt > 0.0 && engine::Clock::nowSeconds() >= _nextAttempt) trySend();
}

bool UploadQueue::isSignedInFor(const PendingRun& run) {
    GameConfiguration* configuration = GameConfiguration::get();
    const std::string userId = configuration->getUserId();
    // Uses the same rule as add: no user id gives an empty player, so a run finished without one
    // matches only while there is still none.
    if (run.player != (userId.empty() ? std::string() : md5Hex(userId))) return false;
    if (run.service == "google") return !configuration->getGoogleToken().empty();
    if (run.service == "facebook") return !configuration->getFacebookToken().empty();
    if (run.service == "twitter") return !configuration->getTwitterToken().empty();
    return configuration->isTokenAvailable();
}

void UploadQueue::trySend() {
    if (_inFlight || (_nextAttempt > 0.0 && engine::Clock::nowSeconds() < _nextAttempt)) return;
    for (const PendingRun& run : pending()) {
        // A run of another account is passed over, not removed, so it does not hold up those
        // behind it.
        if (!isSignedInFor(run)) continue;
        const std::string levelKey = run.levelKey();
        const std::string key = run.key;
        // Set before the call, so that an answer delivered during the call would already match in
        // onAnswer.
        _inFlight = key;
        const bool sent = _client->uploadPendingRun(
            run, [this, levelKey, key](const engine::HttpResponse& response) { onAnswer(levelKey, key, response); });
        if (!sent) {
            _inFlight.reset();
            backOff();
        }
        return;
    }
}

void UploadQueue::backOff() {
    ++_failures;
    // The first failure gives 2 s, the second 4 s, the ninth 512 s; the tenth would give 1024 s
    // and is cut to 600 s. The limit on the exponent keeps the power small however long the
    // failures go on.
    const double delay = std::min(MAX_DELAY, FIRST_DELAY * std::pow(2.0, std::min(_failures - 1, 20)));
    const double jitter = 0.5 + 0.5 * std::generate_canonical<double, 32>(_random);
    _nextAttempt = engine::Clock::nowSeconds() + delay * jitter;
    engine::log("Upload not acknowledged (%d in a row): next try in %.1f s", _failures, delay * jitter);
}

void UploadQueue::onAnswer(const std::string& levelKey, const std::string& key, const engine::HttpResponse& response) {
    // An empty optional is unequal to every key, so this also covers the case that nothing is in
    // flight.
    if (_inFlight != key) return;  // no upload of this run waits: a repeated or stray answer
    // Released before anything else, because trySend refuses to send while a key is held here.
    _inFlight.reset();
    const bool acknowledged = response.succeeded && isAcknowledgement(response.body);
    const bool refused = !response.succeeded && isFinalRefusal(response.responseCode);
    if (!acknowledged && !refused) {
        backOff();
        return;
    }
    if (refused) engine::log("The record server refused the queued run of level %s: dropped", levelKey.c_str());
    // Only the run that was sent leaves: a faster one queued while it was in flight stays.
    const auto stored = readPendingRun(store()->getStringForKey(entryKey(levelKey)));
    // With runs A sent and B stored meanwhile for the same level, the keys differ, B stays, and
    // sendNow below can send it next.
    if (stored && stored->key == key) remove(levelKey);
    sendNow();
}
