// The record endpoints as the game calls them, in process: answer shapes, and each endpoint with
// valid, missing, duplicated and wrong-typed fields, tokens of other players and levels outside the
// catalogue.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "ServerTestSupport.h"
#include "app/Utilities.h"
#include "server/RecordApi.h"
#include "server/RecordServer.h"

using server::ApiRequest;
using server::ApiResponse;
using server::JsonValue;
using server::RecordServer;
using namespace servertest;

namespace {

// testSettings hands this to the server and localSignIn uses it for the state of a sign-in; with
// two different values the fixture's sign-ins would be refused.
const std::string kConstant = "ProtocolTestConstant0123456789abcdefghij";

// Settings for a server that is called directly. The public address is what its links and
// redirects are built on, though nothing listens there. Both rates are 0; ProtocolLimits sets them
// to small values to test the limits.
server::ServerSettings testSettings() {
    server::ServerSettings settings;
    settings.localIdentities = true;
    settings.publicBaseUrl = "http://127.0.0.1:8080";
    settings.verificationConstant = kConstant;
    settings.addressRate = 0;
    settings.tokenRate = 0;
    return settings;
}

ApiRequest post(const std::string& path, const std::string& body) {
    ApiRequest request;
    request.method = "POST";
    request.path = path;
    request.body = body;
    // There is no connection to take an address from, so the request names one. The limit per
    // address counts by this field, as ProtocolLimits shows by changing it.
    request.peer = "127.0.0.1";
    return request;
}

// The members of an object and whether each is a string.
std::set<std::string> stringMembers(const JsonValue& object) {
    // Callers compare this set with the expected names, so a missing member and an unexpected one
    // both fail, while the order in the answer doesn't matter. A value that is no string fails
    // here by its name.
    std::set<std::string> names;
    for (const auto& [name, value] : object.members()) {
        EXPECT_TRUE(value.isString()) << name;
        names.insert(name);
    }
    return names;
}

// Calls the server in process, with no socket between. Each test starts with a new database in
// which Ann (Google) and Bob (Facebook) are signed in and friends, and neither has a record yet.
class ProtocolTest : public ::testing::Test {
public:  // the table's cases build their bodies from these
    void SetUp() override {
        database = std::make_unique<TestDatabase>("sqlite");
        // The server is built on the database's storage, so the database has to exist first, and
        // the sign-ins below need the server.
        server = std::make_unique<RecordServer>(database->storage(), shippedLevels(), settings);
        ann = localSignIn(*server, "google", "ann", kConstant);
        bob = localSignIn(*server, "facebook", "bob", kConstant);
        database->storage().addLocalFriends("ann", "bob");
        run = driverRun({0, 0, 0});
    }

    ApiResponse call(const std::string& path, const std::string& body) { return server->handle(post(path, body)); }
    std::string levelFields(const std::string& level = "0") { return "world=0&stage=0&level=" + level; }
    // A complete, valid upload of the recorded run with a time of the caller's choice. What is in
    // extra goes last, which is how the tests repeat a field or add an idempotency key.
    std::string upload(const Credentials& who, const std::string& time, const std::string& extra = "") {
        return levelFields() + tokenPart({who}) + "&level_time=" + time + "&ghost=" + uriEncode(run.ghost) + extra;
    }
    // The time of the recorded run plus `seconds` (still within its last sample interval).
    std::string timePlus(double seconds) { return std::to_string(std::stod(run.levelTime) + seconds); }

    server::ServerSettings settings = testSettings();
    // Declared before the server, and members are destroyed in reverse order, so the server goes
    // before the database whose storage it was given.
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<RecordServer> server;
    Credentials ann, bob;
    DriverRun run;
};

TEST_F(ProtocolTest, UpdateThenGetAndFriendsGiveTheDesignsShapes) {
    const ApiResponse stored = call("/record/update", upload(ann, run.levelTime));
    ASSERT_EQ(stored.status, 200) << stored.body;
    const JsonValue ack = parseJson(stored.body);
    EXPECT_TRUE(ack.member("stored")->boolean());
    const std::string recordId = ack.memberText("record_id");
    EXPECT_EQ(ack.memberText("level_time"), run.levelTime);

    const ApiResponse got = call("/record/get", "record_id=" + recordId);
    ASSERT_EQ(got.status, 200) << got.body;
    const JsonValue record = parseJson(got.body);
    // Numbers such as world and level_time are sent as strings too, which is what the helper
    // checks besides the names.
    EXPECT_EQ(stringMembers(record),
              (std::set<std::string>{"record_id", "world", "stage", "level", "level_time", "ghost"}));
    EXPECT_EQ(record.memberText("ghost"), run.ghost) << "the ghost document comes back as it was sent";
    EXPECT_EQ(record.memberText("level_time"), run.levelTime);
    // The three texts are joined, so "0", "0" and "0" give "000"; a value like "0.0" would show.
    EXPECT_EQ(record.memberText("world") + record.memberText("stage") + record.memberText("level"), "000");

    // Bob has no record himself, so Ann's is the one row.
    const ApiResponse friends = call("/record/friends/get", levelFields() + tokenPart({bob}));
    ASSERT_EQ(friends.status, 200) << friends.body;
    const JsonValue list = parseJson(friends.body);
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.items().size(), 1u);
    const JsonValue& row = list.items()[0];
    // Four members: the three checked below and "record".
    EXPECT_EQ(row.members().size(), 4u);
    EXPECT_EQ(row.memberText("service"), "google");
    EXPECT_EQ(row.memberText("name"), "ann");
    EXPECT_EQ(row.memberText("user_pic_url"), ann.picture);
    ASSERT_TRUE(row.member("record")->isObject());
    // A row's record has own_record but no ghost. The ghost has to be fetched by the record id,
    // which keeps the list short.
    EXPECT_EQ(stringMembers(*row.member("record")),
              (std::set<std::string>{"record_id", "world", "stage", "level", "level_time", "own_record"}));
    // A string, not a JSON boolean, unlike logged_in in the status answer.
    EXPECT_EQ(row.member("record")->memberText("own_record"), "false");
    EXPECT_EQ(row.member("record")->memberText("record_id"), recordId);

    const ApiResponse status = call("/user/status/get", tokenPart({ann}));
    ASSERT_EQ(status.status, 200);
    const JsonValue services = parseJson(status.body);
    // All three services are listed even though one token was sent, so the game finds an entry for
    // each.
    EXPECT_EQ(services.members().size(), 3u);
    for (const char* service : {"google", "facebook", "twitter"}) {
        const JsonValue* entry = services.member(service);
        ASSERT_TRUE(entry && entry->isObject()) << service;
        ASSERT_TRUE(entry->member("logged_in") && entry->member("logged_in")->isBool()) << service;
        EXPECT_EQ(entry->member("logged_in")->boolean(), std::string(service) == "google");
        EXPECT_TRUE(entry->member("name")->isString());
        EXPECT_TRUE(entry->member("user_pic_url")->isString());
    }
    EXPECT_EQ(services.member("google")->memberText("name"), "ann");
    // Bob exists on Facebook, but without his token in the request the entry stays empty instead
    // of missing.
    EXPECT_EQ(services.member("facebook")->memberText("name"), "");
}

TEST_F(ProtocolTest, FriendsAreOrderedByTimeWithTheOwnRowFlagged) {
    const Credentials carl = localSignIn(*server, "twitter", "carl", kConstant);
    // Ann's slower run goes in first, so a list in order of upload would put her on top and fail.
    // Carl's time lies between the two; if he were listed by mistake he would be the second row.
    ASSERT_EQ(call("/record/update", upload(ann, timePlus(0.1))).status, 200);
    ASSERT_EQ(call("/record/update", upload(bob, timePlus(0.0))).status, 200);
    ASSERT_EQ(call("/record/update", upload(carl, timePlus(0.05))).status, 200);  // no friend of Ann
    const JsonValue list = parseJson(call("/record/friends/get", levelFields() + tokenPart({ann})).body);
    ASSERT_EQ(list.items().size(), 2u);
    EXPECT_EQ(list.items()[0].memberText("name"), "bob");
    EXPECT_EQ(list.items()[0].member("record")->memberText("own_record"), "false");
    EXPECT_EQ(list.items()[1].memberText("name"), "ann");
    EXPECT_EQ(list.items()[1].member("record")->memberText("own_record"), "true");
    // Ann's time was sent with six decimals, so it is brought into the server's own form before
    // the comparison.
    EXPECT_EQ(list.items()[1].member("record")->memberText("level_time"),
              server::RecordApi::formatTime(*server::RecordApi::parseTime(timePlus(0.1))));
    // Nobody has a record of another level: an empty array, not an error.
    const ApiResponse empty = call("/record/friends/get", levelFields("1") + tokenPart({ann}));
    EXPECT_EQ(empty.status, 200);
    // The exact text matters here: a client that expects an array can read "[]", but not an empty
    // body or null.
    EXPECT_EQ(empty.body, "[]");
}

TEST_F(ProtocolTest, OnlyAFasterRunReplacesTheRecord) {
    // Three uploads at 0.1, 0.12 and 0.0 seconds above the recorded time: the first is kept, the
    // second is slower and changes nothing, the third replaces it.
    const JsonValue first = parseJson(call("/record/update", upload(ann, timePlus(0.1))).body);
    const JsonValue slower = parseJson(call("/record/update", upload(ann, timePlus(0.12))).body);
    EXPECT_FALSE(slower.member("stored")->boolean()) << "acknowledged, not stored";
    EXPECT_EQ(slower.memberText("level_time"), first.memberText("level_time")) << "the best kept";
    const JsonValue faster = parseJson(call("/record/update", upload(ann, timePlus(0.0))).body);
    EXPECT_TRUE(faster.member("stored")->boolean());
    // The id stays the same when a faster run replaces the record, so an id from an older list
    // still fetches the player's best run, as the next check does.
    EXPECT_EQ(faster.memberText("record_id"), first.memberText("record_id"));
    EXPECT_EQ(
        parseJson(call("/record/get", "record_id=" + first.memberText("record_id")).body).memberText("level_time"),
        faster.memberText("level_time"));
}

TEST_F(ProtocolTest, TheTokenPartWorksSentAsItIsAndPercentEncoded) {
    const std::string plain = levelFields() + tokenPart({ann});
    // Builds by hand what tokenPart gives, but with each value percent-encoded. The services Ann
    // has no token for are still sent, as empty fields.
    std::string encoded = levelFields();
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"g_token", ann.token}, {"fb_token", ""}, {"tw_token", ""}, {"tw_token_secret", ""}}) {
        encoded += "&" + name + "=" + uriEncode(value);
    }
    // Two equal errors would also be equal bodies, so the status is checked first.
    const ApiResponse a = call("/record/friends/get", plain), b = call("/record/friends/get", encoded);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, b.body);
    EXPECT_EQ(
        call("/user/status/get", "&g_token=" + uriEncode(ann.token) + "&fb_token=&tw_token=&tw_token_secret=").body,
        call("/user/status/get", tokenPart({ann})).body);
}

TEST_F(ProtocolTest, AnIdempotencyKeyMakesARetriedUploadCountOnce) {
    // Ann's first upload under this key. The server has to remember the key with its answer, so
    // that a client that lost the answer can send the upload again.
    const ApiResponse first = call("/record/update", upload(ann, timePlus(0.1), "&idempotency_key=run-1"));
    ASSERT_EQ(first.status, 200) << first.body;
    const ApiResponse retried = call("/record/update", upload(ann, timePlus(0.1), "&idempotency_key=run-1"));
    EXPECT_EQ(retried.status, 200);
    EXPECT_EQ(retried.body, first.body) << "the first acknowledgement again";
    // The body is the same as the first one's, so this header is what tells a replay from a new
    // acknowledgement.
    EXPECT_NE(std::find(retried.headers.begin(), retried.headers.end(),
                        std::pair<std::string, std::string>{"Idempotency-Replayed", "true"}),
              retried.headers.end());
    // The same key with another time is a conflict, not a retry, and is refused even though the
    // run is faster and would be stored under a new key.
    EXPECT_EQ(call("/record/update", upload(ann, timePlus(0.0), "&idempotency_key=run-1")).status, 409);
}

// --- the table ----------------------------------------------------------------------------------

struct FieldCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    const char* path;
    // The body, from the fixture (signed-in players, the recorded run).
    std::function<std::string(ProtocolTest&)> body;
    // 200 also means that the answer must have no "error" member.
    int status;
    const char* error;  // part of the "error" member ("" for a success)
};

// Joins the signed-in fixture with the table below, so every case runs on its own database.
class ProtocolFieldTest : public ProtocolTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(ProtocolFieldTest, AnswersWithTheStatusAndError) {
    const FieldCase& c = GetParam();
    // One record of Ann to fetch.
    const std::string recordId =
        parseJson(call("/record/update", upload(ann, run.levelTime)).body).memberText("record_id");
    std::string body = c.body(*this);
    // The id exists only once the upload above has run, so the table writes RECORD in its place.
    // The first one in the body is replaced and the rest left. The search minds upper and lower
    // case, so the "NoSuchRecord" of a case below stays as it is.
    const size_t marker = body.find("RECORD");
    if (marker != std::string::npos) body.replace(marker, 6, recordId);
    const ApiResponse response = call(c.path, body);
    EXPECT_EQ(response.status, c.status) << response.body;
    const JsonValue answer = parseJson(response.body);
    if (c.status == 200) {
        EXPECT_EQ(answer.member("error"), nullptr) << response.body;
    } else {
        // An empty text would be found in any message, so each refused case in the table has to
        // give a part of the message.
        EXPECT_NE(answer.memberText("error").find(c.error), std::string::npos) << response.body;
    }
}

using P = ProtocolTest;
// The fields are present but empty, so a request with them is refused for want of a player and not
// for a missing field.
const std::string kNoTokens = "&g_token=&fb_token=&tw_token=&tw_token_secret=";

INSTANTIATE_TEST_SUITE_P(
    Fields, ProtocolFieldTest,
    ::testing::Values(
        FieldCase{"GetValid", "/record/get", [](P&) { return std::string("record_id=RECORD"); }, 200, ""},
        FieldCase{"GetMissing", "/record/get", [](P&) { return std::string("recordid=RECORD"); }, 400, "missing"},
        FieldCase{"GetDuplicated", "/record/get", [](P&) { return std::string("record_id=RECORD&record_id=x"); }, 400,
                  "twice"},
        FieldCase{"GetWrongType", "/record/get", [](P&) { return std::string("record_id=%7B%22x%22%7D"); }, 400,
                  "not a record id"},
        FieldCase{"GetUnknown", "/record/get", [](P&) { return std::string("record_id=NoSuchRecord"); }, 404,
                  "no such record"},
        FieldCase{"FriendsValid", "/record/friends/get", [](P& p) { return p.levelFields() + tokenPart({p.bob}); },
                  200, ""},
        FieldCase{"FriendsMissingWorld", "/record/friends/get",
                  [](P& p) { return "stage=0&level=0" + tokenPart({p.bob}); }, 400, "\"world\" is missing"},
        FieldCase{"FriendsDuplicatedStage", "/record/friends/get",
                  [](P& p) { return p.levelFields() + "&stage=1" + tokenPart({p.bob}); }, 400, "twice"},
        FieldCase{"FriendsWrongTypeLevel", "/record/friends/get",
                  [](P& p) { return "world=0&stage=0&level=one" + tokenPart({p.bob}); }, 400, "not a level index"},
        FieldCase{"FriendsNegativeLevel", "/record/friends/get",
                  [](P& p) { return "world=0&stage=0&level=-1" + tokenPart({p.bob}); }, 400, "not a level index"},
        FieldCase{"FriendsOutsideTheCatalogue", "/record/friends/get",
                  [](P& p) { return p.levelFields("99") + tokenPart({p.bob}); }, 404, "no such level"},
        FieldCase{"FriendsNoToken", "/record/friends/get", [](P& p) { return p.levelFields() + kNoTokens; }, 401,
                  "not signed in"},
        FieldCase{"FriendsUnknownToken", "/record/friends/get",
                  [](P& p) { return p.levelFields() + "&g_token=NotAToken&fb_token=&tw_token=&tw_token_secret="; },
                  401, "not signed in"},
        FieldCase{"FriendsTokenInAnotherServicesField", "/record/friends/get",
                  [](P& p) { return p.levelFields() + "&g_token=&fb_token=" + p.ann.token + "&tw_token=&tw_token_secret="; },
                  401, "not signed in"},
        FieldCase{"FriendsTokensOfTwoPlayers", "/record/friends/get",
                  [](P& p) { return p.levelFields() + tokenPart({p.ann, p.bob}); }, 403, "different players"},
        FieldCase{"UpdateValid", "/record/update", [](P& p) { return p.upload(p.bob, p.run.levelTime); }, 200, ""},
        FieldCase{"UpdateMissingGhost", "/record/update",
                  [](P& p) { return p.levelFields() + tokenPart({p.bob}) + "&level_time=6.1"; }, 400,
                  "\"ghost\" is missing"},
        FieldCase{"UpdateMissingTime", "/record/update",
                  [](P& p) { return p.levelFields() + tokenPart({p.bob}) + "&ghost=" + uriEncode(p.run.ghost); }, 400,
                  "\"level_time\" is missing"},
        FieldCase{"UpdateDuplicatedTime", "/record/update",
                  [](P& p) { return p.upload(p.bob, p.run.levelTime, "&level_time=1.0"); }, 400, "twice"},
        FieldCase{"UpdateWrongTypeTime", "/record/update", [](P& p) { return p.upload(p.bob, "fast"); }, 400,
                  "not a time"},
        FieldCase{"UpdateOutsideTheCatalogue", "/record/update",
                  [](P& p) {
                      // Ghost, time and token are good, and the world alone is wrong, so the
                      // answer has to be 404 and not 422.
                      return "world=1&stage=0&level=0" + tokenPart({p.bob}) + "&level_time=" + p.run.levelTime +
                             "&ghost=" + uriEncode(p.run.ghost);
                  },
                  404, "no such level"},
        FieldCase{"UpdateImplausible", "/record/update",
                  [](P& p) { return p.upload(p.bob, std::to_string(std::stod(p.run.levelTime) - 1)); }, 422,
                  "implausible run"},
        FieldCase{"UpdateGhostOfAnotherLevel", "/record/update",
                  [](P& p) {
                      // Ghost and time fit each other but belong to stage 1, while the level
                      // fields say stage 0. The server has to check the ghost against the level it
                      // is claimed for.
                      const DriverRun other = driverRun({0, 1, 0});
                      return p.levelFields() + tokenPart({p.bob}) + "&level_time=" + other.levelTime +
                             "&ghost=" + uriEncode(other.ghost);
                  },
                  422, "implausible run"},
        FieldCase{"UpdateGhostTooLarge", "/record/update",
                  [](P& p) { return p.upload(p.bob, p.run.levelTime) + std::string(600 * 1024, '0'); }, 413,
                  "too large"},
        FieldCase{"UpdateNoToken", "/record/update",
                  [](P& p) {
                      // All but the tokens is valid, so 401 can have no other cause.
                      return p.levelFields() + kNoTokens + "&level_time=" + p.run.levelTime + "&ghost=" +
                             uriEncode(p.run.ghost);
                  },
                  401, "not signed in"},
        FieldCase{"UpdateTokensOfTwoPlayers", "/record/update",
                  [](P& p) {
                      // Ann's token is in Google's field and Bob's in Facebook's, so no field is
                      // doubled and both tokens are valid. What is refused is that they name two
                      // players.
                      return p.levelFields() + tokenPart({p.ann, p.bob}) + "&level_time=" + p.run.levelTime +
                             "&ghost=" + uriEncode(p.run.ghost);
                  },
                  403, "different players"},
        FieldCase{"UpdateBadIdempotencyKey", "/record/update",
                  [](P& p) { return p.upload(p.bob, p.run.levelTime, "&idempotency_key=a%20b"); }, 400,
                  "idempotency_key"},
        FieldCase{"StatusNoTokens", "/user/status/get", [](P&) { return kNoTokens; }, 200, ""},
        FieldCase{"StatusDuplicated", "/user/status/get",
                  [](P& p) { return tokenPart({p.ann}) + "&g_token=" + p.ann.token; }, 400, "twice"},
        FieldCase{"NotAForm", "/record/friends/get", [](P&) { return std::string("=&="); }, 400, "without a name"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ProtocolTest, StatusTellsEachServiceByItsOwnTokenOnly) {
    const Credentials tess = localSignIn(*server, "twitter", "tess", kConstant);
    // Gives one digit for each service in the order Google, Facebook, Twitter: "100" means that
    // Google alone is logged in.
    auto loggedIn = [&](const std::string& body) {
        const JsonValue answer = parseJson(call("/user/status/get", body).body);
        std::string flags;
        for (const char* service : {"google", "facebook", "twitter"}) {
            flags += answer.member(service)->member("logged_in")->boolean() ? '1' : '0';
        }
        return flags;
    };
    EXPECT_EQ(loggedIn(tokenPart({ann, bob, tess})), "111");
    // Ann's token is valid in Google's field, but in Facebook's it counts for nothing, and the
    // request isn't refused for it.
    EXPECT_EQ(loggedIn("&g_token=" + ann.token + "&fb_token=" + ann.token + "&tw_token=&tw_token_secret="), "100");
    EXPECT_EQ(loggedIn("&g_token=&fb_token=&tw_token=" + tess.token + "&tw_token_secret=wrong"), "000")
        << "Twitter's token counts only with its secret";
    // Here the secret's field is left out, where the line before sent a wrong one; both leave
    // Twitter logged out.
    EXPECT_EQ(loggedIn("&g_token=&fb_token=&tw_token=" + tess.token), "000");
    // An empty body is a valid question with the answer that nobody is logged in, where the record
    // endpoints would answer 401.
    EXPECT_EQ(loggedIn(""), "000");
}

TEST_F(ProtocolTest, WrongMethodsAddressesAndOversizedBodiesAreRefused) {
    // The record id isn't looked at: with GET the answer is 405 before the form matters.
    ApiRequest get = post("/record/get", "record_id=x");
    get.method = "GET";
    EXPECT_EQ(server->handle(get).status, 405);
    EXPECT_EQ(call("/record/nothing", "").status, 404);
    ApiRequest large = post("/record/update", "");
    // Whoever reads the request sets this flag when the body is over the cap. The body here is
    // empty, so the flag alone must lead to 413.
    large.bodyTooLarge = true;
    EXPECT_EQ(server->handle(large).status, 413);
    EXPECT_EQ(server->handle(getRequest("http://127.0.0.1:8080/health")).status, 200);
    EXPECT_EQ(parseJson(server->handle(getRequest("http://127.0.0.1:8080/health")).body).memberText("status"), "ok");
    const ApiResponse avatar = server->handle(getRequest(ann.picture));
    EXPECT_EQ(avatar.status, 200);
    EXPECT_EQ(avatar.contentType, "image/png");
    // A path that climbs out of the avatars has to end as not found, like an unknown one.
    EXPECT_EQ(server->handle(getRequest("http://127.0.0.1:8080/avatar/../../etc/passwd")).status, 404);
}

TEST(ProtocolLimits, TooManyRequestsFromOneAddressOrOneSignInAreRefused) {
    TestDatabase database("sqlite");
    server::ServerSettings settings = testSettings();
    // The rates are so small, and the clock below stands still, that the bursts are all a caller
    // gets: 30 requests for an address and 3 for a token.
    settings.addressRate = 0.001;
    settings.addressBurst = 30;
    settings.tokenRate = 0.001;
    settings.tokenBurst = 3;
    // Milliseconds. The server reads the time through the lambda, which refers to this variable,
    // so the test moves time on by adding to it and needs no waiting.
    int64_t clock = 1700000000000;
    RecordServer server(database.storage(), shippedLevels(), settings, [&] { return clock; });
    const Credentials ann = localSignIn(server, "google", "ann", kConstant);
    std::vector<int> statuses;
    for (int i = 0; i < 5; ++i) {
        statuses.push_back(
            server.handle(post("/record/friends/get", "world=0&stage=0&level=0" + tokenPart({ann}))).status);
    }
    // The burst of 3 is used up by the first three requests. The address still has requests left
    // at this point, so the last two are refused for the token.
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429, 429})) << "three for the token";
    ApiRequest other = post("/user/status/get", tokenPart({ann}));
    int refused = 0;
    // Each comparison adds 1 for a 429 and 0 otherwise. 40 requests are more than the burst of 30,
    // so some must be refused; how many depends on what was used before, so the number isn't
    // fixed.
    for (int i = 0; i < 40; ++i) refused += server.handle(other).status == 429;
    EXPECT_GT(refused, 0) << "the address's burst runs out too";
    // The same token goes along, though its burst was spent above. The 200 shows that the status
    // endpoint was refusing for the address and not for the token.
    other.peer = "127.0.0.2";
    EXPECT_EQ(server.handle(other).status, 200) << "another address has its own";
    // One hour on, which gives both the token and the first address at least one request back.
    clock += 3600 * 1000;
    EXPECT_EQ(server.handle(post("/record/friends/get", "world=0&stage=0&level=0" + tokenPart({ann}))).status, 200)
        << "and the buckets fill up again";
}

}  // namespace
