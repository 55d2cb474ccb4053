// The account status bar of the menus: the closed strip, opening with and without a stored token,
// what the record server's status answer shows, signing in and out, and the tint (of the sign-in
// dialog too, while it is there).

#include "online/StatusBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AssetLoading.h"
#include "app/BuildSettings.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "game/GameFixture.h"
#include "online/Communication.h"
#include "online/FakeWebViews.h"
#include "online/LoginDialog.h"
#include "online/SignIn.h"
#include "online/UploadQueue.h"

namespace {

using engine::Vec2;
using T = engine::Widget::TouchEventType;
// Lets the tests loop over the services. The enum value also serves as the column number when the
// logos' places are checked.
constexpr StatusBar::Service kServices[] = {StatusBar::GOOGLE, StatusBar::FACEBOOK, StatusBar::TWITTER};

// The expected words are looked up as the bar's own are, so the tests do not depend on the
// language in use.
std::string text(const char* key) { return LanguageManager::getInstance()->getStringForKey(key); }

// Puts a bar in the scene with a client that keeps its requests in `sent` instead of sending them.
// A test answers a request by calling the callback stored with it, so the bar's states before and
// after an answer can be checked one after the other.
class StatusBarTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        gametest::GameFixture::SetUp();
        // The server address is shared by the whole process. It is kept here and put back in
        // TearDown, or later tests would run with this one.
        _savedServer = BuildSettings::serverUrl();
        BuildSettings::overrideServerUrl("http://127.0.0.1:8080");
    }
    void TearDown() override {
        gametest::GameFixture::TearDown();
        BuildSettings::overrideServerUrl(_savedServer);
    }
    void warmUpMore() override {
        // Static, because each test has a fixture object of its own and the warm-up is needed once
        // per process.
        static bool warm = false;
        if (warm) return;
        warm = true;
        // The menus' sheet (the bar lies in the menus) and the bar's glyphs, before objects are counted.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            "UserInterface/menu.plist", getCompressedTexturePath("UserInterface/menu"));
        StatusBar* bar = StatusBar::create(0.f, &client);
        ASSERT_NE(bar, nullptr);
        engine::Director::getInstance()->getRunningScene()->addChild(bar);
        // The handler acts on the end of a touch and does without the sender, which is why null
        // can be passed here and in the tests below.
        bar->toggle(nullptr, T::ENDED);
        // Shows a signed-in name as well as the signed-out text, so that the glyphs of both are
        // made now.
        bar->setStatus(true, "Warm-up Name 1234", false, "", true, "x");
        frames(2);
        bar->removeFromParent();
        // Drops whatever the warm-up bar may have asked for, since tests count the requests from
        // zero.
        sent.clear();
        engine::AutoreleasePool::current().clear();
    }

    // The scene holds the bar; a null one is returned as it is, for the test to assert on.
    StatusBar* makeBar(float yOffset = 0.f) {
        StatusBar* bar = StatusBar::create(yOffset, &client);
        if (bar) scene()->addChild(bar);
        return bar;
    }
    // The status answer to the request sent last.
    void answerStatus(const std::string& body) {
        // Guards the back() calls below, which are undefined on an empty list. The assertion
        // leaves this helper only, not the calling test.
        ASSERT_FALSE(sent.empty());
        engine::HttpResponse response;
        response.tag = sent.back().tag;
        response.responseCode = 200;
        response.succeeded = true;
        response.body = body;
        // Runs the client's handling at once, so the bar can be checked on the next line without a
        // frame.
        sent.back().callback(response);
    }
    // Writes `logged_in` as a real JSON boolean. The name goes in unescaped, so it must not
    // contain a quote or a backslash.
    static std::string service(bool loggedIn, const std::string& name) {
        return std::string(R"({"logged_in":)") + (loggedIn ? "true" : "false") + R"(,"name":")" + name +
               R"(","user_pic_url":""})";
    }
    // The name label's left edge, in the strip's units.
    static float leftEdge(const engine::Label* label) {
        // The label is placed by its centre, so its x changes with the width of the text. A label
        // 200 wide at x = 300 starts at 200. The tests compare this edge because it must stay put
        // when the name changes.
        return label->getPositionX() - label->getContentSize().width / 2.f;
    }

    testsupport::FakeWebViews webViews;
    std::vector<engine::HttpRequest> sent;
    // The function writes into `sent` through `this`. `sent` is declared first and so destroyed
    // last, which means the list exists for as long as the client can use it.
    Communication client{[this](engine::HttpRequest request) { sent.push_back(std::move(request)); }};

private:
    std::string _savedServer;
};

// Tried without an offset and with -40, which moves the strip down and nothing else. A bar is
// removed before the next one is made, so the client has one at a time.
TEST_F(StatusBarTest, ClosedOnlyTheStripsEndWithTheUserButtonShows) {
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    for (float yOffset : {0.f, -40.f}) {
        StatusBar* bar = makeBar(yOffset);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(client.hasStatusBar());
        EXPECT_FALSE(bar->isOpen());
        EXPECT_EQ(bar->getStrip()->getContentSize(), engine::Size(900.f, 100.f));
        // The strip is 900 wide and placed by its centre. On 1280 × 720 that centre is (1630,
        // 670), so the left edge is at 1180 and 100 units show; with the offset of -40 the height
        // is 630.
        EXPECT_EQ(bar->getStrip()->getPosition(), Vec2(visible.width + 350.f, visible.height - 50.f + yOffset));
        EXPECT_TRUE(bar->getUserButton()->isVisible());
        EXPECT_FLOAT_EQ(bar->getUserButton()->getScale(), 0.6f);
        const engine::Size user = bar->getUserButton()->getContentSize();
        EXPECT_EQ(bar->getUserButton()->getPosition(), Vec2(user.width / 2.f + 2.f, user.height / 2.f - 15.f));
        EXPECT_FALSE(bar->getCollapseButton()->isVisible());
        // Visibility and touch are separate settings, and both are checked for the hidden buttons.
        EXPECT_FALSE(bar->getCollapseButton()->isTouchEnabled());
        EXPECT_FALSE(bar->getSpinner()->isVisible());
        EXPECT_EQ(bar->getSpinner()->getName(), "loadingIcon");
        // The logos are measured from the user button: the first is 70 to the right and 15 up, the
        // next two 265 and 530 further on.
        const Vec2 google = bar->getUserButton()->getPosition() + Vec2(70.f, 15.f);
        for (StatusBar::Service s : kServices) {
            SCOPED_TRACE(s);
            EXPECT_EQ(bar->getLogo(s)->getPosition(), google + Vec2(265.f * static_cast<float>(s), 0.f));
            EXPECT_FLOAT_EQ(bar->getLogo(s)->getScale(), 0.3f);
            EXPECT_FALSE(bar->getLogo(s)->isVisible());
            EXPECT_FALSE(bar->getNameLabel(s)->isVisible());
            for (engine::Button* button : {bar->getLoginButton(s), bar->getLogoutButton(s)}) {
                EXPECT_FALSE(button->isVisible());
                EXPECT_FALSE(button->isTouchEnabled());
                EXPECT_EQ(button->getTitleFontSize(), 28.f);
            }
            EXPECT_EQ(bar->getLoginButton(s)->getTitleText(), text("social_login"));
            EXPECT_EQ(bar->getLogoutButton(s)->getTitleText(), text("social_logout"));
        }
        bar->removeFromParent();
        EXPECT_FALSE(client.hasStatusBar()) << "a bar that left the scene gets no answer";
    }
}

// Follows the strip through a whole opening and closing for a player with a user id but no token.
TEST_F(StatusBarTest, OpeningWithoutATokenAsksNothingAndOffersEverySignIn) {
    GameConfiguration* account = GameConfiguration::get();
    account->setUserId("user-7");
    StatusBar* bar = makeBar();
    const float x = bar->getInnerLayer()->getPositionX();
    bar->toggle(bar->getUserButton(), T::BEGAN);
    EXPECT_FALSE(bar->isOpen()) << "touch ended only";
    // A real tap on the button's middle, converted from the button's own space to the screen, so
    // the touch has to find its way to the handler.
    tap(bar->getUserButton()->convertToWorldSpace(
        Vec2(bar->getUserButton()->getContentSize().width / 2.f, bar->getUserButton()->getContentSize().height / 2.f)));
    ASSERT_TRUE(bar->isOpen());
    // Without a stored token there is nothing to ask the server, so the sign-in buttons appear at
    // once and the spinner stays hidden.
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(bar->getSpinner()->isVisible());
    for (StatusBar::Service s : kServices) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(bar->getLogo(s)->isVisible());
        EXPECT_EQ(bar->getNameLabel(s)->getString(), text("social_not_logged_in"));
        EXPECT_FLOAT_EQ(leftEdge(bar->getNameLabel(s)), bar->getLogo(s)->getPositionX() + 20.f);
        EXPECT_TRUE(bar->getLoginButton(s)->isVisible());
        EXPECT_TRUE(bar->getLoginButton(s)->isTouchEnabled());
        EXPECT_EQ(bar->getLoginButton(s)->getPosition(), bar->getNameLabel(s)->getPosition() + Vec2(0.f, -30.f));
        EXPECT_FALSE(bar->getLogoutButton(s)->isVisible());
    }
    EXPECT_EQ(account->getUserId(), "user-7") << "nothing stored is cleared";

    frames(20);
    // On a 1280 wide screen the strip's edges go from 1180 and 2080 to 380 and 1280, so its right
    // end meets the screen's edge.
    EXPECT_FLOAT_EQ(bar->getInnerLayer()->getPositionX(), x - 800.f) << "the whole strip on screen";
    EXPECT_TRUE(bar->getCollapseButton()->isVisible());
    EXPECT_FALSE(bar->getUserButton()->isVisible());

    // The same handler closes the strip when it is open; the collapse button has meanwhile taken
    // the place of the user button.
    bar->toggle(bar->getCollapseButton(), T::ENDED);
    frames(20);
    EXPECT_FALSE(bar->isOpen());
    EXPECT_FLOAT_EQ(bar->getInnerLayer()->getPositionX(), x);
    for (StatusBar::Service s : kServices) {
        EXPECT_FALSE(bar->getLogo(s)->isVisible());
        EXPECT_FALSE(bar->getNameLabel(s)->isVisible());
        EXPECT_FALSE(bar->getLoginButton(s)->isTouchEnabled());
    }
}

// A stored token makes the bar ask the server on opening. The answer then decides, service by
// service, between a name with a sign-out button and the signed-out text with a sign-in button.
TEST_F(StatusBarTest, TheServersAnswerShowsTheSignedInNamesCutAtACharacter) {
    GameConfiguration* account = GameConfiguration::get();
    account->setGoogleToken("g-token");
    account->setTwitterToken("t-token");
    account->setTwitterTokenSecret("t-secret");
    // Names are limited to 17 bytes, not 17 letters; a longer one is cut there and gets "...".
    // "Eighteen_BytesAbcd" has 18 bytes and loses its "d". In the last name the third "Ü" takes
    // bytes 17 and 18, so a cut at 17 would leave half a letter; the text ends after byte 16
    // instead.
    struct Case {
        std::string name, shown;
    } cases[] = {
        {"Exactly17BytesAbc", "Exactly17BytesAbc"},
        {"Eighteen_BytesAbcd", "Eighteen_BytesAbc..."},
        {"Zoë Østergaard-Li", "Zoë Østergaard-..."},  // 19 bytes, two of them letters of two bytes
        {"Ümlaut Ümlaut Üml", "Ümlaut Ümlaut ..."},   // "Ü" would end at byte 18: left out whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusBar* bar = makeBar();
        bar->toggle(nullptr, T::ENDED);
        // One opening sends one request. The list is emptied at the end of each round, so the
        // count holds for the next name too.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].url, "http://127.0.0.1:8080/user/status/get");
        EXPECT_TRUE(bar->getSpinner()->isVisible()) << "until the server answers";
        // Gives the three services three different answers: a boolean true, a boolean false, and
        // for Twitter the text "true", which must not pass for the boolean.
        answerStatus(R"({"google":)" + service(true, c.name) + R"(,"facebook":)" + service(false, "") +
                     R"(,"twitter":{"logged_in":"true","name":"Tw","user_pic_url":""}})");
        EXPECT_FALSE(bar->getSpinner()->isVisible());
        EXPECT_EQ(bar->getNameLabel(StatusBar::GOOGLE)->getString(), c.shown);
        // Holds for the cut names as well as the whole one: the label is placed anew for the width
        // of its text.
        EXPECT_FLOAT_EQ(leftEdge(bar->getNameLabel(StatusBar::GOOGLE)),
                        bar->getLogo(StatusBar::GOOGLE)->getPositionX() + 20.f);
        EXPECT_TRUE(bar->getLogoutButton(StatusBar::GOOGLE)->isTouchEnabled());
        EXPECT_FALSE(bar->getLoginButton(StatusBar::GOOGLE)->isVisible());
        for (StatusBar::Service s : {StatusBar::FACEBOOK, StatusBar::TWITTER}) {
            EXPECT_EQ(bar->getNameLabel(s)->getString(), text("social_not_logged_in")) << s;
            EXPECT_TRUE(bar->getLoginButton(s)->isTouchEnabled()) << s;
        }
        // "logged_in" as the text "true" is no sign-in, but no reason to forget the token either.
        EXPECT_EQ(account->getTwitterToken(), "t-token");
        // The next name gets a new bar, closed again and with no status from this round.
        bar->removeFromParent();
        sent.clear();
    }
}

// Starts with two services signed in and signs them out one by one, so that both the middle state
// and the last one can be checked.
TEST_F(StatusBarTest, SigningOutForgetsTheTokenAndTheUserIdGoesWithTheLastOne) {
    GameConfiguration* account = GameConfiguration::get();
    account->setUserId("user-7");
    account->setGoogleToken("g-token");
    account->setTwitterToken("t-token");
    account->setTwitterTokenSecret("t-secret");
    StatusBar* bar = makeBar();
    bar->toggle(nullptr, T::ENDED);
    answerStatus(R"({"google":)" + service(true, "Gina") + R"(,"facebook":)" + service(false, "") + R"(,"twitter":)" +
                 service(true, "@tom") + "}");
    // Drops the status request, so that the check at the end sees only what signing out might
    // send.
    sent.clear();

    bar->googleLogoutPressed(nullptr, T::BEGAN);
    EXPECT_EQ(account->getGoogleToken(), "g-token") << "touch ended only";
    bar->googleLogoutPressed(nullptr, T::ENDED);
    EXPECT_EQ(account->getGoogleToken(), "");
    EXPECT_EQ(account->getUserId(), "user-7") << "Twitter is still signed in";
    EXPECT_EQ(bar->getNameLabel(StatusBar::GOOGLE)->getString(), text("social_not_logged_in"));
    // The signed-out text has another width than "Gina", so the label must be moved for its left
    // edge to stay in place.
    EXPECT_FLOAT_EQ(leftEdge(bar->getNameLabel(StatusBar::GOOGLE)),
                    bar->getLogo(StatusBar::GOOGLE)->getPositionX() + 20.f);
    EXPECT_FALSE(bar->getLogoutButton(StatusBar::GOOGLE)->isVisible());
    EXPECT_TRUE(bar->getLoginButton(StatusBar::GOOGLE)->isTouchEnabled());

    // Clears the token and its secret. As no other token is left, the user id goes in the same
    // step.
    bar->twitterLogoutPressed(nullptr, T::ENDED);
    EXPECT_EQ(account->getTwitterToken(), "");
    EXPECT_EQ(account->getTwitterTokenSecret(), "");
    EXPECT_EQ(account->getUserId(), "") << "no service left";
    EXPECT_TRUE(sent.empty()) << "the record server is not told";
}

// The bar closes its strip and puts the sign-in dialog on top of itself. The dialog takes the
// bar's tint and covers 80 % of the screen, 1024 × 576 on 1280 × 720.
TEST_F(StatusBarTest, SigningInSlidesTheStripOutAndOpensTheDialogOverTheMenu) {
    StatusBar* bar = makeBar();
    // Set before the dialog exists, so the dialog must take the tint when it is made.
    bar->changeColor(engine::Color3B(30, 60, 90));
    bar->toggle(nullptr, T::ENDED);
    frames(20);
    bar->facebookLoginPressed(nullptr, T::ENDED);
    EXPECT_FALSE(bar->isOpen());
    // The cast gives null for another type of node, which the assertion below then reports.
    auto* dialog = dynamic_cast<LoginDialog*>(bar->getLoginDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getParent(), bar);
    EXPECT_EQ(dialog->getLocalZOrder(), 1);
    EXPECT_EQ(dialog->getDialogColor(), engine::Color3B(30, 60, 90));
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    EXPECT_EQ(dialog->getWebView()->getContentSize(), engine::Size(visible.width * 0.8f, visible.height * 0.8f));
    EXPECT_EQ(dialog->getWebView()->getPosition(), Vec2(visible.width / 2.f, visible.height / 2.f));
    // The page is asked for while frames run, so the list of loads is read after two of them.
    frames(2);
    ASSERT_EQ(webViews.views.size(), 1u);
    ASSERT_EQ(webViews.views[0]->loads.size(), 1u);
    // Facebook's sign-in page (the state differs with every address).
    const std::string expected = signInAddress("facebook");
    const std::string loaded = webViews.views[0]->loads[0];
    // Cut before the state, whose random part differs between the two calls; the rest of the
    // address must be equal. This works because the state is the last field.
    EXPECT_EQ(loaded.substr(0, loaded.rfind("&state=")), expected.substr(0, expected.rfind("&state=")));
}

// Changes the tint twice, once with the dialog open and once after it has closed, and compares
// what the dialog has taken over.
TEST_F(StatusBarTest, TheTintReachesTheDialogOnlyWhileItIsTheBarsChild) {
    StatusBar* bar = makeBar();
    bar->googleLoginPressed(nullptr, T::ENDED);
    // Keeps the dialog alive after the bar has let it go; without it the last checks would read a
    // destroyed object.
    engine::RefPtr<LoginDialog> dialog(dynamic_cast<LoginDialog*>(bar->getLoginDialog()));
    ASSERT_TRUE(dialog);
    const engine::Color3B blue(0, 0, 200), red(200, 0, 0);
    bar->changeColor(blue);
    EXPECT_EQ(dialog->getDialogColor(), blue);
    // The dialog had its new colour before a frame ran. The bar and its labels are checked after
    // 70 frames, a little over a second, which leaves time for a gradual change.
    frames(70);
    EXPECT_EQ(bar->getBarColor(), blue);
    EXPECT_EQ(bar->getUserButton()->getColor(), blue);
    EXPECT_EQ(bar->getNameLabel(StatusBar::TWITTER)->getColor(), blue);
    EXPECT_EQ(bar->getLogoutButton(StatusBar::FACEBOOK)->getColor(), blue);
    EXPECT_EQ(bar->getLogo(StatusBar::GOOGLE)->getColor(), engine::Color3B(255, 255, 255)) << "logos keep theirs";

    dialog->closeDialog(nullptr, T::ENDED);
    frames(20);
    // The rest is meaningful only if the dialog has left the bar, so the test stops here if it has
    // not.
    ASSERT_EQ(dialog->getParent(), nullptr) << "closed and gone";
    EXPECT_EQ(bar->getLoginDialog(), nullptr);
    bar->changeColor(red);
    EXPECT_EQ(dialog->getDialogColor(), blue) << "a dialog that has gone is not touched";
}

}  // namespace

// Takes one run through the queue: nothing waiting, a run waiting for its answer, and the answer
// received. The mark has to follow on its own, with no call to the bar.
TEST_F(StatusBarTest, TheUploadMarkShowsWhileARunWaitsForTheRecordServer) {
    GameConfiguration* account = GameConfiguration::get();
    account->setService("google");
    account->setUserId("U1");
    account->setGoogleToken("GTOKEN");
    // Given to the bar by address as a third argument, which makeBar leaves out; that is why this
    // test builds its bar itself.
    UploadQueue uploads(&client);
    StatusBar* bar = StatusBar::create(0.f, &client, &uploads);
    scene()->addChild(bar);
    engine::Label* mark = bar->getUploadMark();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->getString(), text("record_upload_waiting"));
    EXPECT_FALSE(mark->isVisible()) << "nothing waits";
    // On the screen, at its right edge under the strip.
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    // On 1280 × 720 the strip's lower edge is at 620, so the mark has to lie between 640 and 1280
    // across and between 0 and 620 in height.
    const engine::Rect box = mark->getBoundingBox();
    EXPECT_LE(box.getMaxX(), visible.width);
    EXPECT_GT(box.getMinX(), visible.width / 2.f);
    EXPECT_LT(box.getMaxY(), bar->getStrip()->getBoundingBox().getMinY());
    EXPECT_GT(box.getMinY(), 0.f);

    ASSERT_TRUE(uploads.add("0", "0", "0", 12.5f, R"({"ghost":[{"t":0,"x":0,"y":0,"r":0,"b":false}]})"));
    // The mark appears during the frames that follow, not inside add(): at least one frame must
    // pass, and at most 20, a third of a second.
    int waited = framesUntil([&] { return mark->isVisible(); }, 60);
    EXPECT_GT(waited, 0);
    EXPECT_LE(waited, 20);
    // The acknowledgement: the mark goes.
    ASSERT_FALSE(sent.empty());
    engine::HttpResponse ack;
    ack.responseCode = 200;
    ack.succeeded = true;
    // An answer that names the same level and time as the run added above, with "stored" true.
    ack.body = R"({"stored":true,"record_id":"r","world":"0","stage":"0","level":"0","level_time":"12.5"})";
    sent.back().callback(ack);
    // The mark goes as it came, within 20 frames of the answer.
    waited = framesUntil([&] { return !mark->isVisible(); }, 60);
    EXPECT_GT(waited, 0);
    EXPECT_LE(waited, 20);
    // The queue is a local variable and is destroyed at the end of the test, while the scene would
    // go on holding the bar that was given its address. So the bar leaves first.
    bar->removeFromParent();
}
