#pragma once
// Finished runs that beat the player's best, kept in the key-value store until the record server
// acknowledges them, so that a run finished offline or just before the game quits still arrives.
//
// Store layout: "upload_queue" lists the level keys with a waiting run ("0_1_2,0_0_3", oldest first);
// "upload_queue_<level key>" holds that level's run (PendingRun.h). Only the fastest waiting run of a
// level is kept. The store is written to disk as soon as a run is queued. An entry that cannot be read
// is logged by its level and dropped; the others stay.
//
// One upload is in flight at a time. The queue sends when it is asked to (start-up, a sign-in, a new
// run, any successful answer of the record server) and, after a failure, again when its back-off has
// passed: FIRST_DELAY doubled with every further failure up to MAX_DELAY, each wait scaled by a random
// factor in [0.5, 1) from a generator seeded from the run's seed. Times are the engine clock's, so a
// run with a fixed frame time repeats. Every run carries its own idempotency key, so an upload that is
// sent again after its answer was lost is counted once.
//
// Answers: an acknowledgement removes the run only while the stored run of its level still carries
// the same key (a faster run queued since stays); an answer that comes for no upload in flight is
// ignored. A refusal that no retry can change (400, 403, 404, 409, 413, 422) drops the run with a log
// line; anything else (no connection, 401, 429, 5xx, an answer that cannot be read) waits and retries.
// A run is sent only while the account that finished it is signed in (its service has a token, its
// player is the stored user id).

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "online/PendingRun.h"

class Communication;

namespace engine {
class UserDefault;
struct HttpResponse;
}  // namespace engine

class UploadQueue {
public:
    static constexpr const char* INDEX_KEY = "upload_queue";
    static constexpr size_t MAX_LEVELS = 512;
    static constexpr double FIRST_DELAY = 2.0;  // seconds
    static constexpr double MAX_DELAY = 600.0;  // seconds

    // The process-wide queue over the shared client and store; it asks to send after every successful
    // answer of the client.
    static UploadQueue* getInstance();

    // `client` is not owned; `store` null: the engine's shared store (looked up at each use).
    explicit UploadQueue(Communication* client, engine::UserDefault* store = nullptr);

    // Seeds the back-off's jitter.
    void seed(uint32_t seed) { _random.seed(seed); }

    // A finished run of the signed-in player that beat the stored best: queued (unless a faster run of
    // the level waits already), written to disk, then sent when nothing else is in flight. False when it
    // cannot be queued (no random source for its key, a run the queue could not read back, a full
    // queue): the caller then sends it once as it is.
    bool add(const std::string& world, const std::string& stage, const std::string& level, float levelTime,
             const std::string& ghost);
    // Forgets the back-off and sends the next run if none is in flight.
    void sendNow();
    // Once per frame: sends when the back-off has passed.
    void update();

    // The waiting runs, oldest first (unreadable entries are dropped on the way).
    std::vector<PendingRun> pending();
    bool hasPending() const;
    bool isSending() const { return _inFlight.has_value(); }
    // The engine clock's time of the next attempt after a failure; 0 when none waits.
    double nextAttemptAt() const { return _nextAttempt; }
    int failures() const { return _failures; }

    // The answer to the upload of the run with `key` (public for tests).
    void onAnswer(const std::string& levelKey, const std::string& key, const engine::HttpResponse& response);

private:
    engine::UserDefault* store() const;
    std::vector<std::string> levelKeys() const;
    void writeLevelKeys(const std::vector<std::string>& keys);
    std::optional<PendingRun> read(const std::string& levelKey);
    void remove(const std::string& levelKey);
    // Whether the stored account is the one that finished `run`.
    static bool isSignedInFor(const PendingRun& run);
    void trySend();
    void backOff();

    Communication* _client;                // not owned
    engine::UserDefault* _store;           // not owned; null: the shared store
    std::optional<std::string> _inFlight;  // the key of the upload waiting for its answer
    double _nextAttempt = 0.0;
    int _failures = 0;
    std::mt19937 _random{1};
};
