/*
 * Shows a web page in a dialog over the game and ends with a short notice once the page's address
 * reports how the sign-in went. create() builds the nodes and starts the load; from then on the
 * web view's callbacks drive the dialog, switching between the loading display, the page and the
 * failure texts. When a load finishes, its address is read as a login result: success stores it,
 * and both success and failure go to showNotice(), after which the dialog removes itself. _notice
 * is the shared state: once it is set, the callbacks change nothing more, since the nodes they
 * would touch are gone.
 */
#include "online/LoginDialog.h"

#include <algorithm>
#include <string_view>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/SpriteFrames.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/network/HttpClient.h"
#include "engine/network/WebView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "level/TexturedPolygon.h"
#include "online/Communication.h"
#include "online/SignIn.h"
#include "online/WebAddress.h"

using TouchEventType = engine::Widget::TouchEventType;

namespace {

constexpr float TINT_TIME = 2.f;
constexpr float SCALE_TIME = 0.2f;
constexpr const char* WHITE_TEXTURE = "Textures/Tileable/solid/white.png";

// The names of a query's fields, for the log. Values never go there, and neither does a name the
// sign-in does not know: a field without "=" is all name, and a page may put anything there.
std::string queryNames(const std::string& url) {
    static constexpr std::string_view KNOWN[] = {"service",      "user_id", "token", "token_secret",
                                                 "user_pic_url", "error",   "state", "code"};
    const auto address = WebAddress::parse(url);
    if (!address) return {};
    std::string names;
    for (const auto& [name, value] : splitQuery(address->query)) {
        if (!names.empty()) names += ", ";
        const bool known = std::find(std::begin(KNOWN), std::end(KNOWN), name) != std::end(KNOWN);
        names += known ? name : std::string("(other)");
    }
    return names;
}

engine::EventListenerTouchOneByOne* swallowingListener() {
    engine::EventListenerTouchOneByOne* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Accepting the touch at its beginning is what lets the listener swallow it, so that it does
    // not go on to what lies below. It also makes the end of the touch arrive here, which
    // showNotice() uses.
    listener->onTouchBegan = [](engine::Touch*) { return true; };
    return listener;
}

}  // namespace

// The dialog is handed to the autorelease pool once init() has succeeded, so the caller has to add
// it to a parent to keep it. A failed init() deletes it and gives null.
LoginDialog* LoginDialog::create(const std::string& url, const engine::Vec2& position, const engine::Size& size,
                                 const engine::Color3B& color) {
    auto* dialog = new LoginDialog();
    if (dialog->init(url, position, size, color)) {
        dialog->autorelease();
        return dialog;
    }
    delete dialog;
    return nullptr;
}

bool LoginDialog::init(const std::string& url, const engine::Vec2& /*position*/, const engine::Size& size,
                       const engine::Color3B& color) {
    if (!engine::Layer::init()) return false;
    _color = color;
    const std::string font = GameConfiguration::get()->getFont();
    LanguageManager* language = LanguageManager::getInstance();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const float cx = visible.width / 2.f, cy = visible.height / 2.f;

    // Holds what belongs to the loading phase: the white area, its texts and icon, the border and
    // the close button. They grow in together from scale 0 and are removed together by
    // showNotice(). The web view and the notice's nodes are children of the dialog itself and so
    // outlast it.
    _touchBlocker = engine::Layer::create();
    _touchBlocker->setContentSize(visible);
    _touchBlocker->setScale(0.f);
    addChild(_touchBlocker, 0, TOUCH_BLOCKER_NAME);
    _eventDispatcher->addEventListenerWithSceneGraphPriority(swallowingListener(), _touchBlocker);

    auto* loading = engine::Layout::create();
    loading->setContentSize(size);
    loading->setBackGroundColorType(engine::Layout::BackGroundColorType::SOLID);
    loading->setBackGroundColor(engine::Color3B(255, 255, 255));
    // The position is that of the lower left corner: for a visible area of 960 by 640 and a size
    // of 600 by 400 it is (180, 120), which centres the area.
    loading->setPosition(engine::Vec2(cx - size.width / 2.f, cy - size.height / 2.f));
    _touchBlocker->addChild(loading, 1, LOADING_SCREEN_NAME);
    _loadingScreen = loading;

    auto label = [&](const char* key, float fontSize, const engine::Vec2& at, const char* name, engine::Node* parent,
                     int z) {
        engine::Label* text = engine::Label::createWithTTF(language->getStringForKey(key), font, fontSize);
        // A label that could not be created leaves a null pointer behind, so the text members are
        // checked before each use.
        if (!text) return text;
        text->setColor(_color);
        text->setPosition(at);
        parent->addChild(text, z, name ? name : "");
        return text;
    };
    _loadingText = label("webview_loading", 30.f, {cx, cy - 30.f}, LOADING_TEXT_NAME, _touchBlocker, 3);
    _loadingIcon = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("loadingicon.png"));
    _loadingIcon->setColor(_color);
    _loadingIcon->setPosition(cx, cy + 30.f);
    _loadingIcon->runAction(engine::RepeatForever::create(engine::RotateBy::create(2.f, -360.f)));
    _touchBlocker->addChild(_loadingIcon, 3, LOADING_ICON_NAME);
    _failedText1 = label("login_dialog_failed_loading", 30.f, {cx, cy + 20.f}, FAILED_TEXT1_NAME, _touchBlocker, 3);
    _failedText2 =
        label("login_dialog_failed_connectivity", 30.f, {cx, cy - 20.f}, FAILED_TEXT2_NAME, _touchBlocker, 3);
    // Both texts wait hidden until a load fails.
    if (_failedText1) _failedText1->setVisible(false);
    if (_failedText2) _failedText2->setVisible(false);

    _border = engine::Sprite::createWithTexture(loadTextureSafe(WHITE_TEXTURE));
    _border->setColor(_color);
    // The border lies below the white area (z 0 against 1), so what shows of it is the part that
    // sticks out. With a texture one unit wide and high that is 5 units on each side.
    _border->setScale(size.width + 10.f, size.height + 10.f);
    _border->setPosition(cx, cy);
    _touchBlocker->addChild(_border, 0, BORDER_NAME);

    _closeButton = engine::Button::create("closewebviewbutton.png", "", "", engine::Widget::TextureResType::PLIST);
    _closeButton->setColor(_color);
    _closeButton->setScale(0.6f);
    _closeButton->setPosition(engine::Vec2(cx - size.width / 2.f - 30.f, cy + size.height / 2.f + 30.f));
    _closeButton->addTouchEventListener(
        [this](engine::Ref* sender, TouchEventType type) { closeDialog(sender, type); });
    _touchBlocker->addChild(_closeButton, 4, CLOSE_BUTTON_NAME);

    // The notice sits near the top, at nine tenths of the visible height. Its nodes are built now
    // and kept hidden, so showNotice() has just to reveal them and changeColor() can tint the
    // foreground and texts beforehand.
    const engine::Vec2 noticeAt(cx, visible.height * 0.9f);
    _resultBar = createPaperBackground(engine::Rect(13.f, 5.f, 476.f, 138.f), false, engine::Vec2(1.f, 1.f),
                                       engine::Size(500.f, 150.f));
    if (_resultBar) {
        _resultBar->setScale(0.6f);
        _resultBar->setPosition(noticeAt);
        _resultBar->setVisible(false);
        addChild(_resultBar, 0);
    }
    _resultForeground = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("loginpopupforeground.png"));
    _resultForeground->setColor(_color);
    _resultForeground->setPosition(noticeAt);
    _resultForeground->setVisible(false);
    addChild(_resultForeground, 1);
    _successText = label("login_dialog_login_successful", 25.f, noticeAt, nullptr, this, 2);
    _failureText = label("login_dialog_login_failed", 25.f, noticeAt, nullptr, this, 2);
    if (_successText) _successText->setVisible(false);
    if (_failureText) _failureText->setVisible(false);

    _webView = engine::WebView::create();
    _webView->setPosition(engine::Vec2(cx, cy));
    _webView->setContentSize(size);
    // The page stays hidden and takes no touches until a finished load turns out to be an ordinary
    // page.
    _webView->setVisible(false);
    _webView->setTouchEnabled(false);
    _webView->setScalesPageToFit(true);
    // The callbacks are set before loadURL(), so the first load is reported to them too.
    _webView->setOnShouldStartLoading([this](engine::WebView* sender, const std::string& address) {
        return onWebViewShouldStartLoading(sender, address);
    });
    _webView->setOnDidFinishLoading(
        [this](engine::WebView* sender, const std::string& address) { onWebViewDidFinishLoading(sender, address); });
    _webView->setOnDidFailLoading(
        [this](engine::WebView* sender, const std::string& address) { onWebViewDidFailLoading(sender, address); });
    _webView->loadURL(url);
    addChild(_webView, 2);

    _touchBlocker->runAction(engine::ScaleTo::create(SCALE_TIME, 1.f));
    return true;
}

void LoginDialog::changeColor(const engine::Color3B& color) {
    _color = color;
    // Entries may be null: a label may not have been created, and showNotice() clears the pointers
    // to what the touch blocker held. The white loading area and the paper behind the notice keep
    // their colours.
    engine::Node* tinted[] = {_loadingIcon, _failedText1,      _failedText2, _loadingText, _border,
                              _closeButton, _resultForeground, _successText, _failureText};
    for (engine::Node* node : tinted) {
        if (node) node->runAction(engine::TintTo::create(TINT_TIME, color));
    }
}

void LoginDialog::closeDialog(engine::Ref* /*sender*/, TouchEventType event) {
    // The button reports the other phases of a touch as well; acting on its end means that one
    // press closes the dialog once, and that a press which is not completed on the button does not
    // count as ENDED.
    if (event != TouchEventType::ENDED) return;
    runAction(engine::Sequence::create(engine::ScaleTo::create(SCALE_TIME, 0.f), engine::RemoveSelf::create()));
}

// Returning true lets the load go ahead. Until a notice is up, each new navigation covers the page
// with the loading display again, so a page on its way to the result address is not left usable.
bool LoginDialog::onWebViewShouldStartLoading(engine::WebView* /*sender*/, const std::string& url) {
    engine::log("uri %s", engine::redactUrlForLog(url).c_str());
    if (_notice != Notice::NONE) return true;  // the notice stays until the dialog goes
    _webView->setVisible(false);
    _webView->setTouchEnabled(false);
    if (_loadingText) _loadingText->setVisible(true);
    _loadingIcon->setVisible(true);
    _loadingScreen->setVisible(true);
    return true;
}

void LoginDialog::onWebViewDidFailLoading(engine::WebView* /*sender*/, const std::string& url) {
    // After a notice the loading nodes are no longer reachable, and the lines below use two of
    // them without a null check.
    if (_notice != Notice::NONE) return;
    _loadingScreen->setVisible(true);
    if (_loadingText) _loadingText->setVisible(false);
    _loadingIcon->setVisible(false);
    if (_failedText1) _failedText1->setVisible(true);
    if (_failedText2) _failedText2->setVisible(true);
    engine::log("url %s", engine::redactUrlForLog(url).c_str());
    // Field names alone are logged, because the query of a result address can carry a token.
    engine::log("query2 %s", queryNames(url).c_str());
}

void LoginDialog::onWebViewDidFinishLoading(engine::WebView* sender, const std::string& url) {
    engine::log("uri %s", engine::redactUrlForLog(url).c_str());
    // A late load must neither store a second result nor start a second notice.
    if (_notice != Notice::NONE) return;
    engine::log("dec %s", queryNames(url).c_str());
    // The result is read against the base URL in use. Without a usable one the address is not
    // examined and a default LoginResult goes into the switch.
    const auto base = Communication::usableBaseUrl();
    const LoginResult result = base ? readLoginResult(url, *base) : LoginResult{};
    switch (result.page) {
        case LoginResult::Page::SUCCESS:
            // Stored before the notice goes up, so the sign-in is kept even if the player taps the
            // notice away at once.
            storeLoginResult(result);
            // A signed-in player keeps the pages' site data (the next sign-in may skip the password).
            if (sender) sender->setKeepsSiteData(true);
            showNotice(Notice::SUCCESS);
            break;
        case LoginResult::Page::FAILURE:
            showNotice(Notice::FAILURE);
            break;
        // Any other page, such as a form to fill in, is uncovered and made touchable; its next
        // navigation hides it again.
        case LoginResult::Page::OTHER:
            _webView->setVisible(true);
            _webView->setTouchEnabled(true);
            if (_loadingText) _loadingText->setVisible(false);
            _loadingIcon->setVisible(false);
            _loadingScreen->setVisible(false);
            break;
    }
    engine::log("url %s", engine::redactUrlForLog(url).c_str());
}

// Ends the web phase and runs the closing timeline. Over the first 0.2 seconds the touch blocker
// shrinks away; the notice stands for 1.5 seconds, fades for 1 second, and the dialog then removes
// itself at 2.5 seconds unless a tap did so earlier. The callbacks call it at most once, because
// _notice is set first.
void LoginDialog::showNotice(Notice notice) {
    _notice = notice;
    // The notice reaches into the web area, and a browser's page is drawn over the game's window.
    _webView->setVisible(false);
    _webView->setTouchEnabled(false);
    _touchBlocker->runAction(
        engine::Sequence::create(engine::ScaleTo::create(SCALE_TIME, 0.f), engine::RemoveSelf::create()));
    // The blocker removes itself with what lies on it: nothing here points into it any more.
    _touchBlocker = nullptr;
    _loadingScreen = nullptr;
    _loadingText = _failedText1 = _failedText2 = nullptr;
    _loadingIcon = _border = nullptr;
    _closeButton = nullptr;
    // A new blocker takes over from the one being removed and lies above the dialog's other
    // children. Its listener accepts a touch wherever it lands, so a tap anywhere ends the notice
    // early.
    engine::Layer* blocker = engine::Layer::create();
    addChild(blocker, 5, RESULT_BLOCKER_NAME);
    engine::EventListenerTouchOneByOne* listener = swallowingListener();
    listener->onTouchEnded = [this](engine::Touch*) { removeFromParent(); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, blocker);
    engine::Node* text = notice == Notice::SUCCESS ? _successText : _failureText;
    for (engine::Node* node :
         {static_cast<engine::Node*>(_resultBar), static_cast<engine::Node*>(_resultForeground), text}) {
        // The paper background and the text may be missing; the notice then shows with what there
        // is.
        if (!node) continue;
        node->setVisible(true);
        node->runAction(engine::Sequence::create(engine::DelayTime::create(1.5f), engine::FadeOut::create(1.f)));
    }
    // The delay equals the notice's 1.5 seconds of standing plus 1 second of fading. These times
    // belong together: a shorter delay here would cut the fade off.
    runAction(engine::Sequence::create(engine::DelayTime::create(2.5f), engine::RemoveSelf::create()));
}
