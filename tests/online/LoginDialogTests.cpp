// The sign-in dialog's answer to the pages its web view reaches: an ordinary page is shown, a failed
// one says so, the record server's result pages end in a notice, and credentials are stored only from
// its own login page with every key the service needs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OnlineFixture.h"
#include "engine/base/Log.h"
#include "engine/network/WebView.h"
#include "online/LoginDialog.h"
#include "support/SceneRoot.h"

using onlinetest::kBase;
using Notice = LoginDialog::Notice;

namespace {

class LoginDialogTest : public onlinetest::OnlineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::test::ensureHeadlessGL());
        OnlineTest::SetUp();
        root.emplace();
        dialog = LoginDialog::create(kBase + "/local/google/authorize", {}, engine::Size(800.f, 500.f), {});
        root->node()->addChild(dialog);
    }
    void TearDown() override {
        root.reset();
        OnlineTest::TearDown();
    }
    bool shown(const char* name) const {
        engine::Node* blocker = dialog->getChildByName(LoginDialog::TOUCH_BLOCKER_NAME);
        engine::Node* node = blocker ? blocker->getChildByName(name) : nullptr;
        return node && node->isVisible();
    }
    std::optional<testsupport::SceneRoot> root;
    LoginDialog* dialog = nullptr;
};

}  // namespace

TEST_F(LoginDialogTest, PagesOfTheServiceAreShownAndAFailedOneSaysSo) {
    engine::WebView* view = dialog->getWebView();
    EXPECT_TRUE(dialog->onWebViewShouldStartLoading(view, "https://accounts.example/consent?client_id=1"));
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(shown(LoginDialog::LOADING_SCREEN_NAME));
    EXPECT_TRUE(shown(LoginDialog::LOADING_ICON_NAME));
    dialog->onWebViewDidFinishLoading(view, "https://accounts.example/consent?client_id=1");
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isTouchEnabled());
    EXPECT_FALSE(shown(LoginDialog::LOADING_SCREEN_NAME));
    EXPECT_EQ(dialog->getNotice(), Notice::NONE);
    dialog->onWebViewShouldStartLoading(view, "https://accounts.example/next");
    dialog->onWebViewDidFailLoading(view, "https://accounts.example/next");
    EXPECT_TRUE(shown(LoginDialog::LOADING_SCREEN_NAME));
    EXPECT_FALSE(shown(LoginDialog::LOADING_ICON_NAME));
    EXPECT_TRUE(shown(LoginDialog::FAILED_TEXT1_NAME));
    EXPECT_TRUE(shown(LoginDialog::FAILED_TEXT2_NAME));
    EXPECT_EQ(dialog->getNotice(), Notice::NONE);
}

TEST_F(LoginDialogTest, TheNoticeSaysSignedInOnlyWhenCredentialsWereStored) {
    struct Case {
        const char* name;
        std::string url;
        Notice notice;
        bool stored;
    };
    const Case cases[] = {
        {"google", kBase + "/login.jsp?service=google&user_id=U1&token=T1&user_pic_url=p", Notice::SUCCESS, true},
        {"twitter without its secret", kBase + "/login.jsp?service=twitter&user_id=U1&token=T1&user_pic_url=p",
         Notice::FAILURE, false},
        {"a service the game does not know", kBase + "/login.jsp?service=other&user_id=U1&token=T1&user_pic_url=p",
         Notice::FAILURE, false},
        {"the error page", kBase + "/error.jsp?service=google&error=denied", Notice::FAILURE, false},
        {"a login page elsewhere", "http://127.0.0.1:9/login.jsp?service=google&user_id=U1&token=T1&user_pic_url=p",
         Notice::NONE, false},
    };
    for (const Case& c : cases) {
        dialog->removeFromParent();
        engine::UserDefault::destroyInstance();
        engine::UserDefault::setDataDirectory(engine::test::makeTempDir("online-dialog"));
        dialog = LoginDialog::create(kBase + "/x", {}, engine::Size(800.f, 500.f), {});
        root->node()->addChild(dialog);
        dialog->onWebViewDidFinishLoading(dialog->getWebView(), c.url);
        EXPECT_EQ(dialog->getNotice(), c.notice) << c.name;
        EXPECT_EQ(account()->isTokenAvailable(), c.stored) << c.name;
        // With a notice, the page area gives way to a layer that any tap ends the dialog on.
        EXPECT_EQ(dialog->getChildByName(LoginDialog::RESULT_BLOCKER_NAME) != nullptr, c.notice != Notice::NONE)
            << c.name;
    }
}

// The notice lies partly over the web area, and the browser's page is drawn over the game's window:
// the page must go when the notice comes, even when the result page arrives without a navigation
// asked about first (a page that changes its own address, a history step).
TEST_F(LoginDialogTest, TheNoticeHidesThePageEvenWithoutANavigationBeforeIt) {
    const struct {
        const char* name;
        std::string url;
        Notice notice;
    } cases[] = {
        {"signed in", kBase + "/login.jsp?service=google&user_id=U1&token=T1&user_pic_url=p", Notice::SUCCESS},
        {"refused", kBase + "/error.jsp?service=google&error=denied", Notice::FAILURE},
    };
    for (const auto& c : cases) {
        dialog->removeFromParent();
        dialog = LoginDialog::create(kBase + "/x", {}, engine::Size(800.f, 500.f), {});
        root->node()->addChild(dialog);
        engine::WebView* view = dialog->getWebView();
        dialog->onWebViewDidFinishLoading(view, "https://accounts.example/consent?client_id=1");
        ASSERT_TRUE(view->isVisible()) << c.name;
        dialog->onWebViewDidFinishLoading(view, c.url);
        EXPECT_EQ(dialog->getNotice(), c.notice) << c.name;
        EXPECT_FALSE(view->isVisible()) << c.name;
        EXPECT_FALSE(view->isTouchEnabled()) << c.name;
    }
}

// The log names the fields of a page's query, never their values; a field written without "=" is all
// name, so only the names the sign-in knows are written out.
TEST_F(LoginDialogTest, TheLogNamesKnownFieldsOnlyAndNoValue) {
    std::vector<std::string> lines;
    engine::setLogSink([&](const std::string& line) { lines.push_back(line); });
    engine::WebView* view = dialog->getWebView();
    dialog->onWebViewDidFinishLoading(view, "https://accounts.example/consent?state=S3cr3tState&ya29SecretToken");
    dialog->onWebViewDidFailLoading(view, "https://accounts.example/next?code=C0deValue&x9SecretName");
    engine::setLogSink(nullptr);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    for (const char* secret : {"S3cr3tState", "ya29SecretToken", "C0deValue", "x9SecretName"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in:\n" << all;
    EXPECT_NE(all.find("dec state, (other)"), std::string::npos) << all;
    EXPECT_NE(all.find("query2 code, (other)"), std::string::npos) << all;
}
