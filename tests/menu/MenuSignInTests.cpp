// The menus' ways to sign in: the title screen's three service buttons open the sign-in dialog over the
// whole menu, and the menu's account tab is the status bar the record server client answers.

#include <gtest/gtest.h>

#include <string>

#include "MenuFixture.h"
#include "engine/network/WebView.h"
#include "engine/scene/Director.h"
#include "menu/MainMenu.h"
#include "menu/MainScreen.h"
#include "menu/SpriteButton.h"
#include "online/Communication.h"
#include "online/FakeWebViews.h"
#include "online/LoginDialog.h"
#include "online/SignIn.h"
#include "online/StatusBar.h"

namespace {

class MenuSignInTest : public menutest::MenuFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::test::ensureHeadlessGL());
        static bool warm = false;
        if (!warm) {
            // What the sign-in dialog loads into the caches, once, before the fixture counts objects.
            warm = true;
            LoginDialog* dialog = LoginDialog::create("http://127.0.0.1:8080/", {}, {800.f, 450.f}, {1, 2, 3});
            ASSERT_NE(dialog, nullptr);
            engine::AutoreleasePool::current().clear();
        }
        MenuFixture::SetUp();
    }
    testsupport::FakeWebViews webViews;
};

LoginDialog* dialogOf(const MainMenu* menu) {
    for (engine::Node* child : menu->getChildren()) {
        if (auto* dialog = dynamic_cast<LoginDialog*>(child)) return dialog;
    }
    return nullptr;
}

// The address without its state, which differs with every address.
std::string withoutState(const std::string& address) { return address.substr(0, address.rfind("state=")); }

TEST_F(MenuSignInTest, EachServiceButtonOfTheTitleScreenOpensItsSignInOverTheMenu) {
    const char* names[] = {"google", "facebook", "twitter"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        MainMenu* menu = makeMenu();
        ASSERT_NE(menu, nullptr);
        seconds(2.5f);
        MainScreen* screen = menu->getMainScreen();
        ASSERT_NE(screen, nullptr);
        tapNode(screen->getServiceButton(i));
        LoginDialog* dialog = dialogOf(menu);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getLocalZOrder(), 10);
        EXPECT_EQ(dialog->getDialogColor(), menu->getMenuColor());
        const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
        EXPECT_EQ(dialog->getWebView()->getContentSize(), engine::Size(visible.width * 0.8f, visible.height * 0.8f));
        frames(2);
        ASSERT_FALSE(webViews.views.empty());
        ASSERT_EQ(webViews.views.back()->loads.size(), 1u);
        EXPECT_EQ(withoutState(webViews.views.back()->loads[0]), withoutState(signInAddress(names[i])));
        menu->removeFromParent();
        frame();
    }
}

TEST_F(MenuSignInTest, TheAccountTabIsTheClientsStatusBarWhileTheMenuIsShown) {
    MainMenu* menu = makeMenu();
    ASSERT_NE(menu, nullptr);
    StatusBar* bar = menu->getStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getParent(), menu);
    EXPECT_TRUE(Communication::getInstance()->hasStatusBar());
    bar->toggle(nullptr, engine::Widget::TouchEventType::ENDED);  // nobody signed in: no request
    EXPECT_TRUE(bar->getLoginButton(StatusBar::GOOGLE)->isTouchEnabled());
    menu->removeFromParent();
    EXPECT_FALSE(Communication::getInstance()->hasStatusBar());
}

}  // namespace
