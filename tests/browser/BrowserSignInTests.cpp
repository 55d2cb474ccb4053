// The sign-in dialog with the browser backend against the reference record server on a virtual X
// display: the stand-in pages approve at once, the browser follows their redirects down to the result
// page, the credentials are stored and the browser is told to keep the site data.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/BuildSettings.h"
#include "app/GameConfiguration.h"
#include "engine/network/HttpClient.h"
#include "engine/network/WebView.h"
#include "engine/network/WebViewBrowser.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "engine/system/UserDefault.h"
#include "online/LoginDialog.h"
#include "online/ReferenceServer.h"
#include "online/SignIn.h"
#include "support/FreshFolder.h"
#include "support/LogCapture.h"
#include "support/SceneRoot.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

TEST(BrowserSignIn, EveryServiceSignsInThroughTheBrowserAndItKeepsTheSiteData) {
    engine::GLView::Options options;
    options.title = "Inkstride browser sign-in test";
    options.width = 960;
    options.height = 540;
    std::string error;
    std::unique_ptr<engine::GLView> window = engine::GLView::create(options, error);
    ASSERT_TRUE(window) << error;
    window->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::SHOW_ALL);
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(window.get());
    engine::test::useShippedAssets();
    const std::string helper = std::string(INKSTRIDE_BINARY_DIR) + "/inkstride-webview";
    ASSERT_TRUE(engine::WebViewBrowser::isHelperInstalled(helper));

    const std::string folder = testsupport::freshFolder();
    engine::UserDefault::destroyInstance();
    engine::UserDefault::setDataDirectory(folder);
    onlinetest::ReferenceServer server;
    ASSERT_TRUE(server.started());
    BuildSettings::overrideServerUrl(server.baseUrl());
    BuildSettings::overrideStandInIdentity("Bea Browser");
    engine::WebViewBrowser::Settings settings;
    settings.helperPath = helper;
    settings.window = window->getX11Window();
    engine::GLView* view = window.get();
    settings.toWindowPixels = [view](const engine::Rect& design) { return view->designToWindow(design); };
    settings.dataFolder = folder + "/webview";
    engine::WebView::setBackendFactory([settings] { return std::make_unique<engine::WebViewBrowser>(settings); });

    testsupport::LogCapture log;
    {
        testsupport::SceneRoot root;
        for (const char* service : {"google", "facebook", "twitter"}) {
            LoginDialog* dialog = openLoginDialog(root.node(), service, engine::Color3B(30, 60, 90), 1);
            ASSERT_NE(dialog, nullptr);
            dialog->retain();
            auto runFramesUntil = [&](const std::function<bool()>& done, std::chrono::seconds timeout) {
                const auto deadline = std::chrono::steady_clock::now() + timeout;
                while (!done() && std::chrono::steady_clock::now() < deadline) {
                    window->pollEvents(*director->getEventDispatcher());
                    director->mainLoop();
                    std::this_thread::sleep_for(5ms);
                }
            };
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

    engine::WebView::setBackendFactory(nullptr);
    BuildSettings::overrideStandInIdentity("");
    engine::UserDefault::destroyInstance();
    engine::HttpClient::destroyInstance();
    engine::Director::destroyInstance();
    window.reset();
}
