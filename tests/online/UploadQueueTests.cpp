// The upload queue: a run that beat the best is on disk before it is sent, waits through failures with
// a growing, jittered back-off, leaves only on its own acknowledgement, keeps the fastest run of each
// level, waits for the account that finished it, and survives damaged entries in the store.

#include "online/UploadQueue.h"

#include <gtest/gtest.h>

#include <cmath>

#include "OnlineFixture.h"
#include "app/Digest.h"
#include "app/Utilities.h"
#include "engine/base/Clock.h"
#include "online/WebAddress.h"
#include "support/LogCapture.h"

using onlinetest::kGhost;
using onlinetest::OnlineTest;

namespace {

// Plays the server to an UploadQueue: runs are added, the requests pile up in sent, field picks a
// value out of the posted form, and answerUpload gives the newest request its answer. Entries are
// also written and read back on their own, without a queue. The tests share the account, the clock
// and the store with the queue. In the store an index lists level keys such as 0_1_2, and each
// waiting run has an entry named after its level. Clock time is virtual and moved by hand, so a
// back-off has to be stepped over before update sends again, while sendNow goes ahead at once.
std::string field(const std::string& body, const std::string& name) {
    for (const auto& [key, value] : splitQuery(body)) {
        if (key == name) return value;
    }
    return "<missing>";
}

// Names the level of validRun. The time in it is not held against the run that was sent: the same
// text later clears a run of 11 seconds.
const std::string kAck = R"({"stored":true,"record_id":"r1","world":"0","stage":"1","level":"2","level_time":"12.5"})";

// Acceptable to readPendingRun in each member, so a test that spoils one of them knows what the
// refusal is about. The player is the digest of U1, the user id that SetUp signs in, and the time
// has the six decimals that add writes for 12.5f.
PendingRun validRun() {
    PendingRun run;
    run.world = "0";
    run.stage = "1";
    run.level = "2";
    run.levelTime = "12.500000";
    run.ghost = kGhost;
    run.service = "google";
    run.player = md5Hex("U1");
    run.key = "Key_1-a";
    return run;
}

class UploadQueueTest : public OnlineTest {
protected:
    // The queue member is built before this runs, so it has to look up the account and the clock
    // when it sends, not when it is constructed.
    void SetUp() override {
        OnlineTest::SetUp();
        engine::Clock::useVirtualClock(true);
        account()->setService("google");
        account()->setUserId("U1");
        account()->setGoogleToken("GTOKEN");
    }
    // The clock switch is static and would otherwise stay virtual for tests that run later in the
    // same program.
    void TearDown() override {
        engine::Clock::useVirtualClock(false);
        OnlineTest::TearDown();
    }
    engine::UserDefault* store() { return engine::UserDefault::getInstance(); }
    // The answer to the upload sent last, given as the HTTP client would.
    void answerUpload(long status, const std::string& body = kAck) { answerLast(body, status); }

    UploadQueue queue{&client};
};

// --- the stored entry ------------------------------------------------------------------------------

TEST(PendingRunTest, AnEntryReadsBackAsItWasWritten) {
    PendingRun run = validRun();
    // A ghost is itself JSON held as a string inside the entry, so its quotes must survive being
    // escaped and read back.
    run.ghost = R"({"ghost":[{"t":0,"x":1,"y":2,"r":0,"b":true}]})";
    EXPECT_EQ(readPendingRun(writePendingRun(run)), run);
    // Service and player may both be empty, whereas an unknown service or a malformed player is
    // refused.
    run.service = "";
    run.player = "";
    EXPECT_EQ(readPendingRun(writePendingRun(run)), run);
}

// writePendingRun writes bad members as they are, which lets the spoiled run reach the reader. The
// reader must then refuse it and also say why.
TEST(PendingRunTest, EveryWrongMemberIsRefused) {
    const struct Case {
        const char* what;
        void (*change)(PendingRun&);
    } cases[] = {
        {"world not a number", [](PendingRun& r) { r.world = "x"; }},
        {"stage empty", [](PendingRun& r) { r.stage = ""; }},
        {"level too long", [](PendingRun& r) { r.level = "12345"; }},
        {"negative time", [](PendingRun& r) { r.levelTime = "-1.0"; }},
        {"zero time", [](PendingRun& r) { r.levelTime = "0.000000"; }},
        {"time with an exponent", [](PendingRun& r) { r.levelTime = "1e3"; }},
        {"time of two points", [](PendingRun& r) { r.levelTime = "1.2.3"; }},
        {"time too long ago", [](PendingRun& r) { r.levelTime = "100000.5"; }},
        {"unknown service", [](PendingRun& r) { r.service = "myspace"; }},
        {"player short", [](PendingRun& r) { r.player = "abc"; }},
        {"player upper case", [](PendingRun& r) { r.player = std::string(32, 'A'); }},
        {"key empty", [](PendingRun& r) { r.key = ""; }},
        {"key with a space", [](PendingRun& r) { r.key = "a b"; }},
        {"key too long", [](PendingRun& r) { r.key = std::string(65, 'k'); }},
        {"ghost not a document", [](PendingRun& r) { r.ghost = "{}"; }},
        {"ghost over its cap",
         [](PendingRun& r) {
             // The document itself is readable and trailing spaces are legal JSON, so the size
             // alone is wrong: the padding already fills the cap and the document comes on top.
             r.ghost =
                 R"({"ghost":[{"t":0,"x":0,"y":0,"r":0,"b":false}]})" + std::string(PendingRun::MAX_GHOST_BYTES, ' ');
         }},
    };
    for (const Case& c : cases) {
        PendingRun run = validRun();
        c.change(run);
        std::string why;
        EXPECT_FALSE(readPendingRun(writePendingRun(run), &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // Cutting the last character takes away the closing brace, as a write that stopped early
    // would.
    const std::string whole = writePendingRun(validRun());
    for (const std::string& text :
         {std::string(), std::string("[]"), std::string("not json"), whole.substr(0, whole.size() - 1),
          std::string(
              R"({"world":0,"stage":"1","level":"2","level_time":"1","ghost":"","service":"","player":"","key":"k"})"),
          std::string(MAX_PENDING_RUN_BYTES + 1, ' ')}) {
        // Shortened because the last text is more than MAX_PENDING_RUN_BYTES of spaces, which
        // would flood a failure message.
        EXPECT_FALSE(readPendingRun(text)) << text.substr(0, 80);
    }
    // The counterpart to the refusals: the uncut text does read.
    EXPECT_TRUE(readPendingRun(whole));
}

// --- sending and answers ---------------------------------------------------------------------------

TEST_F(UploadQueueTest, ARunIsOnDiskBeforeItIsSentWithItsKeyAndTheTokensOfNow) {
    // add sends by itself when nothing holds the run back; no update call is needed for the
    // request to appear in sent.
    ASSERT_TRUE(queue.add("0", "1", "2", 12.5f, kGhost));
    // The file holds it already: a store read from disk (as after a crash) has the run.
    engine::UserDefault onDisk(store()->getFilePath());
    EXPECT_EQ(onDisk.getStringForKey(UploadQueue::INDEX_KEY), "0_1_2");
    const auto stored = readPendingRun(onDisk.getStringForKey("upload_queue_0_1_2"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->levelTime, "12.500000");
    EXPECT_EQ(stored->service, "google");
    EXPECT_EQ(stored->player, md5Hex("U1"));
    EXPECT_EQ(stored->key.size(), 32u);
    EXPECT_EQ(onDisk.getStringForKey("upload_queue_0_1_2").find("GTOKEN"), std::string::npos) << "no token queued";

    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url, onlinetest::kBase + "/record/update");
    // The key is made once, when the run is added, and stored with it. A later attempt, even after
    // a restart, can so be recognised as the same upload.
    EXPECT_EQ(field(sent[0].body, "idempotency_key"), stored->key);
    EXPECT_EQ(field(sent[0].body, "g_token"), "GTOKEN");
    EXPECT_EQ(field(sent[0].body, "level_time"), "12.500000");
    EXPECT_EQ(field(sent[0].body, "ghost"), kGhost);
    EXPECT_TRUE(queue.hasPending());
    answerUpload(200);
    EXPECT_FALSE(queue.hasPending());
    EXPECT_FALSE(store()->hasKey("upload_queue_0_1_2"));
    // With the last run gone the index key is removed too, not left behind as an empty list.
    EXPECT_FALSE(store()->hasKey(UploadQueue::INDEX_KEY));
}

TEST_F(UploadQueueTest, FailuresWaitLongerEachTimeWithJitterThenTheSameRunGoesAgain) {
    // Fixes the jitter, so a failing wait can be reproduced.
    queue.seed(7);
    queue.add("0", "1", "2", 12.5f, kGhost);
    const std::string key = field(sent.at(0).body, "idempotency_key");
    double previousBase = 0.0;
    for (int failure = 1; failure <= 12; ++failure) {
        answerUpload(0, "");  // no connection
        EXPECT_TRUE(queue.hasPending());
        EXPECT_EQ(queue.failures(), failure);
        // The delay doubles with each failure in a row until it meets the cap: the first failure
        // gives FIRST_DELAY, the third four times that, the fourth eight times.
        const double base = std::min(UploadQueue::MAX_DELAY, UploadQueue::FIRST_DELAY * std::pow(2.0, failure - 1));
        const double wait = queue.nextAttemptAt() - engine::Clock::nowSeconds();
        // Jitter picks a wait from half the base up to, but not including, the base. A base of 8
        // seconds would give 4 to just under 8. The small tolerance covers rounding when the clock
        // is subtracted.
        EXPECT_GE(wait, 0.5 * base - 1e-6) << failure;
        EXPECT_LT(wait, base) << failure;
        EXPECT_GE(base, previousBase);
        previousBase = base;
        // Nothing before its time, the same run (same key) at it.
        const size_t before = sent.size();
        // The two steps land 0.05 seconds before and 0.05 seconds after the due time, so an
        // attempt that comes too early or too late is caught.
        engine::Clock::advance(wait - 0.05);
        queue.update();
        EXPECT_EQ(sent.size(), before) << failure;
        engine::Clock::advance(0.1);
        queue.update();
        ASSERT_EQ(sent.size(), before + 1) << failure;
        EXPECT_EQ(field(sent.back().body, "idempotency_key"), key);
    }
    // By the twelfth failure the doubling stands at 2048 times FIRST_DELAY, which must have
    // reached the cap.
    EXPECT_EQ(previousBase, UploadQueue::MAX_DELAY);
    answerUpload(200);
    EXPECT_FALSE(queue.hasPending());
    EXPECT_EQ(queue.failures(), 0);
}

TEST_F(UploadQueueTest, TheSameSeedWaitsTheSameAndAnotherSeedOtherwise) {
    // Each call uses a queue of its own, so the failure count and the random sequence start
    // afresh, but the store and the client are the shared ones. The index is deleted first so that
    // no earlier run is listed.
    auto waits = [this](uint32_t seed) {
        UploadQueue own(&client);
        own.seed(seed);
        store()->deleteValueForKey(UploadQueue::INDEX_KEY);
        own.add("0", "1", "2", 12.5f, kGhost);
        std::vector<double> result;
        for (int i = 0; i < 4; ++i) {
            answerUpload(503, R"({"error":"down"})");
            result.push_back(own.nextAttemptAt() - engine::Clock::nowSeconds());
            engine::Clock::advance(result.back() + 0.01);
            own.update();
        }
        // Acknowledging the fifth attempt takes the run out of the store for the next call and
        // leaves no upload open when the local queue is destroyed.
        answerUpload(200);
        return result;
    };
    // The clock moves on between the runs, so the waits compare to a microsecond.
    const auto first = waits(3);
    const auto again = waits(3);
    const auto other = waits(4);
    ASSERT_EQ(again.size(), first.size());
    ASSERT_EQ(other.size(), first.size());
    double largestDifference = 0.0;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_NEAR(again[i], first[i], 1e-6) << i;
        // Two seeds may come close on a single wait by chance, so only the largest of the four
        // differences has to be clear.
        largestDifference = std::max(largestDifference, std::abs(other[i] - first[i]));
    }
    EXPECT_GT(largestDifference, 0.01);
}

// A run is kept when a later try could succeed: no connection, a stale token, a busy or broken
// server, or a 200 whose body is no proper answer. It is dropped when the server has judged the
// run itself, including a well-formed 200 with stored false, here because 9.0 seconds is already
// on record against 12.5.
TEST_F(UploadQueueTest, ARefusalNoRetryCanChangeDropsTheRunAnythingElseWaits) {
    const struct Case {
        long status;
        std::string body;
        bool kept;
    } cases[] = {
        {0, "", true},
        {401, R"({"error":"no valid token"})", true},
        {429, R"({"error":"slow down"})", true},
        {500, "", true},
        {503, R"({"error":"database"})", true},
        {200, "<html>a portal page</html>", true},
        {200, R"({"stored":"yes"})", true},
        {400, R"({"error":"bad"})", false},
        {403, R"({"error":"two players"})", false},
        {404, R"({"error":"no level"})", false},
        {409, R"({"error":"key used"})", false},
        {413, R"({"error":"too big"})", false},
        {422, R"({"error":"implausible"})", false},
        {200, R"({"stored":false,"record_id":"r0","world":"0","stage":"1","level":"2","level_time":"9.0"})", false},
    };
    for (const Case& c : cases) {
        store()->deleteValueForKey(UploadQueue::INDEX_KEY);
        // A kept case leaves a back-off behind. Asking for a send on the emptied queue gets past
        // it, so the add below goes out at once.
        queue.sendNow();
        queue.add("0", "1", "2", 12.5f, kGhost);
        ASSERT_TRUE(queue.isSending());
        answerUpload(c.status, c.body);
        EXPECT_EQ(queue.hasPending(), c.kept) << c.status << " " << c.body;
        EXPECT_FALSE(queue.isSending());
        // A dropped run must not leave a wait behind either: the next attempt time goes back to
        // zero.
        EXPECT_EQ(queue.nextAttemptAt() > 0.0, c.kept) << c.status;
    }
}

TEST_F(UploadQueueTest, OnlyTheFastestWaitingRunOfALevelIsKept) {
    client.removeMenuInstance();
    BuildSettings::overrideServerUrl("http://192.0.2.1");  // refused: nothing goes out, everything waits
    ASSERT_TRUE(queue.add("0", "1", "2", 12.5f, kGhost));
    // True although nothing is replaced: the result does not tell whether this run became the
    // stored one.
    ASSERT_TRUE(queue.add("0", "1", "2", 13.f, kGhost));  // slower: the faster one stays
    ASSERT_TRUE(queue.add("0", "0", "4", 20.f, kGhost));
    auto runs = queue.pending();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].levelTime, "12.500000");
    EXPECT_EQ(runs[1].levelKey(), "0_0_4");
    const std::string oldKey = runs[0].key;
    ASSERT_TRUE(queue.add("0", "1", "2", 11.f, kGhost));  // faster: replaces it, with a key of its own
    runs = queue.pending();
    ASSERT_EQ(runs.size(), 2u);
    // The replacement takes the place of the old run in the order, ahead of level 0_0_4 which was
    // added before it.
    EXPECT_EQ(runs[0].levelTime, "11.000000");
    EXPECT_NE(runs[0].key, oldKey);
    EXPECT_TRUE(sent.empty());
}

TEST_F(UploadQueueTest, AnAcknowledgementOfAReplacedRunOrAGivenTwiceChangesNothing) {
    queue.add("0", "1", "2", 12.5f, kGhost);
    ASSERT_EQ(sent.size(), 1u);
    // A copy, because sent grows while this callback runs and the same request is answered again
    // further down.
    const engine::HttpRequest first = sent[0];
    // A faster run while the first is in flight: it waits its turn.
    queue.add("0", "1", "2", 11.f, kGhost);
    // One upload is open at a time, so the faster run is stored but not yet sent.
    ASSERT_EQ(sent.size(), 1u);
    const std::string newKey = queue.pending().at(0).key;

    engine::HttpResponse ack;
    ack.responseCode = 200;
    ack.succeeded = true;
    ack.body = kAck;
    first.callback(ack);
    // The faster run stays and goes next.
    ASSERT_EQ(queue.pending().size(), 1u);
    // Removal goes by key, not by level: the answer belongs to the old key, and the entry of that
    // level now holds another.
    EXPECT_EQ(queue.pending()[0].key, newKey);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(field(sent[1].body, "idempotency_key"), newKey);
    // The first answer once more (a repeated delivery): nothing moves, the second upload still waits.
    first.callback(ack);
    EXPECT_EQ(queue.pending().size(), 1u);
    EXPECT_TRUE(queue.isSending());
    EXPECT_EQ(sent.size(), 2u);
    answerUpload(200);
    EXPECT_FALSE(queue.hasPending());
    // And its answer twice: still nothing more is sent or removed.
    sent.back().callback(ack);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_FALSE(queue.isSending());
}

TEST_F(UploadQueueTest, ARunWaitsForTheAccountThatFinishedIt) {
    queue.add("0", "1", "2", 12.5f, kGhost);
    answerUpload(0, "");
    struct Step {
        const char* what;
        std::string userId, googleToken;
        bool sends;
    } steps[] = {
        {"signed out", "", "", false},
        {"another player", "U2", "OTHER", false},
        {"the same player without the service's token", "U1", "", false},
        {"the same player again", "U1", "NEWTOKEN", true},
    };
    // The steps build on each other, since the account keeps what the step before has set. sendNow
    // skips the back-off left by the failure above, so when nothing goes out the account is the
    // reason.
    for (const Step& step : steps) {
        account()->setUserId(step.userId);
        account()->setGoogleToken(step.googleToken);
        // Signed in as the right player with a token, but of another service than the one stored
        // with the run, which is not enough.
        if (step.userId == "U1" && step.googleToken.empty()) account()->setFacebookToken("FB");
        const size_t before = sent.size();
        queue.sendNow();
        EXPECT_EQ(sent.size() > before, step.sends) << step.what;
    }
    // The token is read from the account at the time of sending, so the renewed one goes out and
    // not the one in use when the run was finished.
    EXPECT_EQ(field(sent.back().body, "g_token"), "NEWTOKEN");
}

TEST_F(UploadQueueTest, ASuccessfulAnswerOfAnyOtherRequestSendsWhatWaits) {
    client.setSuccessListener([this] { queue.sendNow(); });
    queue.add("0", "1", "2", 12.5f, kGhost);
    answerUpload(0, "");
    ASSERT_GT(queue.nextAttemptAt(), engine::Clock::nowSeconds());
    const size_t before = sent.size();
    client.getLoginStatus();
    answerLast("{}", 503);
    EXPECT_EQ(sent.size(), before + 1) << "a failed answer sends nothing";
    client.getLoginStatus();
    answerLast("{}", 200);
    // Three more than before: two login status requests and the upload that the second answer set
    // off.
    ASSERT_EQ(sent.size(), before + 3);
    EXPECT_EQ(sent.back().url, onlinetest::kBase + "/record/update");
    // An upload answered but not acknowledged does not call the listener: it waits its back-off
    // instead of going again at once.
    answerUpload(200, "<html>a portal page</html>");
    EXPECT_EQ(sent.size(), before + 3);
    EXPECT_GT(queue.nextAttemptAt(), engine::Clock::nowSeconds());
    // The listener captures this test object, so it is taken off before the object goes away.
    client.setSuccessListener({});
}

TEST_F(UploadQueueTest, ADamagedEntryIsDroppedAndTheOthersStay) {
    testsupport::LogCapture log;
    // With sending refused, the three runs stay in the store to be damaged.
    BuildSettings::overrideServerUrl("http://192.0.2.1");
    queue.add("0", "1", "2", 12.5f, kGhost);
    queue.add("0", "1", "3", 14.f, kGhost);
    queue.add("0", "2", "0", 15.f, kGhost);
    store()->setStringForKey("upload_queue_0_1_3", R"({"world":"0","stage":"1","level":"3","ghost":)");
    // Its members give the level key 0_1_9 while the entry is named 0_2_0, so the two disagree
    // although the text is valid.
    PendingRun elsewhere = validRun();  // a readable run under another level's name
    elsewhere.level = "9";
    store()->setStringForKey("upload_queue_0_2_0", writePendingRun(elsewhere));
    // Adds a name that is no level key, a duplicate, an empty name and a level without an entry.
    store()->setStringForKey(UploadQueue::INDEX_KEY,
                             store()->getStringForKey(UploadQueue::INDEX_KEY) + ",../x,0_1_2,,7_7_7");
    // Reading the list also repairs the store: unusable entries are deleted and the index is
    // written back with the one good name, once.
    const auto runs = queue.pending();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].levelKey(), "0_1_2");
    EXPECT_FALSE(store()->hasKey("upload_queue_0_1_3"));
    EXPECT_FALSE(store()->hasKey("upload_queue_0_2_0"));
    EXPECT_EQ(store()->getStringForKey(UploadQueue::INDEX_KEY), "0_1_2");
    EXPECT_TRUE(log.contains("The queued upload of level 0_1_3 cannot be read"));
    // The warning names the level but must not copy the run's ghost into the log.
    EXPECT_FALSE(log.contains(kGhost));
}

}  // namespace
