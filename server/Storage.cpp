/*
 * Turns the server's operations on players, identities, tokens, records and friendships into SQL.
 * Steps that must agree with each other run in one transaction, while races on a single row are
 * settled by one conditional statement whose RETURNING rows tell who won. A sign-in writes the
 * identity, its token and its friend links, which the token lookup and the friends' record list
 * later join. Lookups of a record and of friends' records go to the replica when there is one;
 * everything else uses the main database, so it sees the latest writes. Times are passed in by the
 * caller, so one call works with one value of now.
 */
#include "Storage.h"

#include "Crypto.h"
#include "Database.h"
#include "Migrations.h"

namespace server {

namespace {

constexpr size_t kMaxFriendsKept = 5000;  // per identity; more than any provider hands out at once
constexpr size_t kIdLength = 24;          // user ids and record ids: 24 of 62 characters, ~143 bits
// The SQL below depends on this prefix and its length of six: substr(subject, 7) turns
// "local:anna" into "anna", and localNames() matches 'local:%'. They must change together.
const std::string kLocal = "local:";      // subjects of the local provider's identities

// Reads four neighbouring columns, starting at `first`, that a SELECT must list as service,
// subject, name, picture_url.
Identity identityOf(const SqlRow& row, size_t first) {
    return Identity{row.text(first), row.text(first + 1), row.text(first + 2), row.text(first + 3)};
}

}  // namespace

Storage::Storage(std::unique_ptr<Database> database, std::unique_ptr<Database> readReplica)
    : _database(std::move(database)), _replica(std::move(readReplica)) {}
Storage::~Storage() = default;

// Only the main database is migrated; a replica receives its schema through replication.
size_t Storage::migrate() { return applyMigrations(*_database, builtInMigrations()).size(); }

// With a replica, both must answer, since reader() does not fall back to the main database when
// the replica fails.
bool Storage::isHealthy() {
    try {
        return _database->query("SELECT 1").size() == 1 && (!_replica || _replica->query("SELECT 1").size() == 1);
    } catch (const StorageError&) {
        return false;
    }
}

// Finds or creates the player first, then stores the token and friends under that player id, all
// in one transaction, so a token is not kept without its identity. A `linkTo` naming no existing
// player is treated as if it were empty.
Storage::SignIn Storage::signIn(const Identity& identity, const std::string& linkTo,
                                const std::optional<std::vector<std::string>>& friends, const std::string& tokenHash,
                                const std::string& secretHash, int64_t now, int64_t expiresAt) {
    SignIn outcome;
    _database->transaction([&](SqlConnection& db) {
        // Starts afresh should the work be run again, so that newPlayer or a player id from an
        // abandoned run does not remain.
        outcome = SignIn();
        const SqlRows owner = db.query("SELECT player_id FROM identities WHERE service = $1 AND subject = $2",
                                       {identity.service, identity.subject});
        const bool linkable = !linkTo.empty() && !db.query("SELECT id FROM players WHERE id = $1", {linkTo}).empty();
        if (!owner.empty()) {
            outcome.playerId = owner[0].text(0);
            // Nothing has been written yet, so this return leaves the data as it was and stores no
            // token. The outcome carries the id of the player who owns the identity.
            if (linkable && linkTo != outcome.playerId) {
                outcome.result = SignInResult::OTHER_PLAYER;
                return;
            }
            // The service may report a new name or picture at each sign-in, and friends' lists
            // show what is stored here.
            db.query(
                "UPDATE identities SET name = $3, picture_url = $4, updated_at = $5 WHERE service = $1 AND "
                "subject = $2",
                {identity.service, identity.subject, identity.name, identity.pictureUrl, now});
        } else {
            if (linkable) {
                outcome.playerId = linkTo;
            } else {
                outcome.playerId = randomAlphanumeric(kIdLength);
                outcome.newPlayer = true;
                db.query(
                    "INSERT INTO players (id, created_at, display_service, display_subject) VALUES ($1, $2, "
                    "$3, $4)",
                    {outcome.playerId, now, identity.service, identity.subject});
            }
            db.query(
                "INSERT INTO identities (service, subject, player_id, name, picture_url, updated_at) VALUES "
                "($1, $2, $3, $4, $5, $6)",
                {identity.service, identity.subject, outcome.playerId, identity.name, identity.pictureUrl, now});
        }
        // Runs for known and linked identities too, so friendRecords() shows the player under the
        // identity used last.
        db.query("UPDATE players SET display_service = $2, display_subject = $3 WHERE id = $1",
                 {outcome.playerId, identity.service, identity.subject});
        db.query(
            "INSERT INTO access_tokens (token_hash, secret_hash, service, subject, player_id, created_at, "
            "expires_at) VALUES ($1, $2, $3, $4, $5, $6, $7)",
            {tokenHash, secretHash, identity.service, identity.subject, outcome.playerId, now, expiresAt});
        // No list and an empty list differ: without a list the stored links stay, while an empty
        // list removes them all for this service.
        if (friends) {
            db.query("DELETE FROM friend_links WHERE player_id = $1 AND service = $2",
                     {outcome.playerId, identity.service});
            size_t kept = 0;
            for (const std::string& subject : *friends) {
                // Empty subjects are skipped before the count goes up, so they use no place.
                // Duplicates do use one, though their insert does nothing. From the 5001st counted
                // subject on, the rest are dropped.
                if (subject.empty() || ++kept > kMaxFriendsKept) continue;
                db.query(
                    "INSERT INTO friend_links (player_id, service, subject) VALUES ($1, $2, $3) ON CONFLICT "
                    "DO NOTHING",
                    {outcome.playerId, identity.service, subject});
            }
        }
    });
    return outcome;
}

// Does not check the expiry: an expired token is returned until prune() deletes it, and the caller
// must compare expiresAt. It reads the main database, because a token stored a moment ago may not
// have reached a lagging replica.
std::optional<TokenOwner> Storage::findToken(const std::string& tokenHash) {
    const SqlRows rows = _database->query(
        "SELECT t.player_id, t.service, t.subject, i.name, i.picture_url, t.secret_hash, t.expires_at FROM "
        "access_tokens t JOIN identities i ON i.service = t.service AND i.subject = t.subject WHERE t.token_hash = $1",
        {tokenHash});
    if (rows.empty()) return std::nullopt;
    const SqlRow& row = rows[0];
    // Column 0 is the player, 1 to 4 the identity, 5 the secret's hash and 6 the expiry.
    return TokenOwner{row.text(0), identityOf(row, 1), row.text(5), row.integer(6)};
}

void Storage::noteState(const std::string& stateDigest, int64_t now) {
    // On a repeat, the conflict clause keeps the first row, so noting a state again neither
    // extends its window nor makes a used state fresh.
    _database->query("INSERT INTO sign_in_states (state_digest, first_seen) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                     {stateDigest, now});
}

Storage::StateUse Storage::useState(const std::string& stateDigest, int64_t now, int64_t windowMs) {
    // The conditional update decides between two requests bringing the same state at once.
    const SqlRows marked = _database->query(
        "UPDATE sign_in_states SET used_at = $2 WHERE state_digest = $1 AND used_at IS NULL RETURNING first_seen",
        {stateDigest, now});
    // With first_seen 1000 and a window of 600, a use at 1600 is accepted and one at 1601 is
    // expired. The row is marked used in both cases, so another try with an expired state is
    // REPLAYED.
    if (!marked.empty()) return now - marked[0].integer(0) > windowMs ? StateUse::EXPIRED : StateUse::ACCEPTED;
    // No unused row matched, so the state is either unknown or already used. An unknown one is
    // inserted as used and accepted; a used one conflicts, returns no row and counts as replayed.
    // Of two requests bringing the same unknown state, only one insert succeeds.
    const SqlRows inserted = _database->query(
        "INSERT INTO sign_in_states (state_digest, first_seen, used_at) VALUES ($1, $2, $2) ON CONFLICT DO NOTHING "
        "RETURNING first_seen",
        {stateDigest, now});
    return inserted.empty() ? StateUse::REPLAYED : StateUse::ACCEPTED;
}

void Storage::putPending(const std::string& keyHash, const std::string& kind, const PendingSignIn& pending,
                         int64_t expiresAt) {
    _database->query(
        "INSERT INTO pending_sign_ins (key_hash, kind, service, state_digest, user_id, data, expires_at) VALUES ($1, "
        "$2, $3, $4, $5, $6, $7)",
        {keyHash, kind, pending.service, pending.stateDigest, pending.userId, pending.data, expiresAt});
}

// RETURNING is there only to tell whether a row matched. The expiry is left as it was, so updating
// a step does not prolong it.
bool Storage::updatePending(const std::string& keyHash, const std::string& kind, const std::string& data, int64_t now) {
    return !_database
                ->query(
                    "UPDATE pending_sign_ins SET data = $3 WHERE key_hash = $1 AND kind = $2 AND expires_at >= $4 "
                    "RETURNING key_hash",
                    {keyHash, kind, data, now})
                .empty();
}

std::optional<PendingSignIn> Storage::takePending(const std::string& keyHash, const std::string& kind, int64_t now) {
    // Deleting and reading in one statement lets only one of two simultaneous requests get the
    // row. A wrong kind matches nothing and leaves the step in place.
    const SqlRows rows = _database->query(
        "DELETE FROM pending_sign_ins WHERE key_hash = $1 AND kind = $2 RETURNING service, "
        "state_digest, user_id, data, expires_at",
        {keyHash, kind});
    // An expired step has been deleted by now but is not handed out. With expires_at 500, a call
    // at 500 still gets it and one at 501 does not, the same limit as in updatePending().
    if (rows.empty() || rows[0].integer(4) < now) return std::nullopt;
    return PendingSignIn{rows[0].text(0), rows[0].text(1), rows[0].text(2), rows[0].text(3)};
}

// Looks up the idempotency key, saves the run if it is the best, then stores the answer under the
// key. One transaction covers all three, so a stored key always goes with a decided run.
Storage::Save Storage::saveRun(const std::string& playerId, const LevelId& level, int64_t timeUs,
                               const std::string& ghost, const std::string& idempotencyKey,
                               const std::string& runDigest, int64_t now,
                               const std::function<std::string(const SaveOutcome&)>& answerFor) {
    Save save;
    _database->transaction([&](SqlConnection& db) {
        save = Save();
        // An empty key means the caller wants no protection against repeats; nothing is looked up
        // or stored for it.
        if (!idempotencyKey.empty()) {
            const SqlRows earlier =
                db.query("SELECT run_digest, answer FROM upload_keys WHERE player_id = $1 AND idempotency_key = $2",
                         {playerId, idempotencyKey});
            if (!earlier.empty()) {
                save.repeated = true;
                // False when the key was reused for a different run. That run is not saved either,
                // and `outcome` keeps its defaults, so callers should look at `repeated` first.
                save.sameRun = earlier[0].text(0) == runDigest;
                save.answer = earlier[0].text(1);
                return;
            }
        }
        // One statement decides: a first run is inserted, a faster one replaces the row, a slower one
        // changes nothing (no row comes back).
        const SqlRows kept = db.query(
            "INSERT INTO records (id, player_id, world, stage, level, level_time_us, ghost, updated_at) VALUES ($1, "
            "$2, $3, $4, $5, $6, $7, $8) ON CONFLICT (player_id, world, stage, level) DO UPDATE SET level_time_us = "
            "excluded.level_time_us, ghost = excluded.ghost, updated_at = excluded.updated_at WHERE "
            "excluded.level_time_us < records.level_time_us RETURNING id, level_time_us",
            {randomAlphanumeric(kIdLength), playerId, int64_t{level.world}, int64_t{level.stage}, int64_t{level.level},
             timeUs, ghost, now});
        // A row means a first or a faster run. With 61000000 stored, 60000000 replaces it, while
        // an equal 61000000 does not and the earlier run stands. A replaced record keeps its old
        // id, because the update does not set id; the random one is used only for a first run.
        if (!kept.empty()) {
            save.outcome = SaveOutcome{true, kept[0].text(0), kept[0].integer(1)};
        } else {
            // The run was not faster, so the standing record is read to report its id and time.
            const SqlRows best = db.query(
                "SELECT id, level_time_us FROM records WHERE player_id = $1 AND world = $2 AND stage = $3 AND level "
                "= $4",
                {playerId, int64_t{level.world}, int64_t{level.stage}, int64_t{level.level}});
            // Guards the access to best[0] below, in case the row that blocked the insert can't be
            // found.
            if (best.empty()) throw StorageError(StorageError::Kind::CONFLICT, "record vanished");
            save.outcome = SaveOutcome{false, best[0].text(0), best[0].integer(1)};
        }
        // Called inside the open transaction and before the key is stored, so the caller and later
        // repeats get the same text. It should only build the answer: writing to this database
        // from it could wait for a turn this transaction holds.
        save.answer = answerFor(save.outcome);
        if (!idempotencyKey.empty()) {
            db.query(
                "INSERT INTO upload_keys (player_id, idempotency_key, run_digest, answer, created_at) VALUES ($1, "
                "$2, $3, $4, $5)",
                {playerId, idempotencyKey, runDigest, save.answer, now});
        }
    });
    return save;
}

// May ask the replica, so a record saved a moment ago can briefly be missing.
std::optional<RecordRow> Storage::findRecord(const std::string& recordId) {
    const SqlRows rows = reader().query(
        "SELECT id, player_id, world, stage, level, level_time_us, ghost FROM records WHERE id = $1", {recordId});
    if (rows.empty()) return std::nullopt;
    const SqlRow& row = rows[0];
    return RecordRow{
        row.text(0),
        row.text(1),
        {static_cast<int>(row.integer(2)), static_cast<int>(row.integer(3)), static_cast<int>(row.integer(4))},
        row.integer(5),
        row.text(6)};
}

// Collects friend player ids in a subquery and joins their records of this level. UNION removes
// duplicates, so a friend known through two services appears once. Friend links point one way,
// from this player to the accounts named in them.
std::vector<FriendRecordRow> Storage::friendRecords(const std::string& playerId, const LevelId& level, int limit) {
    // Friends: the accounts the player's identities are friends with or follow (by the services' ids),
    // and for local identities the local friends table; the player itself is in the list too.
    static const std::string kFriends =
        " FROM (SELECT i.player_id AS id FROM friend_links f"
        " JOIN identities i ON i.service = f.service AND i.subject = f.subject WHERE f.player_id = $1"
        " UNION SELECT i2.player_id FROM identities i1"
        " JOIN local_friends lf ON lf.subject = i1.subject"
        " JOIN identities i2 ON i2.subject = lf.friend_subject"
        " WHERE i1.player_id = $1"
        " UNION SELECT CAST($1 AS TEXT)) AS friends"
        " JOIN records r ON r.player_id = friends.id AND r.world = $2 AND r.stage = $3 AND r.level = $4";
    // The row indexes used below depend on this order: 0 record id, 1 time, 2 player, 3 to 6 the
    // identity for identityOf().
    static const std::string kColumns =
        "SELECT r.id, r.level_time_us, r.player_id, i.service, i.subject, i.name, i.picture_url";
    // The LEFT JOIN keeps a record in the list even when its owner's display identity has no row.
    static const std::string kShownAs =
        " JOIN players p ON p.id = r.player_id"
        " LEFT JOIN identities i ON i.service = p.display_service AND i.subject = p.display_subject";
    const std::vector<SqlValue> parameters = {playerId, int64_t{level.world}, int64_t{level.stage},
                                              int64_t{level.level}, int64_t{limit}};
    // The limit is passed as $5 rather than written into the text, so the SQL stays the same from
    // call to call and a cached prepared statement can be reused.
    SqlRows rows = reader().query(
        kColumns + kFriends + kShownAs + " ORDER BY r.level_time_us, r.updated_at, r.id LIMIT $5", parameters);
    bool ownListed = false;
    for (const SqlRow& row : rows) ownListed = ownListed || row.text(2) == playerId;
    // The player is in the friends subquery, so an own record missing here was normally cut off by
    // the limit. It then sorts after all listed ones, and appending it keeps the order.
    if (!ownListed) {
        SqlRows own = reader().query(kColumns + " FROM records r" + kShownAs +
                                         " WHERE r.player_id = $1 AND r.world = $2 AND r.stage = $3 AND r.level = $4",
                                     {playerId, int64_t{level.world}, int64_t{level.stage}, int64_t{level.level}});
        for (SqlRow& row : own) rows.push_back(std::move(row));
    }
    std::vector<FriendRecordRow> result;
    result.reserve(rows.size());
    for (const SqlRow& row : rows) {
        result.push_back(
            FriendRecordRow{row.text(0), level, row.integer(1), row.text(2) == playerId, identityOf(row, 3)});
    }
    return result;
}

void Storage::addLocalFriends(const std::string& name, const std::string& friendName) {
    _database->transaction([&](SqlConnection& db) {
        // Each friendship is two rows, one per direction, so that queries can start from either
        // name. The transaction keeps them together, and adding an existing friendship changes
        // nothing.
        for (const auto& [a, b] : {std::pair(name, friendName), std::pair(friendName, name)}) {
            db.query("INSERT INTO local_friends (subject, friend_subject) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                     {kLocal + a, kLocal + b});
        }
    });
}

// One statement removes both directions, whichever way round the names are given.
bool Storage::removeLocalFriends(const std::string& name, const std::string& friendName) {
    return !_database
                ->query(
                    "DELETE FROM local_friends WHERE (subject = $1 AND friend_subject = $2) OR (subject = $2 AND "
                    "friend_subject = $1) RETURNING subject",
                    {kLocal + name, kLocal + friendName})
                .empty();
}

std::vector<std::pair<std::string, std::string>> Storage::localFriends(const std::string& name) {
    // Without a name, both rows of a friendship would match, so the comparison keeps one: of
    // (anna, bob) and (bob, anna), only the first. With a name, only the row that starts from it
    // matches.
    const SqlRows rows = name.empty()
                             ? _database->query(
                                   "SELECT substr(subject, 7), substr(friend_subject, 7) FROM local_friends WHERE "
                                   "subject < friend_subject ORDER BY subject, friend_subject")
                             : _database->query(
                                   "SELECT substr(subject, 7), substr(friend_subject, 7) FROM local_friends WHERE "
                                   "subject = $1 ORDER BY friend_subject",
                                   {kLocal + name});
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const SqlRow& row : rows) pairs.emplace_back(row.text(0), row.text(1));
    return pairs;
}

std::vector<std::string> Storage::localNames(int limit) {
    // UNION lists a name once even if it is in both tables. Reading only the subject column of
    // local_friends is enough, because each friend is also stored as a subject. Sorting by the
    // full subject sorts by name, as the prefix is the same for all.
    const SqlRows rows = _database->query(
        "SELECT substr(s, 7) FROM (SELECT subject AS s FROM identities WHERE subject LIKE 'local:%' UNION SELECT "
        "subject FROM local_friends) AS names ORDER BY s LIMIT $1",
        {int64_t{limit}});
    std::vector<std::string> names;
    for (const SqlRow& row : rows) names.push_back(row.text(0));
    return names;
}

// Four separate statements without a transaction, so a failure in one leaves the earlier deletions
// done, and the next run can continue.
void Storage::prune(int64_t now, int64_t stateRetentionMs, int64_t uploadKeyRetentionMs) {
    _database->query("DELETE FROM access_tokens WHERE expires_at < $1", {now});
    _database->query("DELETE FROM pending_sign_ins WHERE expires_at < $1", {now});
    // useState() takes a deleted state for one never seen, so stateRetentionMs sets how long a
    // replay is recognised.
    _database->query("DELETE FROM sign_in_states WHERE first_seen < $1", {now - stateRetentionMs});
    // Once its key is gone, a repeated upload is handled as a new one; the same run is then not
    // faster than the stored record and leaves it unchanged.
    _database->query("DELETE FROM upload_keys WHERE created_at < $1", {now - uploadKeyRetentionMs});
}

}  // namespace server
