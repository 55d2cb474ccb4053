// The share dialog: how it is laid out while the page loads, what a loaded and a failed page show, that
// nothing below it takes a touch or a key while it is open, and how it closes.

#include "online/ShareDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/LanguageManager.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/network/WebView.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "game/GameFixture.h"
#include "online/FakeWebViews.h"
#include "support/LogCapture.h"

namespace {

using engine::Vec2;
using T = engine::Widget::TouchEventType;

// The query holds the plain word "secret", which percent-encoding leaves readable, so a test can
// search the log for it and prove that the query was dropped.
const std::string kAddress = "https://share.example/intent?text=My%20secret%20run&via=me";
// A tint unlike the white of the loading card, so that a label or border left at a default white
// would fail the colour checks.
const engine::Color3B kColor(200, 40, 90);

std::string text(const char* key) { return LanguageManager::getInstance()->getStringForKey(key); }

// Opens the dialog in a running scene on a fake web view backend. The tests play the part of the
// page themselves by calling finish, fail or shouldStart on its record, then read the dialog's
// nodes.
class ShareDialogTest : public gametest::GameFixture {
protected:
    void warmUpMore() override {
        // GoogleTest builds a new fixture object for each test, so the flag is static: a member
        // would be false again every time and the warm-up would repeat.
        static bool warm = false;
        if (warm) return;
        warm = true;
        // The dialog's textures and glyphs, once, before the fixture counts objects.
        ShareDialog* dialog = ShareDialog::create(kAddress, {640, 360}, {1024, 576}, kColor);
        ASSERT_NE(dialog, nullptr);
        engine::Director::getInstance()->getRunningScene()->addChild(dialog);
        frames(2);
        dialog->removeFromParent();
        // Objects still held by the autorelease pool go now rather than during a test.
        engine::AutoreleasePool::current().clear();
        // The warm-up dialog had a web view of its own. Its entry has to go, because page() reads
        // index 0 and would otherwise return that old view instead of the one the test opened.
        fakes.views.clear();
    }

    // A dialog as the result card opens it: centred, 80 % of the visible size (1280 × 720 here).
    ShareDialog* open(const std::string& address = kAddress) {
        // With 1280 × 720 visible, the centre is (640, 360) and the size 1024 × 576, the same
        // figures the warm-up uses.
        const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
        ShareDialog* dialog = ShareDialog::create(address, Vec2(visible.width / 2.f, visible.height / 2.f),
                                                  engine::Size(visible.width * 0.8f, visible.height * 0.8f), kColor);
        // The scene holds the dialog from here on, so a test that reads it after closing must
        // retain it first. Order 10 puts it above the counting layer, which goes in at 0,
        // whichever of the two is added first. A null dialog is passed back for the test to assert
        // on.
        if (dialog) scene()->addChild(dialog, 10);
        return dialog;
    }
    // Uses at(), so asking for a view that was not created throws instead of reading past the end.
    // The record can still be read after its web view has gone, which the closing test relies on.
    testsupport::FakeWebViewBackend::Record& page(size_t index = 0) { return *fakes.views.at(index); }

    // Something below the dialog that counts the touches and keys it gets.
    void addCounterBelow() {
        engine::Layer* below = engine::Layer::create();
        engine::EventListenerTouchOneByOne* touches = engine::EventListenerTouchOneByOne::create();
        // Returning true claims the touch, as a menu under the dialog would. The callback writes
        // to the fixture through `this`, so the count can still be read whatever happens to the
        // layer.
        touches->onTouchBegan = [this](engine::Touch*) {
            ++touchesBelow;
            return true;
        };
        below->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, below);
        scene()->addChild(below, 0);
    }

    // Being a member, the fake backend is in place before a test body runs, so a dialog opened
    // there gets a recorded page and no network is needed.
    testsupport::FakeWebViews fakes;
    int touchesBelow = 0;
};

// Checks the layout twice: first before a frame has run, where the container still has scale 0,
// then after the opening. On 1280 × 720 the page is 1024 × 576 around (640, 360), and the expected
// positions below follow from these four values.
TEST_F(ShareDialogTest, WhileThePageLoadsTheCardTheTextAndTheSpinnerStandWhereThePageWillBe) {
    ShareDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const float w = visible.width * 0.8f, h = visible.height * 0.8f, cx = visible.width / 2.f,
                cy = visible.height / 2.f;

    engine::Layer* container = dialog->getContainer();
    EXPECT_EQ(container->getName(), "swallow1");
    EXPECT_EQ(container->getScale(), 0.f) << "it grows in";
    EXPECT_EQ(container->getContentSize(), visible);

    engine::Layout* card = dialog->getLoadingCard();
    EXPECT_EQ(card, container->getChildByName("loadingScreen"));
    EXPECT_EQ(card->getContentSize(), engine::Size(w, h));
    // The card is placed by its lower left corner, unlike the page, which is placed by its centre:
    // (640 - 512, 360 - 288) gives (128, 72).
    EXPECT_EQ(card->getPosition(), Vec2(cx - w / 2.f, cy - h / 2.f));
    EXPECT_EQ(card->getBackGroundColorType(), engine::Layout::BackGroundColorType::SOLID);
    EXPECT_EQ(card->getBackGroundColor(), engine::Color3B(255, 255, 255));
    EXPECT_TRUE(card->isVisible());

    // The three lines share font, colour and x, and differ in height and visibility: 330 for the
    // loading text, 380 and 340 for the failure lines. The failure lines exist from the start but
    // are hidden, so a failing page has only to show them. The expected words come from the
    // language manager, which keeps the test independent of the language in use.
    struct Line {
        const char* name;
        engine::Label* label;
        std::string text;
        float y;
        bool shown;
    } lines[] = {
        {"loadingText", dialog->getLoadingText(), text("webview_loading"), cy - 30.f, true},
        {"failedText1", dialog->getFailedText1(), text("login_dialog_failed_loading"), cy + 20.f, false},
        {"failedText2", dialog->getFailedText2(), text("login_dialog_failed_connectivity"), cy - 20.f, false},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.name);
        ASSERT_NE(line.label, nullptr);
        EXPECT_EQ(container->getChildByName(line.name), line.label);
        EXPECT_EQ(line.label->getString(), line.text);
        EXPECT_EQ(line.label->getFontSize(), 30.f);
        EXPECT_EQ(line.label->getPosition(), Vec2(cx, line.y));
        EXPECT_EQ(line.label->getColor(), kColor);
        EXPECT_EQ(line.label->isVisible(), line.shown);
    }
    engine::Sprite* spinner = dialog->getSpinner();
    EXPECT_EQ(container->getChildByName("loadingIcon"), spinner);
    EXPECT_EQ(spinner->getPosition(), Vec2(cx, cy + 30.f));
    EXPECT_TRUE(spinner->isVisible());

    engine::Sprite* border = dialog->getBorder();
    EXPECT_EQ(container->getChildByName("border"), border);
    // The scale is compared with a length, 1034 by 586 here: ten more than the page in each
    // direction, so that five stick out on each side of the shared centre.
    EXPECT_FLOAT_EQ(border->getScaleX(), w + 10.f);
    EXPECT_FLOAT_EQ(border->getScaleY(), h + 10.f);
    EXPECT_EQ(border->getPosition(), Vec2(cx, cy));
    EXPECT_EQ(border->getColor(), kColor);

    engine::Button* close = dialog->getCloseButton();
    EXPECT_EQ(container->getChildByName("closeButton"), close);
    EXPECT_FLOAT_EQ(close->getScale(), 0.6f);
    // Outside the page's upper left corner by 30 both ways: (640 - 512 - 30, 360 + 288 + 30) is
    // (98, 678).
    EXPECT_EQ(close->getPosition(), Vec2(cx - w / 2.f - 30.f, cy + h / 2.f + 30.f));

    engine::WebView* view = dialog->getWebView();
    EXPECT_EQ(view->getParent(), dialog) << "the page is not scaled by the opening";
    EXPECT_EQ(view->getLocalZOrder(), 2);
    EXPECT_EQ(view->getPosition(), Vec2(cx, cy));
    EXPECT_EQ(view->getContentSize(), engine::Size(w, h));
    // Hidden and deaf to touches until the page has finished, so the card and the spinner are what
    // the player sees meanwhile.
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(view->isTouchEnabled());
    EXPECT_TRUE(view->getScalesPageToFit());

    frames(1);
    // Comparing the whole list proves a single load, and that the page gets its address with the
    // query that the log leaves out.
    EXPECT_EQ(page().loads, std::vector<std::string>{kAddress});
    frames(12);  // 0.2 s
    EXPECT_FLOAT_EQ(container->getScale(), 1.f);
    EXPECT_FALSE(view->isVisible()) << "still loading";
}

// The finish callback alone swaps the card for the page: the checks follow it without a frame in
// between.
TEST_F(ShareDialogTest, ALoadedPageIsShownAndTakesTouches) {
    testsupport::LogCapture log;
    ShareDialog* dialog = open();
    // More than the 12 frames of the opening, so the container has reached its full size.
    frames(15);
    page().finish(kAddress);
    EXPECT_TRUE(dialog->getWebView()->isVisible());
    EXPECT_TRUE(dialog->getWebView()->isTouchEnabled());
    EXPECT_FALSE(dialog->getLoadingCard()->isVisible());
    EXPECT_FALSE(dialog->getLoadingText()->isVisible());
    EXPECT_FALSE(dialog->getSpinner()->isVisible());
    EXPECT_FALSE(dialog->getFailedText1()->isVisible());
    // The line break right after the path shows that the logged address ends there.
    EXPECT_TRUE(log.contains("uri https://share.example/intent\n"));
    EXPECT_FALSE(log.contains("secret")) << "the log never shows a page's query";
}

// A first load that fails leaves the web view hidden, since no page has finished before it, and
// changes the waiting text into the two failure lines.
TEST_F(ShareDialogTest, APageThatCannotBeReachedShowsBothFailureLinesOnTheWhiteCard) {
    addCounterBelow();
    ShareDialog* dialog = open();
    frames(15);
    page().fail(kAddress);
    EXPECT_TRUE(dialog->getLoadingCard()->isVisible());
    EXPECT_FALSE(dialog->getLoadingText()->isVisible());
    EXPECT_FALSE(dialog->getSpinner()->isVisible());
    EXPECT_TRUE(dialog->getFailedText1()->isVisible());
    EXPECT_TRUE(dialog->getFailedText2()->isVisible());
    EXPECT_FALSE(dialog->getWebView()->isVisible());

    // The close button still works.
    ShareDialog* kept = dialog;
    // Closing takes the dialog out of the scene, which may drop the last reference to it. This
    // extra one keeps the object readable for the checks after the closing frames and is given
    // back after the last of them.
    kept->retain();
    // A node's position is given in its parent's space, so the parent does the conversion to the
    // world point that is tapped.
    tap(dialog->getCloseButton()->getParent()->convertToWorldSpace(dialog->getCloseButton()->getPosition()));
    EXPECT_TRUE(kept->isClosing());
    frames(15);
    EXPECT_EQ(kept->getParent(), nullptr);
    kept->release();
    // The tap on the close button did not also reach the layer underneath.
    EXPECT_EQ(touchesBelow, 0);
}

// The finish callback shows the page and hides the card; the failure callback shows the card and
// its lines again but leaves the web view alone. After both, page and card are visible together.
TEST_F(ShareDialogTest, LaterNavigationsChangeOnlyWhatTheirCallbackNames) {
    ShareDialog* dialog = open();
    frames(15);
    page().finish(kAddress);
    // A link inside the page that fails: the card comes back with the failure lines, the page stays.
    page().fail("https://share.example/next");
    EXPECT_TRUE(dialog->getWebView()->isVisible());
    EXPECT_TRUE(dialog->getLoadingCard()->isVisible());
    EXPECT_TRUE(dialog->getFailedText1()->isVisible());
    // And every address the page goes to is allowed, whatever its origin.
    for (const char* address : {"https://other.example/login.jsp?token=1", "http://127.0.0.1:9/x", "about:blank"})
        EXPECT_TRUE(page().shouldStart(address)) << address;
}

// The dialog takes such taps and drops them: the counter below stays at 0, and the dialog neither
// closes nor leaves the scene.
TEST_F(ShareDialogTest, WhileThePageLoadsATapAnywhereButTheCloseButtonDoesNothing) {
    addCounterBelow();
    ShareDialog* dialog = open();
    frames(15);
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    // Two corners, the middle of the loading card and two points near the edges. On 1280 × 720 the
    // fourth is (60, 700), 38 to the left of the close button's centre at (98, 678) and 22 above
    // it, and must still count as a miss.
    const Vec2 points[] = {{1.f, 1.f},
                           {visible.width / 2.f, visible.height / 2.f},
                           {visible.width - 1.f, visible.height - 1.f},
                           {60.f, visible.height - 20.f},
                           {visible.width - 40.f, 30.f}};
    for (const Vec2& point : points) tap(point);
    EXPECT_EQ(touchesBelow, 0);
    EXPECT_FALSE(dialog->isClosing());
    EXPECT_EQ(dialog->getParent(), scene());
}

// Calls the button's handler directly with the four touch phases, so that a phase which must not
// close the dialog can be checked by itself.
TEST_F(ShareDialogTest, ReleasingTheCloseButtonDuringLoadingClosesTheDialogAndDropsThePage) {
    ShareDialog* dialog = open();
    frames(15);
    ASSERT_TRUE(page().loading);
    dialog->closeDialog(dialog->getCloseButton(), T::BEGAN);
    dialog->closeDialog(dialog->getCloseButton(), T::MOVED);
    dialog->closeDialog(dialog->getCloseButton(), T::CANCELED);
    EXPECT_FALSE(dialog->isClosing()) << "touch ended only";
    dialog->closeDialog(dialog->getCloseButton(), T::ENDED);
    EXPECT_TRUE(dialog->isClosing());
    // Read before another frame runs: loading stops with the release of the button, not at the end
    // of the closing animation.
    EXPECT_FALSE(page().loading) << "the page is dropped at once";
    EXPECT_FALSE(dialog->getWebView()->isVisible());
    // Six frames are in the middle of the closing. Here the dialog itself shrinks, whereas on
    // opening it was the container inside it that grew.
    frames(6);
    EXPECT_GT(dialog->getScale(), 0.f);
    EXPECT_LT(dialog->getScale(), 1.f);
    frames(8);
    // The dialog was not retained, so it may be destroyed by now. The scene is searched by name
    // instead of reading the old pointer.
    EXPECT_EQ(scene()->getChildByName(ShareDialog::NAME), nullptr);
    // The pool can still hold the last references; the web view is detached from its record only
    // once they are gone.
    engine::AutoreleasePool::current().clear();
    EXPECT_EQ(page().host, nullptr) << "the web view went with the dialog";
}

// Another key is tried first, so that a dialog closing on just any key would fail.
TEST_F(ShareDialogTest, EscapeClosesTheDialog) {
    ShareDialog* dialog = open();
    frames(15);
    input()->keyPressed(engine::KeyCode::A);
    EXPECT_FALSE(dialog->isClosing());
    input()->keyPressed(engine::KeyCode::ESCAPE);
    EXPECT_TRUE(dialog->isClosing());
    frames(15);
    EXPECT_EQ(scene()->getChildByName(ShareDialog::NAME), nullptr);
}

// Needs no fixture, as the function works on the text alone. The cut is at the first "?" or "#":
// in the second case a cut at "?" alone would leave "#frag" in the log. Addresses with neither,
// and the empty one, come back unchanged.
TEST(AddressForLog, KeepsSchemeHostAndPathOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://a.example/p/q?token=x&y=1", "https://a.example/p/q"},
        {"https://a.example/p#frag?x", "https://a.example/p"},
        {"https://a.example", "https://a.example"},
        {"", ""},
    };
    for (const auto& [address, logged] : cases) EXPECT_EQ(addressForLog(address), logged) << address;
}

}  // namespace
