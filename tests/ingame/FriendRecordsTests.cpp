// The records panel's list of friends' records with the real record server client and canned answers:
// how rows look and where the own run goes among them, which answers show rows, a message or nothing,
// the pictures of the rows, and choosing a friend's run as the ghost (rows and the chosen one never
// outlive what holds them).

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "IngameFixture.h"
#include "app/BuildSettings.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "engine/render/Image.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "ingame/FriendRecord.h"
#include "ingame/FriendRecordList.h"
#include "ingame/OwnRecord.h"
#include "ingame/RecordServerPlay.h"
#include "menu/SpriteButton.h"
#include "online/Communication.h"
#include "support/LogCapture.h"

namespace {

using T = engine::Widget::TouchEventType;

std::string text(const char* key) { return LanguageManager::getInstance()->getStringForKey(key); }

// One element of a "/record/friends/get" answer.
std::string row(const std::string& id, const std::string& name, const std::string& time, bool own = false,
                const std::string& service = "google", const std::string& picture = "http://127.0.0.1:8080/a.png") {
    // Times and the own mark travel as strings, as in "own_record":"true". The arguments are
    // pasted in unescaped, so a quote or backslash in one of them would break the JSON.
    return R"({"service":")" + service + R"(","name":")" + name + R"(","user_pic_url":")" + picture +
           R"(","record":{"record_id":")" + id + R"(","world":"0","stage":"0","level":"0","level_time":")" + time +
           R"(","own_record":")" + (own ? "true" : "false") + R"("}})";
}

// The ghost is JSON carried inside a JSON string, so its quotes are escaped: {"ghost":[]} is sent
// as {\"ghost\":[]}. Nothing else is escaped, so a ghost with backslashes or line breaks would not
// survive.
std::string recordAnswer(const std::string& id, const std::string& time, const std::string& ghost) {
    std::string escaped;
    for (char c : ghost) escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    return R"({"record_id":")" + id + R"(","world":"0","stage":"0","level":"0","level_time":")" + time +
           R"(","ghost":")" + escaped + R"("})";
}

// Gets real PNG bytes by saving an image to a temporary file and reading it back, in binary mode
// so that no byte is translated on the way.
std::string pngBytes(int width, int height) {
    engine::Image image;
    image.initWithPixels(width, height, std::vector<uint8_t>(size_t(width * height * 4), 200));
    const std::string path = engine::test::makeTempDir("friend-png") + "/p.png";
    EXPECT_TRUE(image.saveToPNG(path));
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The client under test is real, but its sender merely stores requests in `sent`. A test answers
// by running a stored request's callback, so it decides when, in what order and how often answers
// arrive.
class FriendRecordsTest : public ingametest::IngameFixture {
protected:
    void SetUp() override {
        IngameFixture::SetUp();
        _savedServer = BuildSettings::serverUrl();
        // The plain http scheme matters as well as the address: the picture test expects an https
        // picture not to be requested from this server.
        BuildSettings::overrideServerUrl("http://127.0.0.1:8080");
    }
    void TearDown() override {
        // The game's own teardown runs while the overridden address still holds; the saved one is
        // put back last.
        IngameFixture::TearDown();
        BuildSettings::overrideServerUrl(_savedServer);
    }

    // A signed-in player's start menu over level (0, 0, 0), its records panel open and asking.
    IngameMenu* openRecords(float ownTime = 0.f) {
        // Everything the menu reads about the player is stored before the game is created. An own
        // time of 0 stores neither time nor ghost, which stands for a player without a run here.
        GameConfiguration* configuration = GameConfiguration::get();
        configuration->setGoogleToken("G");
        if (ownTime > 0.f) {
            configuration->setLevelTime(0, 0, 0, ownTime);
            configuration->setGhost(0, 0, 0, ingametest::kGhost);
        }
        game = Game::create(0, 0, 0, &live, gametest::fixtureLevel("corridor_finish.svg"));
        if (!game) return nullptr;
        scene()->addChild(game);
        // The menu appears some frames after the game is added, so frames are run until its
        // account layer shows, 120 at most.
        framesUntil([&] { return menuOf(game) && menuOf(game)->getAccountLayer()->isVisible(); }, 120);
        IngameMenu* menu = menuOf(game);
        // Opening the panel sends the friends request, so callers can answer it as soon as this
        // function returns.
        menu->popUpRecord(nullptr, T::ENDED);
        settle();
        return menu;
    }
    // The request sent last to `path`.
    engine::HttpRequest* lastTo(const std::string& path) {
        // The search runs from the newest request back. The result points into `sent`, so it is
        // good only until another request is stored or the vector is cleared; a test that sends
        // more in between copies the request first.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->url.ends_with(path)) return &*it;
        }
        return nullptr;
    }
    // Builds the response by hand and runs the callback before returning, so its effects can be
    // checked on the next line. Statuses 200 to 299 count as success; the body is passed on for
    // the others too. A null request ends this helper, not the calling test.
    static void answer(engine::HttpRequest* request, const std::string& body, long status = 200) {
        ASSERT_NE(request, nullptr);
        engine::HttpResponse response;
        response.tag = request->tag;
        response.responseCode = status;
        response.succeeded = status >= 200 && status < 300;
        response.body = body;
        if (!response.succeeded) response.errorBuffer = "HTTP status " + std::to_string(status);
        // The callback is not used up, so one request can be answered several times, first badly
        // and then well.
        request->callback(response);
    }
    // The request is looked up at the time of answering, so this always answers the newest one.
    void answerFriends(const std::string& body, long status = 200) {
        answer(lastTo("/record/friends/get"), body, status);
    }

    // What the list shows, top to bottom: a friend's time, "own", "refresh"; or the message's text.
    static std::vector<std::string> shown(const FriendRecordList* list) {
        // A message takes precedence over rows. With neither a message nor a list, as while
        // loading, the result is empty.
        if (list->getMessage()) return {list->getMessage()->getString()};
        std::vector<std::string> items;
        if (!list->getListView()) return items;
        for (engine::Widget* item : list->getListView()->getItems()) {
            // A list item wraps its content as its first child, and the kind of that child tells
            // the rows apart.
            engine::Node* content = item->getChildren().at(0);
            if (auto* friendRow = dynamic_cast<FriendRecord*>(content)) {
                items.push_back(friendRow->getLevelTime());
            } else if (dynamic_cast<OwnRecord*>(content)) {
                items.push_back("own");
            } else {
                // Whatever is neither a friend's row nor the own one is counted as the refresh
                // item.
                items.push_back("refresh");
            }
        }
        return items;
    }
    // Looks at direct children alone and keeps their order; the row test relies on the name coming
    // first and the time second.
    static std::vector<engine::Label*> labelsOf(const engine::Node* node) {
        std::vector<engine::Label*> labels;
        for (engine::Node* child : node->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) labels.push_back(label);
        }
        return labels;
    }

    // The order of these members matters: each one uses those above it, the client storing into
    // `sent`, `play` pointing to the client and `live` to `play`. Destruction runs the other way,
    // so none outlives what it uses.
    std::vector<engine::HttpRequest> sent;
    Communication client{[this](engine::HttpRequest request) { sent.push_back(std::move(request)); }};
    RecordServerPlay play{&client};
    IngameScreens live{IngameServices{&navigation, &play, &sharePages}};
    Game* game = nullptr;

private:
    std::string _savedServer;
};

TEST_F(FriendRecordsTest, TheOwnRunStandsInFrontOfTheFirstFriendWhoIsSlowerToTwoDecimals) {
    // In the first case 12.345 counts as 12.35, a tie with B, and the own run goes behind B and in
    // front of 20.00. Compared unrounded, it would stand before B. In the second, the server's own
    // entry is shown as a plain row and no separate "own" is added.
    struct Case {
        const char* what;
        float ownTime;
        std::vector<std::string> answer;
        std::vector<std::string> shown;
    } cases[] = {
        {"between",
         12.345f,
         {row("a", "A", "11.50"), row("b", "B", "12.35"), row("c", "C", "20.00")},
         {"11.50", "12.35", "own", "20.00", "refresh"}},
        {"the server lists the own record before a slower friend",
         12.345f,
         {row("a", "A", "11.50"), row("o", "Me", "12.35", true), row("c", "C", "20.00")},
         {"11.50", "12.35", "20.00", "refresh"}},
        {"slowest", 30.f, {row("a", "A", "11.50"), row("b", "B", "12.35")}, {"11.50", "12.35", "own", "refresh"}},
        {"fastest", 5.f, {row("a", "A", "11.50")}, {"own", "11.50", "refresh"}},
        {"no own time", 0.f, {row("a", "A", "11.50"), row("b", "B", "12.35")}, {"11.50", "12.35", "refresh"}},
        {"an empty list is the own run", 9.f, {}, {"own", "refresh"}},
        {"an empty list without an own run", 0.f, {}, {text("record_list_no_records_found")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IngameMenu* menu = openRecords(c.ownTime);
        ASSERT_NE(menu, nullptr);
        std::string body = "[";
        // The comma goes in front of each element but the first, so a case without rows sends
        // "[]".
        for (size_t i = 0; i < c.answer.size(); ++i) body += (i ? "," : "") + c.answer[i];
        answerFriends(body + "]");
        EXPECT_EQ(shown(menu->getFriendRecordList()), c.shown);
        // Each case needs a fresh start. The game leaves before its store is replaced, and the new
        // directory forgets the own time: otherwise the 5 seconds of "fastest" would show up in
        // "no own time". Clearing `sent` keeps old requests from being answered.
        game->removeFromParent();
        frame();
        engine::UserDefault::destroyInstance();
        engine::UserDefault::setDataDirectory(engine::test::makeTempDir("friends-case"));
        sent.clear();
    }
}

TEST_F(FriendRecordsTest, AnswersThatAreNoListShowTheirMessage) {
    // All but the last answer arrive with status 200, so their content alone must lead to the
    // message. Names and times have to be strings: 5 or 1.0 without quotes is refused, not
    // converted.
    struct Case {
        const char* what;
        std::string body;
        long status;
        std::string shown;
    } cases[] = {
        {"an object", R"({"error":"nope"})", 200, text("record_list_no_records_found")},
        {"no JSON", "<html>", 200, text("record_list_no_records_found")},
        {"a name that is a number",
         R"([{"service":"google","name":5,"user_pic_url":"","record":{"record_id":"a","world":"0","stage":"0",)"
         R"("level":"0","level_time":"1.00","own_record":"false"}}])",
         200, text("record_list_no_records_found")},
        {"a time that is a number",
         R"([{"service":"google","name":"A","user_pic_url":"","record":{"record_id":"a","world":"0","stage":"0",)"
         R"("level":"0","level_time":1.0,"own_record":"false"}}])",
         200, text("record_list_no_records_found")},
        {"a record that is an array", R"([{"service":"google","name":"A","user_pic_url":"","record":[]}])", 200,
         text("record_list_no_records_found")},
        {"a server error", "[]", 500, text("record_list_failed_connection")},
    };
    // An own run of 4 seconds is stored, yet a bad answer shows the message alone. This differs
    // from an empty list, which does show the own run.
    IngameMenu* menu = openRecords(4.f);
    FriendRecordList* list = menu->getFriendRecordList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->requestRecords();
        EXPECT_TRUE(list->getLoadingIcon()->isVisible());
        answerFriends(c.body, c.status);
        EXPECT_EQ(shown(list), std::vector<std::string>{c.shown});
        EXPECT_FALSE(list->getLoadingIcon()->isVisible());
        // Beside a message the separate refresh button is offered; with a list it is hidden,
        // because the list ends with its own refresh item.
        EXPECT_TRUE(list->getRefreshButton()->isVisible());
    }
    // And a list again after a message: no message stays behind it.
    list->requestRecords();
    answerFriends("[" + row("a", "A", "3.00") + "]");
    // The own 4 seconds are slower than 3.00, so the own row follows.
    EXPECT_EQ(shown(list), (std::vector<std::string>{"3.00", "own", "refresh"}));
    EXPECT_FALSE(list->getRefreshButton()->isVisible());
}

TEST_F(FriendRecordsTest, EveryRequestStartsFromLoadingAndOnlyTheLatestAnswerCounts) {
    IngameMenu* menu = openRecords(4.f);
    FriendRecordList* list = menu->getFriendRecordList();
    answerFriends("[" + row("a", "A", "3.00") + "]");
    ASSERT_NE(list->getListView(), nullptr);

    list->requestRecords();
    // This is a copy, because the next requestRecords stores another request and may move the
    // vector's contents, leaving a pointer dangling.
    engine::HttpRequest first = *lastTo("/record/friends/get");
    EXPECT_EQ(list->getListView(), nullptr) << "no list stacked under the next one";
    EXPECT_TRUE(list->getFriendRecords().empty());
    EXPECT_TRUE(list->getLoadingIcon()->isVisible());
    list->requestRecords();
    // The first request is answered after the second was sent. Its row must not appear, and the
    // loading icon must stay for the answer still due.
    answer(&first, "[" + row("old", "Old", "1.00") + "]");
    EXPECT_TRUE(shown(list).empty()) << "the answer to an earlier request changes nothing";
    EXPECT_TRUE(list->getLoadingIcon()->isVisible());
    answerFriends("[" + row("new", "New", "2.00") + "]");
    EXPECT_EQ(shown(list), (std::vector<std::string>{"2.00", "own", "refresh"}));
}

TEST_F(FriendRecordsTest, AnAnswerAfterTheMenuLeftChangesNothing) {
    testsupport::LogCapture log;
    openRecords(4.f);
    // The request is kept by value, so its callback can still run after the game that caused it is
    // gone.
    engine::HttpRequest request = *lastTo("/record/friends/get");
    // Removing the game is not enough: the frame and the cleared pool drop references still held
    // for later, so the menu and its list are really destroyed before the answers come.
    game->removeFromParent();
    frame();
    engine::AutoreleasePool::current().clear();
    EXPECT_FALSE(client.hasMenu());
    answer(&request, "[" + row("a", "A", "3.00") + "]");  // would touch the freed list
    // The failure path is tried too, since it would reach for the same list to show its message.
    answer(&request, "[]", 500);
    EXPECT_FALSE(log.contains("Records list"));
}

TEST_F(FriendRecordsTest, ARowShowsItsFriendAndAsksForThePicture) {
    const std::string longName = "Ærønautics Ünlimitedøx";  // 26 bytes; the 24th is the first half of "ø"
    // No own time is given, so the rows checked below are all friends'.
    IngameMenu* menu = openRecords();
    answerFriends("[" + row("r1", longName, "11.5", false, "facebook", "http://127.0.0.1:8080/p1.png") + "," +
                  row("r2", "Exactly24BytesLongName12", "20", false, "twitter") + "," +
                  row("r3", "Gus", "33.333", false, "other") + "]");
    const std::vector<FriendRecord*> rows = menu->getFriendRecordList()->getFriendRecords();
    ASSERT_EQ(rows.size(), 3u);
    const engine::Color3B stage = GameConfiguration::get()->getStageColor(0);
    struct Expected {
        std::string name, time;
        bool first;
    } expected[] = {
        {"Ærønautics Ünlimited...", "11.50", true},
        {"Exactly24BytesLongName12", "20.00", false},
        {"Gus", "33.33", false},
    };
    // The names cover the 24-byte limit: exactly 24 bytes stay whole, while the 26-byte name is
    // cut after 23, before the "ø", so no half character is left. Times get two decimals whatever
    // the server sent: "11.5" becomes 11.50 and "33.333" becomes 33.33.
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        FriendRecord* r = rows[i];
        EXPECT_EQ(r->isFirst(), expected[i].first);
        EXPECT_EQ(r->getContentSize(), engine::Size(300.f, 100.f));
        EXPECT_EQ(r->getBackground()->getName(), "background");
        const auto labels = labelsOf(r);
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0]->getString(), expected[i].name);
        EXPECT_EQ(labels[0]->getAnchorPoint(), engine::Vec2::ZERO);
        EXPECT_EQ(labels[0]->getPosition(), engine::Vec2(6.f, 5.f)) << "lower-left corner";
        EXPECT_EQ(labels[0]->getColor(), stage);
        EXPECT_EQ(labels[1]->getString(), expected[i].time);
        EXPECT_EQ(labels[1]->getFontSize(), 50.f);
        EXPECT_EQ(labels[1]->getPosition(), engine::Vec2(170.f, 65.f));
        // The frame: gold for the fastest, else the stage colour.
        auto* frameTile = dynamic_cast<engine::Sprite*>(r->getChildren().at(1));
        // The frame is found by its place, second among the row's children, so a change in the
        // order in which a row adds them shows up here.
        ASSERT_NE(frameTile, nullptr);
        EXPECT_EQ(frameTile->getColor(), expected[i].first ? engine::Color3B(255, 215, 0) : stage);
        EXPECT_TRUE(r->getLoadingIcon()->isVisible());
        EXPECT_EQ(r->getPicture(), nullptr);
    }
    // One picture per row, tagged with the menu and the row.
    std::vector<std::string> pictures;
    // `sent` also holds the friends request, so the pictures are picked out by their ending. They
    // keep the order of the rows.
    for (const engine::HttpRequest& request : sent) {
        if (request.url.ends_with(".png")) pictures.push_back(request.tag + " " + request.url);
    }
    // The menu's id and the row's id joined by a slash make up the tag, as in id/r1. The service
    // plays no part: the row of "other" asks as well.
    const std::string id = menu->getMenuId();
    EXPECT_EQ(pictures,
              (std::vector<std::string>{id + "/r1 http://127.0.0.1:8080/p1.png", id + "/r2 http://127.0.0.1:8080/a.png",
                                        id + "/r3 http://127.0.0.1:8080/a.png"}));
}

TEST_F(FriendRecordsTest, APictureReachesItsRowOnlyWhenItIsOne) {
    IngameMenu* menu = openRecords();
    answerFriends("[" + row("r1", "A", "1.00", false, "google", "http://127.0.0.1:8080/p1.png") + "," +
                  row("r2", "B", "2.00", false, "google", "https://elsewhere.example/p2.png") + "]");
    const std::vector<FriendRecord*> rows = menu->getFriendRecordList()->getFriendRecords();
    ASSERT_EQ(rows.size(), 2u);
    engine::HttpRequest* p1 = nullptr;
    for (engine::HttpRequest& request : sent) {
        // This points into `sent`, so no new request may be stored while p1 is in use.
        if (request.url.ends_with("p1.png")) p1 = &request;
        EXPECT_FALSE(request.url.ends_with("p2.png")) << "only the record server's scheme";
    }
    ASSERT_NE(p1, nullptr);
    const std::string png = pngBytes(120, 80);
    // The same request is answered three times. Half a file fails although its status is 200, the
    // whole file fails because of the 404, and the last answer still succeeds, so a failure does
    // not close the row to a later picture.
    answer(p1, png.substr(0, png.size() / 2));
    EXPECT_EQ(rows[0]->getPicture(), nullptr) << "a cut picture leaves the placeholder";
    answer(p1, png, 404);
    EXPECT_EQ(rows[0]->getPicture(), nullptr);
    answer(p1, png);
    ASSERT_NE(rows[0]->getPicture(), nullptr);
    // Each side is brought to 60 separately: 60 / 120 is 0.5 and 60 / 80 is 0.75.
    EXPECT_FLOAT_EQ(rows[0]->getPicture()->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(rows[0]->getPicture()->getScaleY(), 0.75f);
    EXPECT_EQ(rows[0]->getPicture()->getPosition(), FriendRecord::PICTURE_POSITION);
    EXPECT_FALSE(rows[0]->getLoadingIcon()->isVisible());
    EXPECT_EQ(rows[1]->getPicture(), nullptr);

    // A picture without pixels is refused by the row itself; one for no shown row is dropped.
    rows[1]->setPicture(nullptr);
    // The sprite has a valid texture but a size of zero, from which no finite scale to 60 could be
    // worked out.
    engine::Sprite* sizeless = engine::Sprite::createWithTexture(rows[0]->getPicture()->getTexture());
    sizeless->setContentSize(engine::Size::ZERO);
    rows[1]->setPicture(sizeless);
    EXPECT_EQ(rows[1]->getPicture(), nullptr);
    EXPECT_TRUE(rows[1]->getLoadingIcon()->isVisible());
    // The id matches no row, so the call must pass without effect on the row that is still
    // waiting.
    menu->getFriendRecordList()->setPicture("nobody", rows[0]->getPicture());
    EXPECT_EQ(rows[1]->getPicture(), nullptr);
}

TEST_F(FriendRecordsTest, AFriendsRunIsFetchedWhenTappedAndRacedWhenItsAnswerMatches) {
    IngameMenu* menu = openRecords(40.f);
    answerFriends("[" + row("r1", "Alice in Wonderland!", "11.50") + "," + row("r2", "Bob", "12.00") + "]");
    FriendRecordList* list = menu->getFriendRecordList();
    FriendRecord* alice = list->findFriendRecord("r1");
    ASSERT_NE(alice, nullptr);
    alice->getRecord(nullptr, T::BEGAN);
    EXPECT_EQ(lastTo("/record/get"), nullptr) << "touch ended only";
    tapNode(alice->getBackground());
    EXPECT_EQ(menu->getActiveFriendRow(), alice);
    EXPECT_TRUE(menu->getGhostSpinner()->isVisible());
    engine::HttpRequest* request = lastTo("/record/get");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->body, "record_id=r1");

    // An answer for another row, and a ghost the reader refuses, race nothing.
    answer(request, recordAnswer("r2", "12.00", ingametest::kGhost));
    // The answer just given holds a good ghost but names r2 while r1 is awaited, so it is ignored
    // and the spinner keeps turning.
    EXPECT_FALSE(game->hasGhost());
    EXPECT_TRUE(menu->getGhostSpinner()->isVisible()) << "still waiting for its own";
    // Here the id matches, but the ghost has no points. This ends the attempt, and the name label
    // shows the failure text.
    answer(request, recordAnswer("r1", "11.4", R"({"ghost":[]})"));
    EXPECT_FALSE(game->hasGhost());
    EXPECT_EQ(menu->getGhostNameLabel()->getString(), text("login_dialog_failed_loading"));

    // A failed row can be tapped again, which sends a new request. Its answer says 11.4 where the
    // list said 11.50, and the ghost takes the record's time.
    tapNode(alice->getBackground());
    answer(lastTo("/record/get"), recordAnswer("r1", "11.4", ingametest::kGhost));
    ASSERT_TRUE(game->hasGhost());
    EXPECT_EQ(game->getGhost().getName(), "Alice in Wonderland!");
    // The game keeps name and time as received; the menu's labels shorten the name after 16 bytes
    // and write the time as 11.40.
    EXPECT_EQ(game->getGhost().getLevelTime(), "11.4");
    EXPECT_EQ(game->getGhost().getGhost(), ingametest::kGhost);
    EXPECT_EQ(menu->getGhostNameLabel()->getString(), "Alice in Wonderl...");
    EXPECT_EQ(menu->getGhostTimeLabel()->getString(), text("ingame_ghost_time") + "11.40");
    EXPECT_EQ(alice->getGhost(), ingametest::kGhost) << "kept in the row";

    // Bob's ghost fails: Alice's stays in the game.
    tapNode(list->findFriendRecord("r2")->getBackground());
    // The status is 200, but the body is no record, so the ghost already chosen is not replaced.
    answer(lastTo("/record/get"), R"({"error":"no such record"})");
    EXPECT_EQ(game->getGhost().getName(), "Alice in Wonderland!");
}

TEST_F(FriendRecordsTest, TheChosenRowOutlivesARefreshAndEndsWithTheOwnGhostOrNone) {
    IngameMenu* menu = openRecords(40.f);
    FriendRecordList* list = menu->getFriendRecordList();
    answerFriends("[" + row("r1", "Alice", "11.50") + "]");
    tapNode(list->findFriendRecord("r1")->getBackground());
    // Copied, since asking for the list again stores another request before this one is answered.
    engine::HttpRequest fetch = *lastTo("/record/get");
    // The list is asked again (its rows go) while the record is on its way.
    list->requestRecords();
    answerFriends("[" + row("r9", "Zed", "9.00") + "]");
    // The frames and the cleared pool let go of the old rows, so that r1 would be destroyed by now
    // if the list alone had held it.
    frames(2);
    engine::AutoreleasePool::current().clear();
    ASSERT_EQ(list->findFriendRecord("r1"), nullptr);
    // The list no longer knows r1, yet the answer still finds its row, because the chosen row is
    // held apart from the list.
    answer(&fetch, recordAnswer("r1", "11.5", ingametest::kGhost));
    ASSERT_TRUE(game->hasGhost());
    EXPECT_EQ(game->getGhost().getName(), "Alice");

    // The own ghost, or none, ends the friend's: a late answer for the row changes nothing then.
    const std::string other = R"({"ghost":[{"t":0,"x":1,"y":1,"r":0,"b":false},{"t":9,"x":9,"y":9,"r":0,"b":false}]})";
    struct Ending {
        const char* what;
        std::function<void()> choose;
        std::string ghostAfter;
    } endings[] = {
        {"own", [&] { menu->setOwnGhost(text("own_record_label"), "40", ingametest::kGhost); },
         text("own_record_label")},
        {"none", [&] { menu->removeGhost(nullptr, T::ENDED); }, "no ghost"},
    };
    // The second round starts with the own ghost left in the game by the first, so "none" has a
    // ghost to remove.
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        tapNode(list->findFriendRecord("r9")->getBackground());
        // The request must be taken after the tap and before the ending, so that it belongs to a
        // row that is no longer chosen when the answer comes.
        engine::HttpRequest late = *lastTo("/record/get");
        ending.choose();
        EXPECT_EQ(menu->getActiveFriendRow(), nullptr);
        // The name is noted before the late answer, which separates two failures: an ending that
        // did not take hold, and an answer that overrode it with "Zed".
        const std::string before = game->hasGhost() ? game->getGhost().getName() : "no ghost";
        answer(&late, recordAnswer("r9", "9.0", other));
        EXPECT_EQ(before, ending.ghostAfter);
        EXPECT_EQ(game->hasGhost() ? game->getGhost().getName() : "no ghost", ending.ghostAfter);
    }
}

}  // namespace
