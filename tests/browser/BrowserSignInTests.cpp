// The sign-in dialog with the browser backend against the reference record server on a virtual X
// display: the stand-in pages approve at once, the browser follows their redirects down to the result
// page, the credentials are stored and the browser is told to keep the site data; and what the player
// sees of the dialog: the page inside the dialog's frame, the notice over where the page was, nothing of
// the page once the dialog is gone.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/AssetLoading.h"
#include "app/BuildSettings.h"
#include "app/GameConfiguration.h"
#include "browser/ChildProcess.h"
#include "browser/WindowCapture.h"
#include "engine/network/HttpClient.h"
#include "engine/network/WebView.h"
#include "engine/network/WebViewBrowser.h"
#include "engine/platform/GLView.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/system/UserDefault.h"
#include "online/LoginDialog.h"
#include "online/ReferenceServer.h"
#include "online/SignIn.h"
#include "support/FreshFolder.h"
#include "support/LogCapture.h"
#include "support/SceneRoot.h"
#include "support/TestSupport.h"

using browsertest::hasEnded;
using browsertest::Rgb;
using namespace std::chrono_literals;

namespace {

// A game window of 960 x 540 pixels showing the 1280 x 720 design (0.75 pixels a unit), the reference
// record server with its stand-in sign-in pages, and every web view shown by the browser.
class BrowserSignIn : public ::testing::Test {
protected:
    void SetUp() override {
        engine::GLView::Options options;
        options.title = "Inkstride browser sign-in test";
        options.width = 960;
        options.height = 540;
        std::string error;
        window = engine::GLView::create(options, error);
        ASSERT_TRUE(window) << error;
        window->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::SHOW_ALL);
        director->setOpenGLView(window.get());
        engine::test::useShippedAssets();
        // The in-game sheet, as the game loads it at start-up: the dialog's spinner, close button and notice.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            "UserInterface/ingame.plist", getCompressedTexturePath("UserInterface/ingame"));
        const std::string helper = std::string(INKSTRIDE_BINARY_DIR) + "/inkstride-webview";
        ASSERT_TRUE(engine::WebViewBrowser::isHelperInstalled(helper));

        engine::UserDefault::destroyInstance();
        engine::UserDefault::setDataDirectory(folder);
        ASSERT_TRUE(server.started());
        BuildSettings::overrideServerUrl(server.baseUrl());
        engine::WebViewBrowser::Settings settings;
        settings.helperPath = helper;
        settings.window = window->getX11Window();
        engine::GLView* view = window.get();
        settings.toWindowPixels = [view](const engine::Rect& design) { return view->designToWindow(design); };
        settings.dataFolder = folder + "/webview";
        engine::WebView::setBackendFactory([this, settings] {
            auto browser = std::make_unique<engine::WebViewBrowser>(settings);
            lastBrowser = browser.get();
            return browser;
        });
    }
    void TearDown() override {
        engine::WebView::setBackendFactory(nullptr);
        BuildSettings::overrideStandInIdentity("");
        engine::UserDefault::destroyInstance();
        engine::HttpClient::destroyInstance();
        engine::Director::destroyInstance();
        window.reset();
    }

    // Whole frames of the game until `done` or the timeout; whether `done` came.
    bool runFramesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            window->pollEvents(*director->getEventDispatcher());
            director->mainLoop();
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    engine::Director* director = engine::Director::getInstance();
    std::unique_ptr<engine::GLView> window;
    const std::string folder = testsupport::freshFolder();
    onlinetest::ReferenceServer server;
    engine::WebViewBrowser* lastBrowser = nullptr;  // the backend of the last web view made
};

}  // namespace

TEST_F(BrowserSignIn, EveryServiceSignsInThroughTheBrowserAndItKeepsTheSiteData) {
    BuildSettings::overrideStandInIdentity("Bea Browser");
    testsupport::LogCapture log;
    {
        testsupport::SceneRoot root;
        for (const char* service : {"google", "facebook", "twitter"}) {
            LoginDialog* dialog = openLoginDialog(root.node(), service, engine::Color3B(30, 60, 90), 1);
            ASSERT_NE(dialog, nullptr);
            dialog->retain();
            runFramesUntil([&] { return dialog->getNotice() != LoginDialog::Notice::NONE; }, 30s);
            EXPECT_EQ(dialog->getNotice(), LoginDialog::Notice::SUCCESS) << service << "\n" << log.all();
            // The stored sign-in keeps the browser's cookies and site data for the next run.
            runFramesUntil([&] { return log.contains("WebView: the browser's site data is kept"); }, 10s);
            EXPECT_EQ(GameConfiguration::get()->getService(), service);
            dialog->removeFromParent();
            dialog->release();
            director->mainLoop();
        }
    }
    EXPECT_FALSE(GameConfiguration::get()->getGoogleToken().empty());
    EXPECT_FALSE(GameConfiguration::get()->getFacebookToken().empty());
    EXPECT_FALSE(GameConfiguration::get()->getTwitterTokenSecret().empty());
    EXPECT_TRUE(log.contains("WebView: the browser's site data is kept"));
    EXPECT_FALSE(log.contains(GameConfiguration::get()->getGoogleToken()));
    EXPECT_FALSE(log.contains(GameConfiguration::get()->getTwitterTokenSecret()));
}

// The player signs in on the stand-in page in the dialog, as on a desktop: the display (the game's GL
// drawing and the browser's child window together, as XGetImage reads them) shows the page exactly in
// the dialog's web area inside its coloured frame; the notice after the sign-in is not covered by the
// page; and the page goes with the dialog, whether it closes by itself or by its close button.
TEST_F(BrowserSignIn, DialogShowsThePageInItsFrameThenTheNoticeAndNothingOnceClosed) {
    const Rgb background{40, 90, 60};
    const Rgb frame{220, 60, 30};
    const Rgb pageColour{244, 241, 232};  // the stand-in pages' paper (#f4f1e8)
    const Rgb pageText{51, 51, 51};       // and their text (#333)
    // Exactly the page's colours: the dialog's white loading screen is within the loose match of near().
    auto exactly = [](const Rgb& a, const Rgb& b) {
        return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
    };
    testsupport::SceneRoot root;
    root.node()->addChild(engine::LayerColor::create(engine::Color4B(40, 90, 60, 255), 1280, 720), -1);
    LoginDialog* dialog = openLoginDialog(root.node(), "google", engine::Color3B(220, 60, 30), 1);
    ASSERT_NE(dialog, nullptr);
    dialog->retain();
    browsertest::WindowCapture display(window->getX11Window());

    // The web area is 80 % of the design in its middle: 1024 x 576 units from (128, 72), that is
    // 768 x 432 pixels from (96, 54); the frame is 5 units (3.75 pixels) wide around it.
    const int left = 96, top = 54, right = 864, bottom = 486;
    struct Point {
        int x, y;
        Rgb colour;
    };
    const Point pageShown[] = {
        {left + 1, top + 1, pageColour},
        {right - 2, top + 1, pageColour},
        {left + 1, bottom - 2, pageColour},
        {right - 2, bottom - 2, pageColour},
        {(left + right) / 2, bottom - 2, pageColour},
        {left - 2, 270, frame},
        {right + 1, 270, frame},
        {480, top - 2, frame},
        {480, bottom + 1, frame},
        {left - 8, 270, background},
        {right + 7, 270, background},
        {480, top - 8, background},
        {480, bottom + 7, background},
    };
    auto pageTextInWebArea = [&] {
        for (int y = top; y < bottom; y += 2) {
            for (int x = left; x < right; ++x) {
                if (exactly(display.at(x, y), pageText)) return true;
            }
        }
        return false;
    };
    auto showsThePage = [&] {
        if (!display.take()) return false;
        for (const Point& p : pageShown) {
            const bool paper = p.colour.r == pageColour.r;
            if (paper ? !exactly(display.at(p.x, p.y), p.colour) : !display.at(p.x, p.y).near(p.colour)) return false;
        }
        return pageTextInWebArea();
    };
    const bool shown = runFramesUntil(showsThePage, 30s);
    for (const Point& p : pageShown) {
        EXPECT_TRUE(display.at(p.x, p.y).near(p.colour)) << p.x << "," << p.y << " " << display.at(p.x, p.y);
    }
    EXPECT_TRUE(pageTextInWebArea()) << "no text of the page in the web area";
    ASSERT_TRUE(shown);
    EXPECT_EQ(dialog->getWebView()->getTitle(), "Sign in");
    const std::string shot = std::string(INKSTRIDE_BINARY_DIR) + "/browser-sign-in-dialog.png";
    EXPECT_TRUE(display.save(shot));
    std::printf("screenshot: %s\n", shot.c_str());

    // The player names a new identity: a click on the page gives it the keyboard, Tab reaches the name
    // field (the first field of a page that knows nobody yet), Return sends it.
    display.click(left + 8, top + 8);
    runFramesUntil([] { return false; }, 300ms);
    display.type("\tbea\n");
    ASSERT_TRUE(runFramesUntil([&] { return dialog->getNotice() != LoginDialog::Notice::NONE; }, 30s));
    EXPECT_EQ(dialog->getNotice(), LoginDialog::Notice::SUCCESS);
    EXPECT_EQ(GameConfiguration::get()->getService(), "google");

    // The notice (its paper 300 x 90 units around (640, 648): pixels 367 to 592 across, 20 to 88 down)
    // reaches into the web area's top: there the display shows what the game drew, no page over it.
    // The frame has shrunk away.
    runFramesUntil([] { return false; }, 500ms);
    const std::string drawn = std::string(INKSTRIDE_BINARY_DIR) + "/browser-sign-in-notice-drawn.png";
    director->requestScreenshot(drawn);
    director->mainLoop();
    ASSERT_TRUE(display.take());
    engine::Image game;
    ASSERT_TRUE(game.initWithFile(drawn)) << game.getError();
    ASSERT_EQ(game.getWidth(), 960);
    auto drawnAt = [&](int x, int y) {
        const uint8_t* p = &game.getPixels()[(static_cast<size_t>(y) * 960 + static_cast<size_t>(x)) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    int differing = 0, notBackground = 0;
    for (int y = top; y < top + 30; ++y) {
        for (int x = 400; x < 560; ++x) {
            if (!display.at(x, y).near(drawnAt(x, y))) ++differing;
            if (!drawnAt(x, y).near(background)) ++notBackground;
        }
    }
    EXPECT_EQ(differing, 0) << "pixels of the notice covered";
    EXPECT_GT(notBackground, 0) << "the notice is not drawn there";
    for (const Point& p :
         {Point{480, 270, background}, Point{left + 1, bottom - 2, background}, Point{left - 2, 270, background}}) {
        EXPECT_TRUE(display.at(p.x, p.y).near(p.colour)) << p.x << "," << p.y << " " << display.at(p.x, p.y);
    }
    const std::string noticeShot = std::string(INKSTRIDE_BINARY_DIR) + "/browser-sign-in-notice.png";
    EXPECT_TRUE(display.save(noticeShot));
    std::printf("screenshot: %s\n", noticeShot.c_str());

    // The notice goes by itself with the dialog, and the browser with it.
    const pid_t helper = lastBrowser ? lastBrowser->helperProcess() : -1;
    EXPECT_GT(helper, 0);
    ASSERT_TRUE(runFramesUntil([&] { return dialog->getParent() == nullptr; }, 10s));
    dialog->release();
    EXPECT_TRUE(runFramesUntil([&] { return helper <= 0 || hasEnded(helper); }, 5s));
    ASSERT_TRUE(display.take());
    EXPECT_TRUE(display.at(480, 270).near(background)) << display.at(480, 270);

    // A second sign-in closed by the player while its page is shown: the page goes with the dialog.
    dialog = openLoginDialog(root.node(), "facebook", engine::Color3B(220, 60, 30), 1);
    ASSERT_NE(dialog, nullptr);
    dialog->retain();
    ASSERT_TRUE(runFramesUntil(showsThePage, 30s));
    // The close button, at (98, 678) units: (73, 31) pixels, left of the page.
    display.click(73, 32);
    EXPECT_TRUE(runFramesUntil([&] { return dialog->getParent() == nullptr; }, 5s));
    dialog->release();
    EXPECT_TRUE(runFramesUntil(
        [&] {
            return display.take() && display.at(480, 270).near(background) &&
                   display.at(left + 1, top + 1).near(background);
        },
        5s))
        << display.at(480, 270) << " " << display.at(left + 1, top + 1);
}
