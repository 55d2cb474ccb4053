#pragma once
// What the server keeps, as operations of its own (players, identities, tokens, records, friends,
// sign-ins in progress), on either database. Every operation is one statement or one transaction, so
// concurrent requests, and several server instances on one PostgreSQL, never lose an update.
//
// Thread safety: shared by all request threads (see Database).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server {

class Database;

struct LevelId {
    int world = 0;
    int stage = 0;
    int level = 0;
    bool operator==(const LevelId&) const = default;
};

// An account at a sign-in service.
struct Identity {
    std::string service;  // "google", "facebook", "twitter"
    std::string subject;  // the service's id of the account
    std::string name;
    std::string pictureUrl;
};

struct TokenOwner {
    std::string playerId;
    Identity identity;
    std::string secretHash;  // "" unless the token has a secret (Twitter)
    int64_t expiresAt = 0;
};

struct RecordRow {
    std::string id;
    std::string playerId;
    LevelId level;
    int64_t timeUs = 0;  // microseconds
    std::string ghost;
};

struct FriendRecordRow {
    std::string recordId;
    LevelId level;
    int64_t timeUs = 0;
    bool own = false;
    Identity shownAs;  // the identity the owner last signed in with
};

struct SaveOutcome {
    bool stored = false;  // the run is now the player's best of the level
    std::string recordId;
    int64_t bestTimeUs = 0;
};

struct PendingSignIn {
    std::string service;
    std::string stateDigest;
    std::string userId;
    std::string data;
};

class Storage {
public:
    // `readReplica`, when given, answers the list queries (friends' records, a record by id): a
    // PostgreSQL replica of `database`, which may lag behind it a little.
    explicit Storage(std::unique_ptr<Database> database, std::unique_ptr<Database> readReplica = nullptr);
    ~Storage();
    Database& database() { return *_database; }

    // Applies the migrations the database lacks; returns how many.
    size_t migrate();
    // One cheap statement; false when the database does not answer.
    bool isHealthy();

    // --- sign-in -------------------------------------------------------------------------------
    enum class SignInResult {
        SIGNED_IN,
        OTHER_PLAYER,  // the identity belongs to another player than the one asked to link it to
    };
    struct SignIn {
        SignInResult result = SignInResult::SIGNED_IN;
        std::string playerId;
        bool newPlayer = false;
    };
    // Signs `identity` in: the player it belongs to; or, for a new identity, `linkTo` when that player
    // exists, else a new player. Stores the token (by its hash and its secret's hash) and, when
    // `friends` is given, replaces the identity's friends of that service by them (the service's ids).
    SignIn signIn(const Identity& identity, const std::string& linkTo,
                  const std::optional<std::vector<std::string>>& friends, const std::string& tokenHash,
                  const std::string& secretHash, int64_t now, int64_t expiresAt);
    std::optional<TokenOwner> findToken(const std::string& tokenHash);

    enum class StateUse { ACCEPTED, REPLAYED, EXPIRED };
    // Notes when a state was first seen (the start of a sign-in the server takes part in).
    void noteState(const std::string& stateDigest, int64_t now);
    // Marks the state used, once: replayed when it was used before, expired when first seen more than
    // `windowMs` ago. A state never seen before is first seen now.
    StateUse useState(const std::string& stateDigest, int64_t now, int64_t windowMs);

    void putPending(const std::string& keyHash, const std::string& kind, const PendingSignIn& pending,
                    int64_t expiresAt);
    // Replaces the data of a pending step that has not expired; false when there is none.
    bool updatePending(const std::string& keyHash, const std::string& kind, const std::string& data, int64_t now);
    // Removes and returns a pending step (each is used once); none when missing or expired.
    std::optional<PendingSignIn> takePending(const std::string& keyHash, const std::string& kind, int64_t now);

    // --- records -------------------------------------------------------------------------------
    // Keeps the run when it is faster than the player's stored one (or the first). With an
    // idempotency key, a run saved before under the same key is not saved again: `answer` is then
    // set to the answer given the first time (`answerFor` makes it from the outcome and is stored
    // with the key), and `sameRun` tells whether the run digests match.
    struct Save {
        SaveOutcome outcome;
        bool repeated = false;
        bool sameRun = true;
        std::string answer;
    };
    Save saveRun(const std::string& playerId, const LevelId& level, int64_t timeUs, const std::string& ghost,
                 const std::string& idempotencyKey, const std::string& runDigest, int64_t now,
                 const std::function<std::string(const SaveOutcome&)>& answerFor);
    std::optional<RecordRow> findRecord(const std::string& recordId);
    // The best records of the level of the player and of every friend, fastest first (ties: the
    // earlier one), at most `limit` of them; the player's own is always among them when it exists.
    std::vector<FriendRecordRow> friendRecords(const std::string& playerId, const LevelId& level, int limit);

    // --- friends of local identities (by name) -------------------------------------------------
    void addLocalFriends(const std::string& name, const std::string& friendName);
    // False when they were no friends.
    bool removeLocalFriends(const std::string& name, const std::string& friendName);
    // Pairs (name, friend), each friendship once; of `name` only when given.
    std::vector<std::pair<std::string, std::string>> localFriends(const std::string& name = "");
    // Names of local identities known (signed in, or in the friends table), sorted, at most `limit`.
    std::vector<std::string> localNames(int limit);

    // Drops expired tokens, pending steps and idempotency keys, and states older than `stateRetentionMs`.
    void prune(int64_t now, int64_t stateRetentionMs, int64_t uploadKeyRetentionMs);

private:
    Database& reader() { return _replica ? *_replica : *_database; }

    std::unique_ptr<Database> _database;
    std::unique_ptr<Database> _replica;
};

}  // namespace server
