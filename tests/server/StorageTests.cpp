// The storage on both databases: the same suite runs on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

#include "ServerTestSupport.h"
#include "server/Crypto.h"
#include "server/Database.h"
#include "server/Migrations.h"

using server::Identity;
using server::LevelId;
using server::Storage;
using namespace servertest;

namespace {

constexpr int64_t kNow = 1700000000000;
constexpr int64_t kLater = kNow + 365LL * 24 * 3600 * 1000;

class StorageTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        if (GetParam().name == "postgresql") SKIP_WITHOUT_POSTGRES();
        database = std::make_unique<TestDatabase>(GetParam().name, 16);
    }
    Storage& store() { return database->storage(); }

    // Signs a new identity in; returns its player.
    std::string signIn(const std::string& service, const std::string& subject, const std::string& linkTo = "",
                       std::optional<std::vector<std::string>> friends = std::nullopt) {
        const auto result = store().signIn(Identity{service, subject, subject + " name", "https://p/" + subject},
                                           linkTo, friends, server::randomAlphanumeric(32), "", kNow, kLater);
        EXPECT_EQ(result.result, Storage::SignInResult::SIGNED_IN);
        return result.playerId;
    }
    Storage::Save save(const std::string& player, const LevelId& level, int64_t timeUs, const std::string& key = "",
                       const std::string& digest = "d", int64_t at = kNow) {
        return store().saveRun(player, level, timeUs, "ghost of " + std::to_string(timeUs), key, digest, at,
                               [](const server::SaveOutcome& o) { return "answer " + std::to_string(o.bestTimeUs); });
    }

    std::unique_ptr<TestDatabase> database;
};

TEST_P(StorageTest, MigrationsApplyOnceAndANewerSchemaIsRefused) {
    EXPECT_EQ(store().migrate(), 0u) << "the suite's database was migrated already";
    auto newer = server::builtInMigrations();
    newer.push_back({newer.back().version + 1, "later", "CREATE TABLE later_table (x INTEGER)"});
    EXPECT_EQ(server::applyMigrations(store().database(), newer), std::vector<int>{newer.back().version});
    EXPECT_NO_THROW(store().database().query("SELECT x FROM later_table"));
    // The server of today on tomorrow's schema stops rather than guessing.
    EXPECT_THROW(store().migrate(), server::StorageError);
}

TEST_P(StorageTest, ParametersNeverBecomeStatementText) {
    const std::string hostile = "x'); DROP TABLE records; --";
    const std::string player = signIn("google", hostile);
    const auto token = store().findToken(server::sha256Hex("none"));
    EXPECT_FALSE(token.has_value());
    EXPECT_TRUE(save(player, {0, 0, 0}, 5000000).outcome.stored);
    EXPECT_EQ(store().database().query("SELECT subject FROM identities").at(0).text(0), hostile);
}

TEST_P(StorageTest, SignInFindsCreatesAndLinksPlayers) {
    const std::string alice = signIn("google", "g-alice");
    EXPECT_EQ(alice.size(), 24u);
    EXPECT_EQ(signIn("google", "g-alice"), alice) << "the same identity is the same player";
    EXPECT_EQ(signIn("facebook", "f-alice", alice), alice) << "a new identity with a user id links to that player";
    EXPECT_NE(signIn("twitter", "t-alice", "no-such-player"), alice) << "an unknown user id makes a new player";
    const std::string bob = signIn("google", "g-bob");
    // Bob's Google account cannot be taken over by naming Alice in the state.
    const auto refused =
        store().signIn(Identity{"google", "g-bob", "x", ""}, alice, std::nullopt, "h1", "", kNow, kLater);
    EXPECT_EQ(refused.result, Storage::SignInResult::OTHER_PLAYER);
    EXPECT_FALSE(store().findToken("h1").has_value()) << "a refused sign-in stores no token";
    EXPECT_NE(bob, alice);
}

TEST_P(StorageTest, TokensAreFoundByHashWithTheirIdentity) {
    const auto result = store().signIn(Identity{"twitter", "t1", "Tess", "https://pic"}, "", std::nullopt, "token-hash",
                                       "secret-hash", kNow, kLater);
    const auto owner = store().findToken("token-hash");
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->playerId, result.playerId);
    EXPECT_EQ(owner->identity.service, "twitter");
    EXPECT_EQ(owner->identity.name, "Tess");
    EXPECT_EQ(owner->secretHash, "secret-hash");
    EXPECT_EQ(owner->expiresAt, kLater);
    store().prune(kLater + 1, 1000, 1000);
    EXPECT_FALSE(store().findToken("token-hash").has_value()) << "expired tokens are pruned";
}

TEST_P(StorageTest, FasterRunsReplaceSlowerOnesAreKeptOut) {
    const std::string player = signIn("google", "runner");
    const LevelId level{0, 1, 2};
    const auto first = save(player, level, 9000000);
    EXPECT_TRUE(first.outcome.stored);
    const auto slower = save(player, level, 9500000);
    EXPECT_FALSE(slower.outcome.stored);
    EXPECT_EQ(slower.outcome.bestTimeUs, 9000000);
    EXPECT_EQ(slower.outcome.recordId, first.outcome.recordId);
    EXPECT_FALSE(save(player, level, 9000000).outcome.stored) << "an equal time is no improvement";
    const auto faster = save(player, level, 8000000);
    EXPECT_TRUE(faster.outcome.stored);
    EXPECT_EQ(faster.outcome.recordId, first.outcome.recordId) << "one record per player and level, same id";
    const auto record = store().findRecord(first.outcome.recordId);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->timeUs, 8000000);
    EXPECT_EQ(record->ghost, "ghost of 8000000");
    EXPECT_EQ(record->level, level);
    EXPECT_TRUE(save(player, {0, 1, 3}, 9500000).outcome.stored) << "another level is another record";
}

TEST_P(StorageTest, AnIdempotencyKeyGivesTheFirstAnswerAgain) {
    const std::string player = signIn("google", "retrier");
    const LevelId level{0, 0, 0};
    const auto first = save(player, level, 7000000, "key-1", "run-a");
    EXPECT_FALSE(first.repeated);
    EXPECT_EQ(first.answer, "answer 7000000");
    save(player, level, 6000000);  // a faster run meanwhile
    const auto again = save(player, level, 7000000, "key-1", "run-a");
    EXPECT_TRUE(again.repeated);
    EXPECT_TRUE(again.sameRun);
    EXPECT_EQ(again.answer, "answer 7000000") << "the first answer, not one made now";
    EXPECT_FALSE(save(player, level, 5000000, "key-1", "run-b").sameRun);
    EXPECT_EQ(store().findRecord(first.outcome.recordId)->timeUs, 6000000) << "a reused key saves nothing";
}

TEST_P(StorageTest, ConcurrentUploadsOfOnePlayerKeepTheBestOnce) {
    const std::string player = signIn("google", "busy");
    const LevelId level{0, 2, 1};
    std::vector<int64_t> times;
    for (int i = 0; i < 64; ++i) times.push_back(10000000 + ((i * 7919) % 64) * 1000);
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (size_t i = next++; i < times.size(); i = next++) {
                try {
                    save(player, level, times[i]);
                } catch (const server::StorageError&) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    const auto rows = store().database().query(
        "SELECT level_time_us, ghost FROM records WHERE player_id = $1 AND world = 0 AND stage = 2 AND level = 1",
        {player});
    ASSERT_EQ(rows.size(), 1u) << "no duplicate rows";
    EXPECT_EQ(rows[0].integer(0), *std::min_element(times.begin(), times.end())) << "no lost update";
    EXPECT_EQ(rows[0].text(1), "ghost of " + std::to_string(rows[0].integer(0))) << "the ghost of that time";
}

TEST_P(StorageTest, FriendsListHoldsFriendsAndTheOwnRecordFastestFirst) {
    const std::string me = signIn("facebook", "f-me", "", std::vector<std::string>{"f-ann", "f-later"});
    const std::string ann = signIn("facebook", "f-ann");
    const std::string stranger = signIn("facebook", "f-stranger");
    const std::string localMe = signIn("google", "local:me", me);
    ASSERT_EQ(localMe, me);
    const std::string lou = signIn("twitter", "local:lou");
    store().addLocalFriends("me", "lou");
    const LevelId level{0, 0, 1};
    save(me, level, 12000000);
    save(ann, level, 11000000, "", "d", kNow + 5);
    save(stranger, level, 5000000);
    save(lou, level, 11000000, "", "d", kNow + 1);  // the same time as Ann's, earlier
    save(ann, {0, 0, 2}, 1000000);                  // another level
    const auto rows = store().friendRecords(me, level, 100);
    ASSERT_EQ(rows.size(), 3u) << "no stranger, no other level";
    EXPECT_EQ(rows[0].shownAs.subject, "local:lou") << "of equal times the earlier first";
    EXPECT_EQ(rows[1].shownAs.subject, "f-ann");
    EXPECT_EQ(rows[2].shownAs.subject, "local:me") << "shown as the identity last signed in with";
    EXPECT_TRUE(rows[2].own);
    EXPECT_FALSE(rows[0].own || rows[1].own);
    EXPECT_EQ(rows[1].timeUs, 11000000);
    EXPECT_EQ(rows[1].shownAs.name, "f-ann name");

    // A friend who signs up after the provider named them is found too.
    const std::string later = signIn("facebook", "f-later");
    save(later, level, 1000000);
    EXPECT_EQ(store().friendRecords(me, level, 100).front().shownAs.subject, "f-later");
    // The own record stays in a cut list.
    const auto cut = store().friendRecords(me, level, 2);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_TRUE(cut.back().own);
    // Friendship from the provider is the signed-in player's list, not the other way round.
    EXPECT_EQ(store().friendRecords(ann, level, 100).size(), 1u);
}

TEST_P(StorageTest, AStateIsAcceptedOnceAndOnlyWithinItsWindow) {
    store().noteState("seen", kNow);
    EXPECT_EQ(store().useState("seen", kNow + 1000, 60000), Storage::StateUse::ACCEPTED);
    EXPECT_EQ(store().useState("seen", kNow + 2000, 60000), Storage::StateUse::REPLAYED);
    store().noteState("old", kNow);
    EXPECT_EQ(store().useState("old", kNow + 60001, 60000), Storage::StateUse::EXPIRED);
    EXPECT_EQ(store().useState("old", kNow + 60002, 60000), Storage::StateUse::REPLAYED);
    EXPECT_EQ(store().useState("first-seen-at-the-end", kNow, 60000), Storage::StateUse::ACCEPTED);
    EXPECT_EQ(store().useState("first-seen-at-the-end", kNow, 60000), Storage::StateUse::REPLAYED);

    // Two requests with one state at once: one wins.
    for (int round = 0; round < 5; ++round) {
        const std::string digest = "race-" + std::to_string(round);
        if (round % 2) store().noteState(digest, kNow);
        std::atomic<int> accepted{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&] {
                if (store().useState(digest, kNow + 1, 60000) == Storage::StateUse::ACCEPTED) ++accepted;
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(accepted, 1) << digest;
    }
}

TEST_P(StorageTest, PendingStepsAreTakenOnceAndExpire) {
    store().putPending("k", "twitter_request", {"twitter", "digest", "user", ""}, kNow + 100);
    EXPECT_TRUE(store().updatePending("k", "twitter_request", "name\nhash", kNow));
    EXPECT_FALSE(store().updatePending("k", "local_code", "x", kNow)) << "the kind must match";
    EXPECT_FALSE(store().takePending("k", "local_code", kNow).has_value());
    const auto taken = store().takePending("k", "twitter_request", kNow);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->data, "name\nhash");
    EXPECT_EQ(taken->stateDigest, "digest");
    EXPECT_EQ(taken->userId, "user");
    EXPECT_FALSE(store().takePending("k", "twitter_request", kNow).has_value()) << "once";
    store().putPending("late", "local_code", {"google", "", "", "ann"}, kNow + 100);
    EXPECT_FALSE(store().updatePending("late", "local_code", "x", kNow + 101));
    EXPECT_FALSE(store().takePending("late", "local_code", kNow + 101).has_value()) << "expired";
}

TEST_P(StorageTest, LocalFriendsAreAddedBothWaysAndRemoved) {
    store().addLocalFriends("ann", "bob");
    store().addLocalFriends("bob", "ann");  // again, the other way: nothing new
    store().addLocalFriends("ann", "cid");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(store().localFriends(), (Pairs{{"ann", "bob"}, {"ann", "cid"}}));
    EXPECT_EQ(store().localFriends("bob"), (Pairs{{"bob", "ann"}}));
    EXPECT_TRUE(store().removeLocalFriends("bob", "ann"));
    EXPECT_FALSE(store().removeLocalFriends("bob", "ann"));
    EXPECT_EQ(store().localFriends(), (Pairs{{"ann", "cid"}}));
    signIn("google", "local:dee");
    EXPECT_EQ(store().localNames(10), (std::vector<std::string>{"ann", "cid", "dee"}));
}

TEST_P(StorageTest, TwoStoresOnOneDatabaseSeeEachOther) {
    auto second = database->openAgain();
    const std::string player = signIn("google", "shared");
    const auto saved = save(player, {0, 0, 0}, 4000000);
    const auto seen = second->findRecord(saved.outcome.recordId);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->timeUs, 4000000);
    EXPECT_TRUE(
        second->saveRun(player, {0, 0, 0}, 3000000, "g", "", "d", kNow, [](auto&) { return ""; }).outcome.stored);
    EXPECT_EQ(store().findRecord(saved.outcome.recordId)->timeUs, 3000000);
}

INSTANTIATE_TEST_SUITE_P(SQLite, StorageTest, ::testing::Values(StoreKind{"sqlite"}), storeName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, StorageTest, ::testing::Values(StoreKind{"postgresql"}), storeName);

TEST(SqliteStore, TheFileIsPrivateToItsOwner) {
    const std::string file = tempDir("private") + "/records.sqlite";
    server::DatabaseOptions options;
    options.address = file;
    server::Storage storage(server::openDatabase(options));
    storage.migrate();
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(storage.database().query("PRAGMA journal_mode").at(0).text(0), "wal");
    EXPECT_EQ(storage.database().query("PRAGMA foreign_keys").at(0).text(0), "1");
}

TEST(SqliteStore, ListQueriesGoToTheReadReplica) {
    const std::string dir = tempDir("replica");
    auto open = [&](const std::string& name) {
        server::DatabaseOptions options;
        options.address = dir + "/" + name;
        auto storage = std::make_unique<server::Storage>(server::openDatabase(options));
        storage->migrate();
        return storage;
    };
    auto replica = open("replica.sqlite");
    const auto player = replica->signIn(Identity{"google", "g", "G", ""}, "", std::nullopt, "t", "", kNow, kLater);
    const auto saved = replica->saveRun(player.playerId, {0, 0, 0}, 1000000, "ghost", "", "d", kNow,
                                        [](const server::SaveOutcome&) { return std::string(); });
    open("primary.sqlite");
    server::DatabaseOptions primaryOptions, replicaOptions;
    primaryOptions.address = dir + "/primary.sqlite";
    replicaOptions.address = dir + "/replica.sqlite";
    server::Storage both(server::openDatabase(primaryOptions), server::openDatabase(replicaOptions));
    EXPECT_TRUE(both.findRecord(saved.outcome.recordId).has_value()) << "read from the replica";
    EXPECT_EQ(both.friendRecords(player.playerId, {0, 0, 0}, 10).size(), 1u);
    EXPECT_FALSE(both.findToken("t").has_value()) << "tokens are read from the primary";
    EXPECT_TRUE(both.isHealthy());
}

TEST(DatabaseAddress, PasswordsStayOutOfDescriptions) {
    EXPECT_EQ(server::describeDatabaseAddress("postgresql://user:secret@db.example:5432/records?sslmode=require"),
              "PostgreSQL at postgresql://db.example:5432/records");
    EXPECT_EQ(server::describeDatabaseAddress("postgres:///records"), "PostgreSQL at postgresql:///records");
    EXPECT_EQ(server::describeDatabaseAddress("/var/lib/records.sqlite"), "SQLite file /var/lib/records.sqlite");
}

}  // namespace
