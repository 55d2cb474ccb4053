/*
 * Drives web views frame by frame and checks which callbacks they make, in which order, and what
 * they show. Most tests load pages from a local HTTP server: the fixture puts a view into a
 * running scene, records its start, finish and fail callbacks as strings, and runs the scheduler
 * and the HTTP client by hand until a condition holds. The recorded strings are then compared with
 * the expected sequence. Others check touches, a fake browser backend that the test itself plays,
 * and the extraction of titles from HTML.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Scheduler.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/network/HttpClient.h"
#include "engine/network/WebView.h"
#include "engine/network/WebViewNavigator.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "support/LogCapture.h"
#include "support/SceneRoot.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"

using engine::HttpClient;
using engine::WebView;
using engine::WebViewNavigator;
using testsupport::TestHttpServer;
using namespace std::chrono_literals;

namespace {

HttpClient::Options quickOptions() {
    HttpClient::Options options;
    // The total limit is the shorter one and so decides. A server that never answers costs a test
    // one second, which is why the waits of 1500 ms below are long enough to see the timeout pass.
    options.connectTimeout = 2s;
    options.totalTimeout = 1s;
    return options;
}

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with a null
        // scene.
        ASSERT_TRUE(engine::test::ensureHeadlessGL());
        scene = root.emplace().node();
    }
    void TearDown() override {
        // The scene goes first because its views own navigators that hold a pointer to the client.
        // After that the client can be shut down with no view left to answer to.
        root.reset();
        client.shutdown();
    }

    // A running view (in the scene) whose navigator uses this test's client; it records every callback.
    WebView* makeView() { return addView(WebView::create(std::make_unique<WebViewNavigator>(&client))); }
    WebView* addView(WebView* view) {
        // Size and position are fixed because the touch and frame tests calculate with them.
        view->setContentSize(engine::Size(800, 600));
        view->setPosition(640, 360);
        view->setOnShouldStartLoading([this](WebView*, const std::string& url) {
            events.push_back("start " + url);
            // The check for an empty string is needed: find("") matches at position 0 of any
            // address, so without it the default would refuse every navigation.
            return refused.empty() || url.find(refused) == std::string::npos;
        });
        view->setOnDidFinishLoading([this](WebView*, const std::string& url) { events.push_back("finish " + url); });
        view->setOnDidFailLoading([this](WebView*, const std::string& url) { events.push_back("fail " + url); });
        // The view has to be in the scene before the first frame, since each frame clears the
        // autorelease pool. From then on the scene keeps it alive, and removing it from its parent
        // destroys it.
        scene->addChild(view);
        return view;
    }

    // Frames of the loop: scheduler, then the HTTP answers, until `done` or the timeout.
    bool runFramesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // The condition is tested before the deadline, so a condition that already holds returns
        // true without running a frame. Passing one that is never true simply runs frames for the
        // whole timeout.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            // The scheduler is told that 1/60 s has passed although the loop sleeps for about 2
            // ms, so its time is not wall time. The deadline here and the client's timeouts are
            // measured in real time.
            engine::Director::getInstance()->getScheduler()->update(1.f / 60);
            client.dispatchResponses();
            engine::AutoreleasePool::current().clear();  // as at the end of a frame
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    // rfind() with position 0 can match only at the start, which makes this a test for a prefix.
    bool lastEventIs(const std::string& prefix) const { return !events.empty() && events.back().rfind(prefix, 0) == 0; }
    // Looks at the last event alone. A test that loads a second page must clear the events first
    // or have another event follow, or the old result ends the wait before anything has happened.
    bool settled() const { return lastEventIs("finish") || lastEventIs("fail"); }

    TestHttpServer server;
    HttpClient client{quickOptions()};
    std::optional<testsupport::SceneRoot> root;
    engine::Node* scene = nullptr;  // root of this test's nodes, in the running scene
    std::vector<std::string> events;
    std::string refused;  // addresses containing this are refused
};

}  // namespace

TEST_F(WebViewTest, RedirectChainIsSeenHopByHop) {
    const std::string result = server.url("/login.jsp?service=google&user_id=7&token=abc");
    // This target is a path without a host and has to be resolved against the current address,
    // while the next hop gives a complete address. Both forms must lead to a full address in the
    // callbacks.
    server.route("/auth", TestHttpServer::redirect(302, "/provider/consent?client_id=1"));
    server.route("/provider/consent", TestHttpServer::redirect(303, server.url("/google/login?code=xyz")));
    server.route("/google/login", TestHttpServer::redirect(302, result));
    server.route("/login.jsp", TestHttpServer::page("<html><head><title>Signed in</title></head></html>"));
    WebView* view = makeView();
    view->loadURL(server.url("/auth"));
    ASSERT_TRUE(runFramesUntil([&] { return settled(); }));
    const std::vector<std::string> expected = {
        "start " + server.url("/auth"),
        "start " + server.url("/provider/consent?client_id=1"),
        "start " + server.url("/google/login?code=xyz"),
        "start " + result,
        "finish " + result,
    };
    // The view asks before every hop, not just for the address it was given, which lets a caller
    // catch the final address with its query intact. There is one finish, for the page where the
    // chain ends.
    EXPECT_EQ(events, expected);
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_EQ(view->getURL(), result);
    EXPECT_EQ(view->getTitle(), "Signed in");
    EXPECT_EQ(view->getPanelText(), "Signed in");
    EXPECT_FALSE(view->isLoading());
}

TEST_F(WebViewTest, RefusedNavigationIsNotLoaded) {
    server.route("/start", TestHttpServer::redirect(302, "/blocked/page"));
    server.route("/blocked/page", TestHttpServer::page("should never be fetched"));
    refused = "/blocked";
    WebView* view = makeView();
    view->loadURL(server.url("/start"));
    // A refused navigation ends with neither finish nor fail, so settled() would never become
    // true. The wait looks for the two questions and for the view to stop loading instead.
    ASSERT_TRUE(runFramesUntil([&] { return events.size() == 2 && !view->isLoading(); }));
    runFramesUntil([] { return false; }, 100ms);  // nothing more comes
    const std::vector<std::string> expected = {"start " + server.url("/start"), "start " + server.url("/blocked/page")};
    EXPECT_EQ(events, expected);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/start");
    EXPECT_EQ(view->getURL(), server.url("/start"));  // the last address allowed

    events.clear();
    view->loadURL(server.url("/blocked/page"));  // refused at once: no request at all
    // The question is asked in a later frame and not inside loadURL, so the wait needs an event as
    // well as the end of loading.
    ASSERT_TRUE(runFramesUntil([&] { return !events.empty() && !view->isLoading(); }));
    EXPECT_EQ(events, std::vector<std::string>{"start " + server.url("/blocked/page")});
    // Still the one request from the first half, so the refusal came before anything was sent.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(WebViewTest, FailedPagesReportDidFail) {
    // The lambda is called on the spot to build the route: an ordinary page whose status is
    // changed to 500. The body arrives intact, so it is the status that makes the load fail.
    server.route("/broken", [] {
        TestHttpServer::Route route = TestHttpServer::page("oops");
        route.status = 500;
        return route;
    }());
    server.route("/to-missing", TestHttpServer::redirect(302, "/missing"));
    // The target has a scheme the navigator cannot fetch, so the load fails, but the failure
    // carries that address. A caller can recognise its own scheme there.
    server.route("/to-app", TestHttpServer::redirect(302, "inkstride://signed-in/done?ok=1"));
    server.route("/garbage", TestHttpServer::misbehave(TestHttpServer::Behaviour::GARBAGE));
    const std::string closed = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/";
    struct Case {
        std::string url;
        // The address where the chain stopped, which differs from url after a redirect: loading
        // /to-missing reports /missing.
        std::string failedUrl;
    };
    const Case cases[] = {
        {server.url("/missing"), server.url("/missing")},  // 404
        {server.url("/broken"), server.url("/broken")},
        {server.url("/to-missing"), server.url("/missing")},
        {server.url("/to-app"), "inkstride://signed-in/done?ok=1"},
        {server.url("/garbage"), server.url("/garbage")},
        {closed, closed},
    };
    testsupport::LogCapture log;
    WebView* view = makeView();
    for (const Case& c : cases) {
        // Without this, settled() would still see the failure of the previous row and end the wait
        // at once.
        events.clear();
        view->loadURL(c.url);
        ASSERT_TRUE(runFramesUntil([&] { return settled(); })) << c.url;
        EXPECT_EQ(events.back(), "fail " + c.failedUrl) << c.url;
        EXPECT_EQ(events.front(), "start " + c.url) << c.url;
        EXPECT_FALSE(view->isLoading()) << c.url;
    }
}

TEST_F(WebViewTest, FirstAddressIsAskedAtTheNextFrame) {
    server.route("/page", TestHttpServer::page("<title>Page</title>"));
    // Built without makeView(), which would connect the callbacks before loadURL; here they must
    // come after it.
    WebView* view = WebView::create(std::make_unique<WebViewNavigator>(&client));
    scene->addChild(view);
    view->loadURL(server.url("/page"));
    // The view counts as loading from the call on, even though the address has not been put to the
    // callback yet.
    EXPECT_TRUE(view->isLoading());
    // Callbacks connected after loadURL still see the whole navigation.
    view->setOnShouldStartLoading([&](WebView*, const std::string& url) {
        events.push_back("start " + url);
        return true;
    });
    view->setOnDidFinishLoading([&](WebView*, const std::string& url) { events.push_back("finish " + url); });
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(runFramesUntil([&] { return settled(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"start " + server.url("/page"), "finish " + server.url("/page")}));
}

TEST_F(WebViewTest, NewerLoadAbandonsTheOlderOne) {
    server.route("/silent", TestHttpServer::misbehave(TestHttpServer::Behaviour::NEVER_ANSWER));
    server.route("/fast", TestHttpServer::page("<title>Fast</title>"));
    testsupport::LogCapture log;
    WebView* view = makeView();
    view->loadURL(server.url("/silent"));
    // Waits until the server holds the first request, so the second load replaces one that is
    // really in flight and not one still queued for the next frame.
    ASSERT_TRUE(runFramesUntil([&] { return server.requests().size() == 1; }));
    view->loadURL(server.url("/fast"));
    ASSERT_TRUE(runFramesUntil([&] { return settled(); }));
    EXPECT_EQ(events.back(), "finish " + server.url("/fast"));
    // The silent page times out after a second; its failure belongs to an abandoned navigation.
    runFramesUntil([] { return false; }, 1500ms);
    EXPECT_EQ(events.back(), "finish " + server.url("/fast"));
    // Start of /silent, start of /fast and finish of /fast. A late failure of the first page would
    // be the fourth.
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(view->getTitle(), "Fast");
}

TEST_F(WebViewTest, ViewRemovedByItsOwnCallbackOrMidLoadIsSafe) {
    server.route("/page", TestHttpServer::redirect(302, "/final"));
    server.route("/final", TestHttpServer::page("<title>Done</title>"));
    server.route("/silent", TestHttpServer::misbehave(TestHttpServer::Behaviour::NEVER_ANSWER));
    testsupport::LogCapture log;

    WebView* view = makeView();
    // Replaces the recording callback from addView(). The event is stored before the view is
    // removed, and afterwards neither sender nor the outer view pointer may be used.
    view->setOnDidFinishLoading([&](WebView* sender, const std::string& url) {
        events.push_back("finish " + url);
        sender->removeFromParent();  // the last reference: the view goes while its callback runs
    });
    view->loadURL(server.url("/page"));
    ASSERT_TRUE(runFramesUntil([&] { return settled(); }));
    EXPECT_EQ(scene->getChildrenCount(), 0u);

    WebView* loading = makeView();
    loading->loadURL(server.url("/silent"));
    // Three because the server has counted since the test began: /page and its redirect target
    // /final made two, and /silent is the third.
    ASSERT_TRUE(runFramesUntil([&] { return server.requests().size() == 3; }));
    loading->removeFromParent();  // destroyed with its request in flight
    // Drops the start of /silent, so whatever is recorded from here on could come only from the
    // destroyed view.
    events.clear();
    runFramesUntil([] { return false; }, 1500ms);  // the timed-out answer finds nobody
    EXPECT_TRUE(events.empty());
}

TEST_F(WebViewTest, PanelShowsTheTitleOrTheAddress) {
    // The title has capital letters, an attribute, an entity and a line break. It must come out as
    // one line with single spaces and no space at either end.
    server.route("/titled", TestHttpServer::page("<html><head>\n<TITLE lang=\"en\">  Sign in &amp;\n play </TITLE>"));
    server.route("/plain", TestHttpServer::page("<html><body>no title</body></html>"));
    WebView* view = makeView();
    EXPECT_EQ(view->getPanelText(), "");
    view->loadURL(server.url("/titled"));
    ASSERT_TRUE(runFramesUntil([&] { return settled(); }));
    EXPECT_EQ(view->getPanelText(), "Sign in & play");
    events.clear();
    view->loadURL(server.url("/plain"));
    ASSERT_TRUE(runFramesUntil([&] { return settled(); }));
    EXPECT_EQ(view->getTitle(), "");
    // A page without a title falls back to its address, and the title of the page before must not
    // linger.
    EXPECT_EQ(view->getPanelText(), server.url("/plain"));

    // The panel fills the content size: page area below a title bar.
    auto* page = view->getChildByName("page");
    auto* bar = view->getChildByName("titleBar");
    ASSERT_TRUE(page && bar);
    EXPECT_EQ(page->getContentSize().width, 800.f);
    // The two parts share the 600 units of height without gap or overlap, and the next line puts
    // the upper edge of the bar at the top, y being counted upwards.
    EXPECT_EQ(page->getContentSize().height + bar->getContentSize().height, 600.f);
    EXPECT_EQ(bar->getPositionY() + bar->getContentSize().height, 600.f);
    EXPECT_FALSE(view->getChildByName("loadingStrip")->isVisible());
}

TEST_F(WebViewTest, TouchableViewTakesTheTouchesOnIt) {
    int touchesBehind = 0;
    engine::Node* behind = engine::Node::create();
    // The order -1 places this node behind the view, so the view's own listener gets each touch
    // first and decides whether it goes further.
    scene->addChild(behind, -1);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch*) {
        ++touchesBehind;
        return true;
    };
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(listener, behind);
    WebView* view = makeView();  // 800 x 600 around (640, 360)
    auto tap = [&](float x, float y) {
        dispatcher->touchBegan(1, engine::Vec2(x, y));
        dispatcher->touchEnded(1, engine::Vec2(x, y));
    };
    // The view covers x from 240 to 1040 and y from 60 to 660, so this tap hits its centre. The
    // counter is never reset: every later tap that reaches the node behind adds one, giving 1, 2
    // and 3.
    tap(640, 360);
    EXPECT_EQ(touchesBehind, 0);
    tap(100, 20);  // outside the view
    EXPECT_EQ(touchesBehind, 1);
    view->setTouchEnabled(false);
    tap(640, 360);
    EXPECT_EQ(touchesBehind, 2);
    // Touches are switched on again before hiding, so the last tap can pass through for one reason
    // only: the view is invisible.
    view->setTouchEnabled(true);
    view->setVisible(false);
    tap(640, 360);
    EXPECT_EQ(touchesBehind, 3);
}

namespace {

// A stand-in for a browser backend: it shows pages itself and is driven by the test.
class FakeBrowser : public engine::WebViewBackend {
public:
    // The view owns its backend, so the test keeps what it wants to inspect in this record. Both
    // sides share it, and it stays valid even when the backend is gone.
    struct Record {
        std::vector<std::string> loads;
        engine::Rect frame;
        bool visible = true;
        bool scales = false;
        // The way back into the view. The test calls it as a real browser would, and must not do
        // so once the view is destroyed.
        Host* host = nullptr;
    };
    explicit FakeBrowser(std::shared_ptr<Record> record) : _record(std::move(record)) {}
    void setHost(Host* host) override { _record->host = host; }
    void loadURL(const std::string& url) override { _record->loads.push_back(url); }
    void stopLoading() override {}
    bool isLoading() const override { return false; }
    void setScalesPageToFit(bool scales) override { _record->scales = scales; }
    void setVisible(bool visible) override { _record->visible = visible; }
    void setFrame(const engine::Rect& frame) override { _record->frame = frame; }
    // Tells the view that the backend paints the page itself, which is why the view hides its own
    // panel in the test below.
    bool drawsPages() const override { return true; }

private:
    std::shared_ptr<Record> _record;
};

}  // namespace

TEST_F(WebViewTest, AnotherBackendServesTheSameCallers) {
    auto record = std::make_shared<FakeBrowser::Record>();
    WebView::setBackendFactory([record] { return std::make_unique<FakeBrowser>(record); });
    WebView* view = addView(WebView::create());
    // The factory is a static setting used by create() without arguments. It is reset as soon as
    // the view exists, so that later tests get the default backend again.
    WebView::setBackendFactory(nullptr);

    view->setScalesPageToFit(true);
    view->loadURL("https://example.org/oauth");
    // The result is not checked here because a timeout leaves the list empty and the comparison
    // below fails.
    runFramesUntil([&] { return !record->loads.empty(); });
    EXPECT_EQ(record->loads, std::vector<std::string>{"https://example.org/oauth"});
    EXPECT_TRUE(record->scales);
    ASSERT_TRUE(record->host);
    EXPECT_TRUE(record->host->backendShouldStartLoading("https://example.org/login.jsp?x=1"));
    record->host->backendDidFinishLoading("https://example.org/login.jsp?x=1", "Done");
    const std::vector<std::string> expected = {"start https://example.org/login.jsp?x=1",
                                               "finish https://example.org/login.jsp?x=1"};
    // The address given to loadURL is not among the events: with this backend the question comes
    // from the browser's side, through the host, and the test asked about the second address
    // alone.
    EXPECT_EQ(events, expected);
    EXPECT_EQ(view->getTitle(), "Done");

    // The browser gets its place on screen; the stand-in panel is not drawn.
    view->visit(engine::Director::getInstance()->getRenderer(), engine::Mat4::IDENTITY, 0);
    // The view is centred on (640, 360), so its corner lies at 640 - 400 = 240 and 360 - 300 = 60.
    // The frame is handed over while the view is visited, not when its position is set.
    EXPECT_EQ(record->frame, engine::Rect(240, 60, 800, 600));
    EXPECT_FALSE(view->getChildByName("page")->isVisible());
    view->setVisible(false);
    // Hiding reaches the backend at once, without another visit. A hidden node may not be visited
    // at all, and the browser would then stay on screen.
    EXPECT_FALSE(record->visible);
}

TEST(WebViewNavigator, TitleOfAnHtmlPage) {
    // Titles are limited to 200 bytes, not letters. In the last row 199 letters and a two-byte
    // character make 201, and cutting at 200 would leave half a character, so the whole character
    // goes and 199 bytes remain. A title that is never closed counts as none.
    const std::pair<std::string, std::string> cases[] = {
        {"<title>Sign in</title>", "Sign in"},
        {"<TITLE>A &amp; B &lt;3&gt; &quot;x&quot; &#39;y&#39;</TITLE>", "A & B <3> \"x\" 'y'"},
        {"<title>\n  spaced \t out \n</title>", "spaced out"},
        {"<title>never closed", ""},
        {"<body>no title</body>", ""},
        {"<title></title>", ""},
        {"<title>" + std::string(300, 'x') + "</title>", std::string(200, 'x')},
        {"<title>" + std::string(199, 'x') + "\xc3\xa9</title>", std::string(199, 'x')},  // no cut letter
    };
    for (const auto& [html, title] : cases) EXPECT_EQ(engine::htmlTitle(html), title) << html;
}
