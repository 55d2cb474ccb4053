// The browser backend (WebViewBrowser and its helper, inkstride-webview) in a real game window on a
// virtual X display, beside the navigator: the same pages give the same callbacks in the same order.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browser/ChildProcess.h"
#include "browser/WindowCapture.h"
#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpClient.h"
#include "engine/network/WebView.h"
#include "engine/network/WebViewBrowser.h"
#include "engine/network/WebViewNavigator.h"
#include "engine/platform/GLView.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "support/FreshFolder.h"
#include "support/LogCapture.h"
#include "support/SceneRoot.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"
#include "support/TlsTestServer.h"

using browsertest::hasEnded;
using engine::WebView;
using testsupport::TestHttpServer;
using namespace std::chrono_literals;

namespace {

// Points read from the display are window pixels, while nodes are placed in design units. At 0.75,
// design x 320 is pixel 240 and design y 180 is pixel 135.
constexpr int WINDOW_WIDTH = 960;  // the design is 1280 x 720: a scale of 0.75
constexpr int WINDOW_HEIGHT = 540;

// One game window on the virtual display for the whole program, as the game has.
engine::GLView* gameWindow() {
    // Both statics outlive the call, so every test shares this window and its current size. A
    // failed first attempt is not repeated: later calls return null without another message, and
    // SetUp then fails each test.
    static std::unique_ptr<engine::GLView> view;
    static bool tried = false;
    if (!tried) {
        tried = true;
        engine::GLView::Options options;
        options.title = "Inkstride browser test";
        options.width = WINDOW_WIDTH;
        options.height = WINDOW_HEIGHT;
        std::string error;
        view = engine::GLView::create(options, error);
        if (!view) {
            ADD_FAILURE() << "no game window: " << error;
            return nullptr;
        }
        view->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::SHOW_ALL);
        engine::Director::getInstance()->setOpenGLView(view.get());
        engine::test::useShippedAssets();
        // Registered after the static pointer was set up, so this runs before the pointer's own
        // destructor. The director was handed the window's address, so it goes first; the window
        // is then destroyed and the static destructor finds an empty pointer.
        std::atexit([] {
            engine::Director::destroyInstance();
            view.reset();
        });
    }
    return view.get();
}

// Short limits keep the cases that cannot load from holding up the run; they apply to the client
// that the navigator backend is given.
engine::HttpClient::Options quickOptions() {
    engine::HttpClient::Options options;
    options.connectTimeout = 2s;
    options.totalTimeout = 2s;
    return options;
}

enum class Backend { NAVIGATOR, BROWSER };

// Fixture with one game window, one local HTTP server and an ordered list of callback texts. A
// test makes a view with addView, starts a load, runs frames until the list or the view tells it
// to stop, and then compares the list. Callbacks capture the fixture, so the views must not
// outlive it.
class BrowserTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, so tests can use window and root without
    // checking them. TearDown still runs, and copes with a scene that was not made.
    void SetUp() override {
        window = gameWindow();
        ASSERT_TRUE(window);
        ASSERT_TRUE(engine::WebViewBrowser::isHelperInstalled(helperPath())) << helperPath();
        root = sceneRoot.emplace().node();
    }
    void TearDown() override {
        // The scene goes first, while the members its callbacks write to still exist. Left to the
        // destructor it would go too late: members are destroyed in reverse order, so events and
        // client would be gone before sceneRoot.
        sceneRoot.reset();
        client.shutdown();
    }

    static std::string helperPath() { return std::string(INKSTRIDE_BINARY_DIR) + "/inkstride-webview"; }

    engine::WebViewBrowser::Settings browserSettings() const {
        engine::WebViewBrowser::Settings settings;
        settings.helperPath = helperPath();
        settings.window = window->getX11Window();
        engine::GLView* view = window;
        // The lambda keeps a bare pointer, which is valid because the window lives until the
        // program exits. The conversion is done on each call, so it follows a resized window
        // instead of keeping the scale from when the settings were made.
        settings.toWindowPixels = [view](const engine::Rect& design) { return view->designToWindow(design); };
        settings.dataFolder = dataFolder;
        return settings;
    }
    // Only the navigator uses the fixture's client, which is why runFramesUntil also dispatches
    // that client's responses. The browser loads pages in its helper process and ignores the
    // client.
    std::unique_ptr<engine::WebViewBackend> makeBackend(Backend backend) {
        if (backend == Backend::NAVIGATOR) return std::make_unique<engine::WebViewNavigator>(&client);
        return std::make_unique<engine::WebViewBrowser>(browserSettings());
    }
    // A view in the running scene, 640 x 360 design units in the middle; it records every callback.
    WebView* addView(std::unique_ptr<engine::WebViewBackend> backend, engine::Node* parent = nullptr) {
        // The caller gets a plain pointer and does not own the view. It must not be used once the
        // view has been removed from its parent.
        WebView* view = WebView::create(std::move(backend));
        view->setContentSize(engine::Size(640, 360));
        view->setPosition(640, 360);
        view->setOnShouldStartLoading([this](WebView*, const std::string& url) {
            events.push_back("start " + url);
            // The empty check is needed: an empty text is found at position 0 of any address, so
            // without it the default would refuse every load. With refused set to "/blocked", an
            // address ending in "/blocked/page" is recorded and then turned down.
            return refused.empty() || url.find(refused) == std::string::npos;
        });
        view->setOnDidFinishLoading([this](WebView*, const std::string& url) { events.push_back("finish " + url); });
        view->setOnDidFailLoading([this](WebView*, const std::string& url) { events.push_back("fail " + url); });
        (parent ? parent : root)->addChild(view);
        return view;
    }

    // Whole frames of the game (events, update, drawing, swap), until `done` or the timeout.
    bool runFramesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        auto* director = engine::Director::getInstance();
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            window->pollEvents(*director->getEventDispatcher());
            director->mainLoop();
            client.dispatchResponses();
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    // Used to show that nothing more happens, or to give the page time to react. The wait is in
    // real time, not in a number of frames, and the result is ignored because the condition cannot
    // come true.
    void runFramesFor(std::chrono::milliseconds time) {
        runFramesUntil([] { return false; }, time);
    }
    bool lastEventIs(const std::string& prefix) const { return !events.empty() && events.back().rfind(prefix, 0) == 0; }
    // A redirect adds another "start", so a chain counts as settled only at its end. A refused
    // navigation gives neither text and does not settle. Clear events before the next load, or the
    // previous page's result satisfies this at once.
    bool settled() const { return lastEventIs("finish") || lastEventIs("fail"); }

    engine::GLView* window = nullptr;
    std::optional<testsupport::SceneRoot> sceneRoot;
    engine::Node* root = nullptr;  // this test's nodes, in the running scene
    TestHttpServer server{60s};
    engine::HttpClient client{quickOptions()};
    std::vector<std::string> events;
    std::string refused;  // addresses holding this are refused
    const std::string folder = testsupport::freshFolder();
    // Built from folder, so it must stay declared after it: members are initialised in declaration
    // order.
    const std::string dataFolder = folder + "/webview";
};

// Joins the fixture with the parameter, so GetParam can choose the backend while everything else
// stays the same for both.
class BothBackends : public BrowserTest, public ::testing::WithParamInterface<Backend> {};

}  // namespace

// The sign-in reads its result from these callbacks: whichever backend shows the pages, the same
// pages must give the same calls in the same order.
TEST_P(BothBackends, SamePagesGiveTheSameCallbacksInTheSameOrder) {
    if (!testsupport::TlsTestServer::available()) GTEST_SKIP() << "openssl or timeout is not installed";
    testsupport::TlsTestServer tls(folder, "IP:127.0.0.1");  // a certificate nobody trusts
    ASSERT_TRUE(tls.ready());
    const std::string consent = server.url("/provider/consent?client_id=1&scope=a%20b");
    const std::string callback = server.url("/google/login?code=xyz");
    const std::string result = server.url("/login.jsp?service=google&user_id=7&token=abc&user_pic_url=http%3A%2F%2Fp");
    // This redirect gives only a path and the next one a full address. The expected list holds
    // full addresses for both, so a backend has to resolve the path before it asks the game.
    server.route("/auth", TestHttpServer::redirect(302, "/provider/consent?client_id=1&scope=a%20b"));
    server.route("/provider/consent", TestHttpServer::redirect(303, callback));
    server.route("/google/login", TestHttpServer::redirect(302, result));
    server.route("/login.jsp", TestHttpServer::page("<html><head><title>Signed in</title></head></html>"));
    server.route("/start", TestHttpServer::redirect(302, "/blocked/page"));
    server.route("/blocked/page", TestHttpServer::page("never fetched"));
    server.route("/to-app", TestHttpServer::redirect(302, "inkstride://signed-in/done?ok=1"));
    const std::string closed = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/";
    // One load and its full list of callbacks. The refused text is matched as part of the address;
    // when empty, all addresses are allowed.
    struct Case {
        std::string name;
        std::string url;
        std::string refused;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"redirect chain",
         server.url("/auth"),
         "",
         {"start " + server.url("/auth"), "start " + consent, "start " + callback, "start " + result,
          "finish " + result}},
        {"refused navigation",
         server.url("/start"),
         "/blocked",
         {"start " + server.url("/start"), "start " + server.url("/blocked/page")}},
        {"failing host", closed, "", {"start " + closed, "fail " + closed}},
        {"TLS error", tls.url(), "", {"start " + tls.url(), "fail " + tls.url()}},
        {"missing page",
         server.url("/missing"),
         "",
         {"start " + server.url("/missing"), "fail " + server.url("/missing")}},
        {"redirect to another scheme",
         server.url("/to-app"),
         "",
         {"start " + server.url("/to-app"), "start inkstride://signed-in/done?ok=1",
          "fail inkstride://signed-in/done?ok=1"}},
        {"another scheme", "inkstride://x/y", "", {"start inkstride://x/y", "fail inkstride://x/y"}},
    };
    testsupport::LogCapture log;
    // One view takes all the cases in turn, so a failure or refusal that left it in a bad state
    // would show in the case after it.
    WebView* view = addView(makeBackend(GetParam()));
    for (const Case& c : cases) {
        events.clear();
        refused = c.refused;
        view->loadURL(c.url);
        // settled() would not do here, because the refused case ends on a "start" with no "finish"
        // or "fail". Waiting for the expected number of callbacks as well keeps a load that has
        // not begun reporting from passing as ended.
        ASSERT_TRUE(runFramesUntil([&] { return events.size() >= c.expected.size() && !view->isLoading(); })) << c.name;
        runFramesFor(300ms);  // and nothing more comes
        EXPECT_EQ(events, c.expected) << c.name;
        EXPECT_FALSE(view->isLoading()) << c.name;
    }
    // Matching callbacks alone would not show whether the refused page was fetched anyway; the
    // server's own record does.
    for (const testsupport::ReceivedRequest& request : server.requests()) EXPECT_NE(request.path, "/blocked/page");
    // The last case failed, yet the view still reports the address it was asked for.
    EXPECT_EQ(view->getURL(), "inkstride://x/y");
}

// The lambda gives the suffix of each test's name, so a failure names the backend rather than an
// index. The names must differ from each other.
INSTANTIATE_TEST_SUITE_P(Backends, BothBackends, ::testing::Values(Backend::NAVIGATOR, Backend::BROWSER),
                         [](const ::testing::TestParamInfo<Backend>& backend) {
                             return backend.param == Backend::NAVIGATOR ? "Navigator" : "Browser";
                         });

TEST_F(BrowserTest, HelperKilledMidPageEndsInDidFail) {
    server.route("/silent", TestHttpServer::misbehave(TestHttpServer::Behaviour::NEVER_ANSWER));
    server.route("/page", TestHttpServer::page("<title>Back</title>"));
    testsupport::LogCapture log;
    auto backend = std::make_unique<engine::WebViewBrowser>(browserSettings());
    // The backend is moved into the view below, so this bare pointer is the only way left to reach
    // its process number. It is valid only while the view lives.
    engine::WebViewBrowser* browser = backend.get();
    WebView* view = addView(std::move(backend));
    view->loadURL(server.url("/silent"));
    // A request at the server proves that the helper is running and the page is in flight, so the
    // kill lands in the middle of a load that cannot finish by itself.
    ASSERT_TRUE(runFramesUntil([&] { return !server.requests().empty(); }));
    ASSERT_GT(browser->helperProcess(), 0);
    // SIGKILL cannot be caught, so the helper has no chance to report its end; the game has to
    // notice that by itself.
    ASSERT_EQ(::kill(browser->helperProcess(), SIGKILL), 0);
    ASSERT_TRUE(runFramesUntil([&] { return settled(); }, 5s));
    EXPECT_EQ(events, (std::vector<std::string>{"start " + server.url("/silent"), "fail " + server.url("/silent")}));
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(browser->helperProcess(), -1);
    EXPECT_TRUE(log.contains("WebView: cannot load " + server.url("/silent") + ": the browser stopped"));

    // The next load starts a new helper.
    events.clear();
    view->loadURL(server.url("/page"));
    ASSERT_TRUE(runFramesUntil([&] { return settled(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"start " + server.url("/page"), "finish " + server.url("/page")}));
    EXPECT_EQ(view->getTitle(), "Back");
}

TEST_F(BrowserTest, NoAnswerInTimeRefusesTheNavigation) {
    server.route("/page", TestHttpServer::page("<title>Page</title>"));
    engine::WebViewBrowser::Settings settings = browserSettings();
    // The callback below sleeps for 1500 ms, five times this limit, so its answer comes well after
    // the helper has given up even on a slow machine.
    settings.decisionTimeout = 300ms;
    WebView* view = addView(std::make_unique<engine::WebViewBrowser>(settings));
    // A game that stalls: it allows the page, but only after the helper stopped waiting.
    view->setOnShouldStartLoading([this](WebView*, const std::string& url) {
        events.push_back("start " + url);
        std::this_thread::sleep_for(1500ms);
        return true;
    });
    view->loadURL(server.url("/page"));
    ASSERT_TRUE(runFramesUntil([&] { return settled(); }));
    // Gives the late permission time to cause a second callback or a request, which the checks
    // below would then catch.
    runFramesFor(300ms);
    EXPECT_EQ(events, (std::vector<std::string>{"start " + server.url("/page"), "fail " + server.url("/page")}));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(view->isLoading());
}

TEST_F(BrowserTest, ViewRemovedByItsOwnCallbackOrMidLoadIsSafe) {
    server.route("/page", TestHttpServer::redirect(302, "/final"));
    server.route("/final", TestHttpServer::page("<title>Done</title>"));
    server.route("/silent", TestHttpServer::misbehave(TestHttpServer::Behaviour::NEVER_ANSWER));
    WebView* view = addView(makeBackend(Backend::BROWSER));
    // The address is copied into events before the view is removed. After removeFromParent neither
    // sender nor url may be touched, since both can be gone.
    view->setOnDidFinishLoading([&](WebView* sender, const std::string& url) {
        events.push_back("finish " + url);
        sender->removeFromParent();  // the last reference: view and helper go while the callback runs
    });
    view->loadURL(server.url("/page"));
    ASSERT_TRUE(runFramesUntil([&] { return settled(); }));
    EXPECT_EQ(root->getChildrenCount(), 0u);

    auto backend = std::make_unique<engine::WebViewBrowser>(browserSettings());
    engine::WebViewBrowser* browser = backend.get();
    WebView* loading = addView(std::move(backend));
    loading->loadURL(server.url("/silent"));
    // Three requests in all: /page and /final from the first view, then /silent from this one. At
    // that point the second load is waiting for its answer.
    ASSERT_TRUE(runFramesUntil([&] { return server.requests().size() == 3; }));
    // Read now, because browser points to nothing valid once the view is removed below.
    const pid_t helper = browser->helperProcess();
    ASSERT_GT(helper, 0);
    // Drops this load's "start", so anything in the list afterwards came from a view that had
    // already been removed.
    events.clear();
    loading->removeFromParent();  // destroyed with its page in flight
    runFramesFor(500ms);
    EXPECT_TRUE(events.empty());
    // The helper ends with its view.
    EXPECT_TRUE(runFramesUntil([&] { return hasEnded(helper); }, 5s));
}

TEST_F(BrowserTest, SiteDataIsKeptOnlyOnceThePlayerSignedIn) {
    TestHttpServer::Route setCookie = TestHttpServer::page("<title>Cookie</title>");
    // Max-Age makes the cookie a persistent one. Without it, it would be a session cookie, which a
    // browser may drop when it ends, and the kept store would prove nothing.
    setCookie.headers.emplace_back("Set-Cookie", "session=s3cret; Max-Age=3600; Path=/");
    server.route("/set", setCookie);
    server.route("/check", TestHttpServer::page("<title>Check</title>"));
    testsupport::LogCapture log;
    // One run of the game's web view: a view that loads the pages, then goes with its helper.
    auto run = [&](const std::vector<std::string>& paths, std::function<void(WebView*)> beforeEnd = nullptr) {
        WebView* view = addView(makeBackend(Backend::BROWSER));
        for (const std::string& path : paths) {
            events.clear();
            view->loadURL(server.url(path));
            ASSERT_TRUE(runFramesUntil([&] { return settled(); })) << path;
            ASSERT_EQ(events.back(), "finish " + server.url(path));
        }
        if (beforeEnd) beforeEnd(view);
        view->removeFromParent();
        // No frame runs between two runs, so the pool is emptied by hand; a view still waiting in
        // it would live on into the next run, and its helper with it.
        engine::AutoreleasePool::current().clear();
    };
    // Goes through all requests and keeps the value of the last /check. "(no check)" means the
    // page was not requested, and an empty text that it was requested without a cookie, so a
    // missing request cannot pass for a missing cookie.
    auto cookieOfLastCheck = [&]() -> std::string {
        std::string cookie = "(no check)";
        for (const auto& request : server.requests()) {
            if (request.path != "/check") continue;
            auto it = request.headers.find("cookie");
            cookie = it == request.headers.end() ? "" : it->second;
        }
        return cookie;
    };
    const std::string kept = engine::WebViewBrowser::siteDataFolder(dataFolder);

    run({"/set"});
    struct stat info {};
    ASSERT_EQ(::stat(dataFolder.c_str(), &info), 0);
    // The mask removes the file type bits that st_mode also holds. 0700 leaves the folder to its
    // owner, as it may hold sign-in cookies.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(std::filesystem::exists(kept));
    run({"/check"});
    EXPECT_EQ(cookieOfLastCheck(), "");  // an ephemeral store: nothing of the last run

    run({"/set"}, [&](WebView* view) {
        view->setKeepsSiteData(true);  // the player signed in
        // The log line tells that the request was carried out. The view must stay until then,
        // because its helper goes with it. The log covers all runs, but this text is first awaited
        // here, so an older line cannot satisfy it.
        ASSERT_TRUE(runFramesUntil([&] { return log.contains("the browser's site data is kept"); }));
    });
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // This view does not ask to keep anything: the store left by the run before is picked up from
    // the start, by a new helper.
    run({"/check"});
    EXPECT_EQ(cookieOfLastCheck(), "session=s3cret");

    run({"/check"}, [&](WebView* view) {
        view->setKeepsSiteData(false);
        ASSERT_TRUE(runFramesUntil([&] { return log.contains("the browser's site data is forgotten"); }));
    });
    EXPECT_FALSE(std::filesystem::exists(kept));
    // With the kept folder gone, the next run starts without a cookie again, like the very first
    // one.
    run({"/check"});
    EXPECT_EQ(cookieOfLastCheck(), "");
}

// A sign-in whose pages set no cookie: keeping the (empty) site data is still answered, and its store
// is made.
TEST_F(BrowserTest, KeepingSiteDataWithoutCookiesIsAnswered) {
    server.route("/page", TestHttpServer::page("<title>No cookie</title>"));
    testsupport::LogCapture log;
    WebView* view = addView(makeBackend(Backend::BROWSER));
    view->loadURL(server.url("/page"));
    ASSERT_TRUE(runFramesUntil([&] { return settled(); }));
    ASSERT_EQ(events.back(), "finish " + server.url("/page"));
    view->setKeepsSiteData(true);
    // The shorter text matches whichever answer comes, so a wrong one ends the wait at once and
    // the next check prints the log, instead of running into the timeout.
    EXPECT_TRUE(runFramesUntil([&] { return log.contains("WebView: the browser's site data is"); }, 10s));
    EXPECT_TRUE(log.contains("WebView: the browser's site data is kept")) << log.all();
    struct stat info {};
    ASSERT_EQ(::stat(engine::WebViewBrowser::siteDataFolder(dataFolder).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

namespace {

using browsertest::Rgb;

// These must match the layer's colour and the page's #ff00aa and #0000ff below. They are far
// apart, so a loose comparison with near() cannot take one for another.
const Rgb BACKGROUND{40, 90, 60};
const Rgb PAGE{255, 0, 170};
const Rgb MARK{0, 0, 255};

}  // namespace

// The page lies exactly over the node's area of the game window, through the design scaling; it hides
// with the node, and follows the window when the window changes size.
TEST_F(BrowserTest, PageIsShownExactlyOverTheViewsArea) {
    server.route("/page", TestHttpServer::page(
                              "<html><head><title>Inkstride web view</title></head>"
                              "<body style=\"margin:0;background:#ff00aa;font:bold 28px sans-serif;color:white\">"
                              "<div style=\"position:absolute;left:0;top:0;width:40px;height:40px;background:#0000ff\">"
                              "</div><p style=\"margin:60px 20px\">A page of the web, shown by the browser over the "
                              "game's window.</p></body></html>"));
    // Fills the whole design behind the view, so a pixel the page does not cover has a known
    // colour.
    auto* background = engine::LayerColor::create(engine::Color4B(40, 90, 60, 255), 1280, 720);
    root->addChild(background, -1);
    // An extra parent, so that hiding is tested through an ancestor while the view's own visible
    // flag stays set.
    engine::Node* dialog = engine::Node::create();
    root->addChild(dialog);
    WebView* view = addView(makeBackend(Backend::BROWSER), dialog);
    view->setScalesPageToFit(true);
    view->loadURL(server.url("/page"));
    ASSERT_TRUE(runFramesUntil([&] { return settled(); }));
    ASSERT_EQ(events.back(), "finish " + server.url("/page"));

    // 640 x 360 design units around (640, 360), at 0.75 pixels a unit: 480 x 270 pixels from (240, 135).
    browsertest::WindowCapture capture(window->getX11Window());
    struct Point {
        int x, y;
        Rgb colour;
    };
    // Frames until the window shows every point as told (the page's window moves a frame or two later).
    auto shows = [&](const std::vector<Point>& points) {
        const bool all = runFramesUntil(
            [&] {
                if (!capture.take()) return false;
                for (const Point& p : points) {
                    if (!capture.at(p.x, p.y).near(p.colour)) return false;
                }
                return true;
            },
            10s);
        for (const Point& p : points) {
            EXPECT_TRUE(capture.at(p.x, p.y).near(p.colour)) << p.x << "," << p.y << " " << capture.at(p.x, p.y);
        }
        return all;
    };
    // The page covers x 240 to 719 and y 135 to 404. Most points lie 4 pixels to either side of an
    // edge: 236 and 244 at the left, 716 and 724 at the right, 131 and 139 at the top, 401 and 409
    // at the bottom. A page shifted or resized by more than that fails.
    EXPECT_TRUE(shows({
        {244, 139, MARK},  // the page's top left corner, the right way up
        {285, 180, PAGE},  // zoomed to 75 % with the game: the 40-pixel mark is 30 pixels
        {236, 131, BACKGROUND},
        {480, 131, BACKGROUND},
        {480, 139, PAGE},
        {236, 270, BACKGROUND},
        {244, 270, PAGE},
        {716, 270, PAGE},
        {724, 270, BACKGROUND},
        {715, 400, PAGE},
        {724, 409, BACKGROUND},
        {480, 401, PAGE},
        {480, 409, BACKGROUND},
    }));
    const std::string shot = std::string(INKSTRIDE_BINARY_DIR) + "/browser-page-in-game-window.png";
    EXPECT_TRUE(capture.save(shot));
    std::printf("screenshot: %s\n", shot.c_str());

    // Hidden with its parent, shown again with it.
    dialog->setVisible(false);
    EXPECT_TRUE(shows({{480, 270, BACKGROUND}, {244, 139, BACKGROUND}}));
    dialog->setVisible(true);
    EXPECT_TRUE(shows({{480, 270, PAGE}, {244, 139, MARK}}));

    // A wider window: the design is shown whole in its middle, 160 pixels of border on each side.
    capture.resize(1280, 540);
    // The scale is the smaller of 1280/1280 and 540/720, so it stays 0.75 and only the border
    // moves the page: 240 + 160 = 400 to 720 + 160 = 880 across, with the same rows as before.
    EXPECT_TRUE(shows({{396, 270, BACKGROUND},
                       {404, 270, PAGE},
                       {876, 270, PAGE},
                       {884, 270, BACKGROUND},
                       {404, 139, MARK},
                       {640, 131, BACKGROUND},
                       {640, 401, PAGE},
                       {640, 409, BACKGROUND}}));
    EXPECT_TRUE(capture.save(std::string(INKSTRIDE_BINARY_DIR) + "/browser-page-wider-window.png"));
    // The window is shared with the other tests, which count on this size. The check after it also
    // waits until the page has moved back.
    capture.resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    EXPECT_TRUE(shows({{244, 270, PAGE}, {236, 270, BACKGROUND}, {716, 270, PAGE}, {724, 270, BACKGROUND}}));

    // Gone with the view.
    view->removeFromParent();
    EXPECT_TRUE(shows({{480, 270, BACKGROUND}}));
}

// A player types into the page: a click gives it the keyboard, keys reach the page's field, and the
// form it sends is a navigation the game is asked about.
TEST_F(BrowserTest, PlayerTypesIntoThePage) {
    // The form uses GET, so the typed text ends up in the address, where the callbacks can show
    // it. It has a single field and no button; Return in the field is enough to send it.
    server.route("/form", TestHttpServer::page(
                              "<html><head><title>Sign in</title></head><body style=\"margin:0\">"
                              "<form action=\"/typed\" method=\"get\"><input name=\"password\" type=\"password\" "
                              "style=\"position:absolute;left:20px;top:20px;width:300px;height:60px\"></form>"
                              "</body></html>"));
    server.route("/typed", TestHttpServer::page("<title>Typed</title>"));
    WebView* view = addView(makeBackend(Backend::BROWSER));
    view->loadURL(server.url("/form"));
    ASSERT_TRUE(runFramesUntil([&] { return settled(); }));
    browsertest::WindowCapture player(window->getX11Window());
    runFramesFor(300ms);                // the page is shown
    // 100 across and 30 down from the page's corner is inside the field, which spans 20 to 320
    // across and 20 to 80 down.
    player.click(240 + 100, 135 + 30);  // the field, 20 page pixels in from the page's corner at (240, 135)
    runFramesFor(300ms);
    player.type("hunter2\n");
    const std::string sent = server.url("/typed?password=hunter2");
    // The form page's own "finish" is still the last event, so settled() is true from the start;
    // comparing the address makes the wait last until the sent form has loaded.
    ASSERT_TRUE(runFramesUntil([&] { return settled() && events.back() == "finish " + sent; })) << events.back();
    // The "start" comes directly before the "finish", so the game was asked about the full
    // address, typed text included, before the page was loaded.
    EXPECT_EQ(events[events.size() - 2], "start " + sent);
}
