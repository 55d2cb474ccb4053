// The record server client: what each request sends, and what each answer changes, against a table of
// canned answers.

#include <gtest/gtest.h>

#include "OnlineFixture.h"
#include "app/Utilities.h"
#include "engine/render/Image.h"
#include "online/WebAddress.h"
#include "support/LogCapture.h"

using onlinetest::kBase;
using onlinetest::kGhost;
using onlinetest::OnlineTest;

namespace {

// Calls the record server client and looks at both ends of the exchange: the requests it puts into
// sent, and what the fake menu, the fake status bar and the stored tokens hold after an answer.
// answerLast answers the newest request; where an older one has to be answered late, the test
// keeps a copy of it and runs its callback by hand. Tables of cases share one client, so each
// round first resets the menu or the list of requests. The tag of a request decides whether its
// answer still counts, so the order of asking, leaving and answering is what many tests are about.
std::string field(const std::string& body, const std::string& name) {
    for (const auto& [key, value] : splitQuery(body)) {
        if (key == name) return value;
    }
    // A marker instead of an empty string, because a field sent without a value, such as
    // fb_token=, already gives an empty one.
    return "<missing>";
}

// The rows differ in every field that is checked. own_record is a string here and not a JSON
// boolean, unlike logged_in in the status answers.
const std::string kFriends =
    R"([{"service":"google","name":"Ann","user_pic_url":"http://127.0.0.1:8080/avatar/a.png","record":{"record_id":"r1","world":"0","stage":"1","level":"2","level_time":"12.500000","own_record":"false"}},)"
    R"({"service":"twitter","name":"Me","user_pic_url":"","record":{"record_id":"r2","world":"0","stage":"1","level":"2","level_time":"13.000000","own_record":"true"}}])";

// The arguments are pasted in as raw JSON, without quotes. The text true therefore becomes the
// literal true, while an argument that brings its own quotes becomes a string; the sign-in test
// needs this difference.
std::string status(const std::string& google, const std::string& facebook, const std::string& twitter) {
    auto one = [](const std::string& loggedIn) {
        return R"({"logged_in":)" + loggedIn + R"(,"name":"N)" + R"(","user_pic_url":"http://127.0.0.1:8080/p.png"})";
    };
    return R"({"google":)" + one(google) + R"(,"facebook":)" + one(facebook) + R"(,"twitter":)" + one(twitter) + "}";
}

}  // namespace

TEST_F(OnlineTest, RequestsGoToTheirPathsWithEveryValueEncoded) {
    // The token contains & and =, the two characters that divide a form body. Unencoded it would
    // be read as a token g followed by a field t.
    account()->setGoogleToken("g&t=1");
    account()->setTwitterToken("tw");
    account()->setTwitterTokenSecret("s+/");
    client.updateRecord("0", "1", "2", 12.5f, kGhost);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url, kBase + "/record/update");
    EXPECT_EQ(sent[0].method, engine::HttpRequest::Method::POST);
    EXPECT_EQ(sent[0].tag, "");
    const std::string& body = sent[0].body;
    // The text is compared only up to the ghost, which is checked separately. The full stop is
    // encoded too, so 12.5 is first written as 12.500000 and then sent as 12%2E500000.
    EXPECT_EQ(body.substr(0, body.find("&ghost=")),
              "world=0&stage=1&level=2&g_token=g%26t%3D1&fb_token=&tw_token=tw&tw_token_secret=s%2B%2F"
              "&level_time=12%2E500000");
    // The document's braces, quotes and commas travel encoded, and come back whole.
    EXPECT_NE(body.find("&ghost=%7B%22ghost%22%3A%5B%7B%22t%22%3A0%2C"), std::string::npos);
    EXPECT_EQ(field(body, "ghost"), kGhost);
    EXPECT_EQ(field(body, "g_token"), "g&t=1");
    EXPECT_EQ(field(body, "level_time"), "12.500000");
}

TEST_F(OnlineTest, TheTokenPartIsSentWhenNobodyIsSignedIn) {
    client.getFriendRecords("0", "3", "7");
    client.getUserInfo();
    client.getLoginStatus();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].url, kBase + "/record/friends/get");
    EXPECT_EQ(sent[0].body, "world=0&stage=3&level=7&g_token=&fb_token=&tw_token=&tw_token_secret=");
    EXPECT_EQ(sent[1].url, kBase + "/user/status/get");
    // The token part brings its own leading &, so a request with no fields before it starts with
    // one.
    EXPECT_EQ(sent[1].body, "&g_token=&fb_token=&tw_token=&tw_token_secret=");
    EXPECT_EQ(sent[2].body, sent[1].body);
    // Tags: the menu with the request's number, and the status bar's own.
    EXPECT_EQ(sent[0].tag, menu.menuId + "#1");
    // The number is 1 again although a friends request went out before: friends and user status
    // are counted separately, so asking for one does not make the other's answer stale.
    EXPECT_EQ(sent[1].tag, menu.menuId + "#1");
    EXPECT_EQ(sent[2].tag, "status#1");
    client.getRecord("r 1&x");
    EXPECT_EQ(sent[3].url, kBase + "/record/get");
    EXPECT_EQ(sent[3].body, "record_id=r%201%26x");
    // No number here: an answer with a record is matched by its record and level against the row
    // that is waiting.
    EXPECT_EQ(sent[3].tag, menu.menuId);
}

TEST_F(OnlineTest, TheLogNamesTheFieldsButNoValue) {
    // The capture has to exist before the first request, or the lines to be checked would be
    // written without it.
    testsupport::LogCapture log;
    account()->setFacebookToken("FBTOKEN123");
    client.updateRecord("0", "1", "2", 3.f, kGhost);
    EXPECT_TRUE(
        log.contains("str world, stage, level, g_token, fb_token, tw_token, tw_token_secret, level_time, ghost"));
    EXPECT_FALSE(log.contains("FBTOKEN123"));
    // %7B is the encoded opening brace of the ghost, so this catches a body logged in its encoded
    // form as well.
    EXPECT_FALSE(log.contains("%7B"));
    answerLast(R"({"stored":true,"record_id":"SECRETID"})");
    EXPECT_FALSE(log.contains("SECRETID"));
}

TEST_F(OnlineTest, ABaseUrlThatIsNotHttpsIsRefusedUnlessOnThisMachine) {
    struct Case {
        const char* base;
        bool used;
    };
    // Plain http is accepted for this machine alone, with or without a port and a closing slash.
    // The host has to match as a whole: 127.0.0.1.example.org begins like the local address but is
    // another host. The local address does not excuse another scheme such as ftp either.
    const Case cases[] = {
        {"https://records.example.org", true},
        {"http://127.0.0.1:9000", true},
        {"http://localhost:9000/", true},
        {"http://[::1]:9000", true},
        {"http://records.example.org", false},
        {"http://127.0.0.1.example.org", false},
        {"ftp://127.0.0.1", false},
        {"not an address", false},
    };
    for (const Case& c : cases) {
        sent.clear();
        menu.failures = 0;
        // The client is not made again, so it has to look up the address for each request.
        BuildSettings::overrideServerUrl(c.base);
        client.getFriendRecords("0", "0", "0");
        EXPECT_EQ(sent.size(), c.used ? 1u : 0u) << c.base;
        // Refused, the list says the connection failed instead of waiting for ever.
        EXPECT_EQ(menu.failures, c.used ? 0 : 1) << c.base;
    }
}

TEST_F(OnlineTest, FriendsAnswersBecomeRowsOrMessages) {
    struct Case {
        const char* name;
        std::string body;
        long status;
        // size_t(-1) is the largest value of the type and cannot be a real row count. It keeps "no
        // list handed over" apart from an empty list, which is handed over with 0 rows.
        size_t rows;  // of the list handed over; -1: none handed over
        int noRecords;
        int failures;
    };
    // The status separates the two messages: a body that cannot be used counts as no records when
    // it comes with 200, while 401 counts as a failure whatever the body says.
    const Case cases[] = {
        {"two rows", kFriends, 200, 2, 0, 0},
        {"an empty array is an empty list", "[]", 200, 0, 0, 0},
        {"an object is no list", R"({"error":"x"})", 200, size_t(-1), 1, 0},
        {"not JSON", "<html>", 200, size_t(-1), 1, 0},
        {"a row of the wrong shape", R"([{"service":"google","name":5,"user_pic_url":"","record":{}}])", 200,
         size_t(-1), 1, 0},
        {"a record that is no object", R"([{"service":"g","name":"n","user_pic_url":"","record":"r"}])", 200,
         size_t(-1), 1, 0},
        {"an error status", R"({"error":"unauthorised"})", 401, size_t(-1), 0, 1},
    };
    for (const Case& c : cases) {
        // Assigning in place clears the counters but leaves the menu at the same address, so the
        // client goes on talking to this object.
        menu = onlinetest::FakeMenu();
        client.getFriendRecords("0", "1", "2");
        answerLast(c.body, c.status);
        EXPECT_EQ(menu.lists.size(), c.rows == size_t(-1) ? 0u : 1u) << c.name;
        if (!menu.lists.empty()) {
            EXPECT_EQ(menu.lists[0].size(), c.rows) << c.name;
        }
        EXPECT_EQ(menu.noRecords, c.noRecords) << c.name;
        EXPECT_EQ(menu.failures, c.failures) << c.name;
    }
}

TEST_F(OnlineTest, FriendsRowsCarryTheAnswersFields) {
    client.getFriendRecords("0", "1", "2");
    answerLast(kFriends);
    ASSERT_EQ(menu.lists.size(), 1u);
    const auto& rows = menu.lists[0];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].recordId, "r1");
    EXPECT_EQ(rows[0].service, "google");
    EXPECT_EQ(rows[0].name, "Ann");
    EXPECT_EQ(rows[0].pictureUrl, "http://127.0.0.1:8080/avatar/a.png");
    EXPECT_EQ(rows[0].levelTime, "12.500000");
    // The answer has no such field: it comes from the row's place in the array, while isOwn comes
    // from own_record.
    EXPECT_TRUE(rows[0].isFirst);
    EXPECT_FALSE(rows[0].isOwn);
    EXPECT_FALSE(rows[1].isFirst);
    EXPECT_TRUE(rows[1].isOwn);
}

TEST_F(OnlineTest, LateOrStaleFriendsAnswersChangeNothing) {
    // The menu left the level.
    client.getFriendRecords("0", "1", "2");
    client.removeMenuInstance();
    answerLast(kFriends);
    EXPECT_TRUE(menu.lists.empty());
    // Another menu took its place.
    client.setMenuInstance(&menu);
    client.getFriendRecords("0", "1", "2");
    // The request was tagged with the old id, so its answer no longer fits the menu. It is
    // answered twice, once with rows and once with status 500, because a failure must not reach
    // the new menu either.
    menu.menuId = "ANOTHERMENU0000000000000";
    answerLast(kFriends);
    answerLast("x", 500);
    EXPECT_TRUE(menu.lists.empty());
    EXPECT_EQ(menu.failures, 0);
    // The list was asked for again: only the latest answer counts.
    menu = onlinetest::FakeMenu();
    client.getFriendRecords("0", "1", "2");
    client.getFriendRecords("0", "1", "2");
    // Taken as a copy before anything is answered. Of the two requests just sent this is the older
    // one, which answerLast cannot reach.
    engine::HttpRequest first = sent[sent.size() - 2];
    answerLast("[]");
    engine::HttpResponse late;
    late.tag = first.tag;
    late.succeeded = true;
    late.responseCode = 200;
    late.body = kFriends;
    first.callback(late);
    // One empty list means that the second request's [] was taken and the two rows that came
    // afterwards were dropped. Had the late answer counted, there would be a second list.
    ASSERT_EQ(menu.lists.size(), 1u);
    EXPECT_TRUE(menu.lists[0].empty());
}

TEST_F(OnlineTest, ARecordReachesOnlyTheRowThatAskedWithAGhostTheGameCanRace) {
    const Record row("r1", "Ann", "0", "1", "2", "12.500000", "");
    // The ghost is a JSON document carried as a string inside another one, so its quotes are
    // escaped in the answer. The time differs from the row's 12.500000 to show later which of the
    // two is kept.
    const std::string good =
        R"({"record_id":"r1","world":"0","stage":"1","level":"2","level_time":"12.400000","ghost":)" +
        std::string("\"") + "{\\\"ghost\\\":[{\\\"t\\\":0,\\\"x\\\":0,\\\"y\\\":0,\\\"r\\\":0}]}" + "\"}";
    struct Case {
        const char* name;
        std::string body;
        long status;
        // The row the menu is waiting for when the answer comes; nullopt stands for none.
        std::optional<Record> active;
        size_t ghosts;
        int failures;
    };
    // An answer meant for something else passes in silence, with neither a ghost nor a failure,
    // because the player has moved on. If the row is still waiting, anything unusable is reported,
    // including a ghost string that parses but holds an empty list. Record id, world, stage and
    // level count together: r1 for level 3 does not match the answer for level 2.
    const Case cases[] = {
        {"the row's record", good, 200, row, 1, 0},
        {"another row's record", good, 200, Record("r9", "Bob", "0", "1", "2", "1", ""), 0, 0},
        {"another level's record", good, 200, Record("r1", "Ann", "0", "1", "3", "1", ""), 0, 0},
        {"no row waiting", good, 200, std::nullopt, 0, 0},
        {"an error member", R"({"error":"unknown record"})", 200, row, 0, 1},
        {"a missing ghost", R"({"record_id":"r1","world":"0","stage":"1","level":"2","level_time":"1"})", 200, row, 0,
         1},
        {"a ghost of the wrong type",
         R"({"record_id":"r1","world":"0","stage":"1","level":"2","level_time":"1","ghost":[]})", 200, row, 0, 1},
        {"a ghost the game cannot race",
         R"({"record_id":"r1","world":"0","stage":"1","level":"2","level_time":"1","ghost":"{\"ghost\":[]}"})", 200,
         row, 0, 1},
        {"an HTTP failure", "", 503, row, 0, 1},
    };
    for (const Case& c : cases) {
        menu = onlinetest::FakeMenu();
        menu.active = c.active;
        client.getRecord("r1");
        answerLast(c.body, c.status);
        EXPECT_EQ(menu.ghosts.size(), c.ghosts) << c.name;
        EXPECT_EQ(menu.ghostFailures, c.failures) << c.name;
    }
    menu = onlinetest::FakeMenu();
    menu.active = row;
    client.getRecord("r1");
    answerLast(good);
    ASSERT_EQ(menu.ghosts.size(), 1u);
    EXPECT_EQ(menu.ghosts[0].getName(), "Ann");  // the row's name, with the answer's time and ghost
    EXPECT_EQ(menu.ghosts[0].getLevelTime(), "12.400000");
    EXPECT_EQ(menu.ghosts[0].getGhost(), R"({"ghost":[{"t":0,"x":0,"y":0,"r":0}]})");
    // A menu that is gone hears nothing, not even of a failure.
    client.getRecord("r1");
    client.removeMenuInstance();
    answerLast("", 500);
    EXPECT_EQ(menu.ghostFailures, 0);
}

TEST_F(OnlineTest, OnlyLiteralTrueSignsInAndOnlyLiteralFalseWithTheSameTokenSignsOut) {
    struct Case {
        const char* name;
        std::string body;
        bool changeTokenBeforeAnswer;
        bool googleShown;
        bool googleTokenKept;
        bool facebookTokenKept;
    };
    // A token is cleared only by a literal false about the very token that was sent. The strings
    // "true" and "false" and a null therefore leave the service signed out on screen but keep its
    // token.
    const Case cases[] = {
        {"true", status("true", "true", "true"), false, true, true, true},
        {"false clears the token sent", status("false", "true", "true"), false, false, false, true},
        {"a string true is not signed in, and clears nothing", status(R"("true")", R"("false")", "null"), false, false,
         true, true},
        {"a token stored since is kept", status("false", "false", "false"), true, false, true, false},
    };
    for (const Case& c : cases) {
        menu = onlinetest::FakeMenu();
        account()->setGoogleToken("G1");
        account()->setFacebookToken("F1");
        account()->setTwitterToken("T1");
        account()->setTwitterTokenSecret("S1");
        client.getUserInfo();
        // The request has already gone out with G1, so the false in the answer says nothing about
        // G2. Facebook's token has not changed in the meantime and is cleared by the same answer.
        if (c.changeTokenBeforeAnswer) account()->setGoogleToken("G2");
        answerLast(c.body);
        ASSERT_EQ(menu.statuses.size(), 1u) << c.name;
        EXPECT_EQ(menu.statuses[0][0].isLoggedIn(), c.googleShown) << c.name;
        EXPECT_EQ(menu.statuses[0][0].getService(), "google");
        EXPECT_EQ(menu.statuses[0][1].getService(), "facebook");
        EXPECT_EQ(menu.statuses[0][2].getService(), "twitter");
        EXPECT_EQ(!account()->getGoogleToken().empty(), c.googleTokenKept) << c.name;
        EXPECT_EQ(!account()->getFacebookToken().empty(), c.facebookTokenKept) << c.name;
    }
}

TEST_F(OnlineTest, StatusAnswersOfTheWrongShapeOrStaleChangeNothing) {
    account()->setGoogleToken("G1");
    // An answer is taken whole or not at all. In the first body google is well formed and says
    // false, which alone would clear G1, but twitter is absent and so the token stays.
    const std::string bodies[] = {
        R"({"google":{"logged_in":false,"name":"","user_pic_url":""},"facebook":{"logged_in":false,"name":"","user_pic_url":""}})",
        R"({"google":[],"facebook":{},"twitter":{}})",
        R"({"google":{"logged_in":false,"name":7,"user_pic_url":""},"facebook":{"logged_in":false,"name":"","user_pic_url":""},"twitter":{"logged_in":false,"name":"","user_pic_url":""}})",
        "[]",
        "",
    };
    for (const std::string& body : bodies) {
        // Each body is tried on both paths, the menu's panel and the status bar, as each has a
        // receiver of its own.
        client.getUserInfo();
        answerLast(body);
        client.getLoginStatus();
        answerLast(body);
    }
    EXPECT_TRUE(menu.statuses.empty());
    EXPECT_TRUE(bar.shown.empty());
    EXPECT_EQ(account()->getGoogleToken(), "G1");
    // An earlier request's answer, after the panel asked again.
    client.getUserInfo();
    // A copy and not a reference: the next request is added to the same vector, which may move its
    // elements.
    engine::HttpRequest first = sent.back();
    client.getUserInfo();
    engine::HttpResponse late;
    late.tag = first.tag;
    late.succeeded = true;
    late.responseCode = 200;
    late.body = status("false", "false", "false");
    first.callback(late);
    EXPECT_TRUE(menu.statuses.empty());
    EXPECT_EQ(account()->getGoogleToken(), "G1");
}

TEST_F(OnlineTest, TheStatusBarHearsItsOwnAnswerInItsOrder) {
    client.getLoginStatus();
    answerLast(
        R"({"google":{"logged_in":true,"name":"Gina"},"facebook":{"logged_in":false,"name":"F\u00e4"},"twitter":{"logged_in":true,"name":"Tom"}})");
    ASSERT_EQ(bar.shown.size(), 1u);
    EXPECT_FALSE(bar.shown[0].facebook);
    EXPECT_EQ(bar.shown[0].facebookName, "F\xC3\xA4");
    EXPECT_TRUE(bar.shown[0].twitter);
    EXPECT_EQ(bar.shown[0].twitterName, "Tom");
    EXPECT_TRUE(bar.shown[0].google);
    EXPECT_EQ(bar.shown[0].googleName, "Gina");
    client.getLoginStatus();
    // The bar leaves while its request is still under way; the count staying at 1 shows that the
    // answer is dropped.
    client.removeStatusBarInstance();
    answerLast(status("true", "true", "true"));
    EXPECT_EQ(bar.shown.size(), 1u);
}

TEST_F(OnlineTest, PicturesComeOnlyTheWayTheServerIsReached) {
    struct Case {
        const char* url;
        bool sent;
    };
    // A picture has to use the scheme of the server, and with an http server it must also lie on
    // this machine. An https address is therefore refused here although it would be accepted from
    // an https server.
    const Case cases[] = {
        {"http://127.0.0.1:8080/avatar/a.png", true},
        {"http://localhost/p.png", true},
        {"https://pictures.example.org/p.png", false},  // the server is http here
        {"http://pictures.example.org/p.png", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const Case& c : cases) {
        sent.clear();
        client.getPicture("r1", c.url);
        client.getStatusPicture("google", c.url);
        // Two requests, because the address goes through both ways of asking: once for a record's
        // row and once for a service in the status panel.
        EXPECT_EQ(sent.size(), c.sent ? 2u : 0u) << c.url;
        if (c.sent) {
            EXPECT_EQ(sent[0].method, engine::HttpRequest::Method::GET);
            EXPECT_EQ(sent[0].tag, menu.menuId + "/r1");
            EXPECT_EQ(sent[1].tag, menu.menuId + "/google/0");
        }
    }
    BuildSettings::overrideServerUrl("https://records.example.org");
    sent.clear();
    client.getPicture("r1", "https://pictures.example.org/p.png");
    client.getPicture("r1", "http://127.0.0.1/p.png");  // the server is https: so must its pictures be
    EXPECT_EQ(sent.size(), 1u);
}
