/*
 * Shows a web page in a bordered pop-up with a loading card, failure texts and a close button.
 * Setup builds the decoration inside a container that grows from nothing, while the page is a
 * separate child of the dialog that stays hidden until its first load finishes. The web view's
 * call-backs then switch between loading text, page and failure texts. The close button and the
 * keyboard both end in closeDialog, which runs once, hides the page and lets the dialog shrink and
 * remove itself.
 */
#include "online/ShareDialog.h"

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/SpriteFrames.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/network/WebView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"

namespace {

constexpr const char* WHITE_TEXTURE = "Textures/Tileable/solid/white.png";
constexpr float TEXT_SIZE = 30.f;
constexpr float BORDER_WIDTH = 5.f;  // the border stands out this far on every side of the page
constexpr float CLOSE_BUTTON_SCALE = 0.6f;
constexpr float CLOSE_BUTTON_OFFSET = 30.f;  // from the page's upper-left corner, outwards

// Z-orders: in the dialog, the page lies over the container; in the container, the border, the card,
// then the texts and the spinner.
constexpr int Z_CONTAINER = 0;
// Compared with the container's order, not with the ones below: the page and the container are
// siblings, so the page covers everything in the container.
constexpr int Z_WEB_VIEW = 2;
constexpr int Z_BORDER = 0;
constexpr int Z_CARD = 1;
constexpr int Z_TEXTS = 3;

// Accepts null because a label that could not be created leaves its pointer null.
void setShown(engine::Node* node, bool shown) {
    if (node) node->setVisible(shown);
}

}  // namespace

// Cuts at the first "?" or "#", so queries and fragments stay out of the log: "page?b=1#c" gives
// "page". With neither present the search returns npos and the whole text is kept.
std::string addressForLog(const std::string& address) { return address.substr(0, address.find_first_of("?#")); }

ShareDialog* ShareDialog::create(const std::string& address, const engine::Vec2& position, const engine::Size& size,
                                 const engine::Color3B& color) {
    return engine::createAutoreleased<ShareDialog>(address, position, size, color);
}

// The position is the centre of the page in the dialog's coordinates, and the size is the page's
// without the border. Card, texts, border and button are all placed from these two.
bool ShareDialog::init(const std::string& address, const engine::Vec2& position, const engine::Size& size,
                       const engine::Color3B& color) {
    if (!engine::Layer::init()) return false;
    _address = address;
    _color = color;
    setName(NAME);
    const std::string font = GameConfiguration::get()->getFont();
    LanguageManager* language = LanguageManager::getInstance();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();

    // Everything but the page grows in with the container, which also takes every touch that no
    // button of the dialog takes, so nothing below the dialog reacts while it exists.
    _container = engine::Layer::create();
    // Starts at nothing; the scale action at the end of this method brings it to full size.
    _container->setScale(0.f);
    _container->setContentSize(visible);
    addChild(_container, Z_CONTAINER, CONTAINER_NAME);
    engine::EventListenerTouchOneByOne* swallow = engine::EventListenerTouchOneByOne::create();
    swallow->setSwallowTouches(true);
    // Returning true claims the touch, which is what lets the listener swallow it.
    swallow->onTouchBegan = [](engine::Touch*) { return true; };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(swallow, _container);

    _loadingCard = engine::Layout::create();
    _loadingCard->setBackGroundColorType(engine::Layout::BackGroundColorType::SOLID);
    _loadingCard->setBackGroundColor(engine::Color3B(255, 255, 255));
    _loadingCard->setContentSize(size);
    // The card is placed by its lower-left corner, unlike the border and the page, which take the
    // centre. For a page of 800 x 600 centred at (500, 400) this gives (100, 100).
    _loadingCard->setPosition(position - engine::Vec2(size.width / 2.f, size.height / 2.f));
    _container->addChild(_loadingCard, Z_CARD, LOADING_CARD_NAME);

    // Creates one centred text line, dy above or below the page's centre. It returns null when the
    // label cannot be made, and the dialog then goes on without that line. The captures by
    // reference are fine only because the lambda is not kept beyond this method.
    auto addText = [&](const char* key, float dy, const char* name, bool shown) {
        engine::Label* label = engine::Label::createWithTTF(language->getStringForKey(key), font, TEXT_SIZE);
        if (!label) return label;
        label->setColor(_color);
        label->setPosition(position + engine::Vec2(0.f, dy));
        label->setVisible(shown);
        _container->addChild(label, Z_TEXTS, name);
        return label;
    };
    // The loading text sits below the centre with the spinner above it. The failure lines use the
    // same area, so the two groups are meant to be shown in turn, not together.
    _loadingText = addText("webview_loading", -30.f, LOADING_TEXT_NAME, true);
    _failedText1 = addText("login_dialog_failed_loading", 20.f, FAILED_TEXT1_NAME, false);
    _failedText2 = addText("login_dialog_failed_connectivity", -20.f, FAILED_TEXT2_NAME, false);

    _spinner = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("loadingicon.png"));
    _spinner->setColor(_color);
    _spinner->setPosition(position + engine::Vec2(0.f, 30.f));
    // One full turn every 2 s, repeated until the action is stopped or the sprite goes.
    _spinner->runAction(engine::RepeatForever::create(engine::RotateBy::create(2.f, -360.f)));
    _container->addChild(_spinner, Z_TEXTS, LOADING_ICON_NAME);

    // A one-unit white tile scaled to a rectangle a little larger than the page.
    _border = engine::Sprite::createWithTexture(loadTextureSafe(WHITE_TEXTURE));
    // The scale equals the wanted size because the tile measures one unit: a page of 800 x 600
    // gets a border of 810 x 610. The card and the page cover its middle, leaving 5 units visible
    // on each side.
    _border->setScale(size.width + 2.f * BORDER_WIDTH, size.height + 2.f * BORDER_WIDTH);
    _border->setColor(_color);
    _border->setPosition(position);
    _container->addChild(_border, Z_BORDER, BORDER_NAME);

    // Just outside the page's upper-left corner.
    _closeButton = engine::Button::create();
    _closeButton->loadTextureNormal(getSpriteFrameSafe("closewebviewbutton.png"));
    _closeButton->setScale(CLOSE_BUTTON_SCALE);
    _closeButton->setColor(_color);
    // For a page of 800 x 600 centred at (500, 400) the button lands at (70, 730), 30 units left
    // of and above the corner at (100, 700).
    _closeButton->setPosition(
        position + engine::Vec2(-size.width / 2.f - CLOSE_BUTTON_OFFSET, size.height / 2.f + CLOSE_BUTTON_OFFSET));
    _closeButton->addTouchEventListener(
        [this](engine::Ref* sender, engine::Widget::TouchEventType type) { closeDialog(sender, type); });
    _container->addChild(_closeButton, Z_TEXTS, CLOSE_BUTTON_NAME);

    _webView = engine::WebView::create();
    _webView->setPosition(position);
    _webView->setContentSize(size);
    // Hidden and deaf to touches until a page has finished, so that the loading card shows instead
    // of an empty view.
    _webView->setVisible(false);
    _webView->setTouchEnabled(false);
    _webView->setScalesPageToFit(true);
    _webView->setOnShouldStartLoading(
        [this](engine::WebView* view, const std::string& url) { return onWebViewShouldStartLoading(view, url); });
    _webView->setOnDidFinishLoading(
        [this](engine::WebView* view, const std::string& url) { onWebViewDidFinishLoading(view, url); });
    _webView->setOnDidFailLoading(
        [this](engine::WebView* view, const std::string& url) { onWebViewDidFailLoading(view, url); });
    // Loading starts after the call-backs are set, so none of its events can come before its
    // handler is in place.
    _webView->loadURL(address);
    // Added to the dialog itself, not to the container, so the page does not take part in the
    // opening growth.
    addChild(_webView, Z_WEB_VIEW);

    // Lets a key close the dialog as the button does. The listener is bound to the dialog, not to
    // the container.
    engine::EventListenerKeyboard* keyboard = engine::EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](engine::KeyCode key) { keyPressed(key); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(keyboard, this);

    // Only the container grows here; closing scales the whole dialog instead.
    _container->runAction(engine::ScaleTo::create(OPEN_TIME, 1.f));
    engine::log("Share dialog: %s", addressForLog(address).c_str());
    return true;
}

// Lets every navigation through, redirects and followed links included; the address is not
// examined.
bool ShareDialog::onWebViewShouldStartLoading(engine::WebView* /*view*/, const std::string& /*address*/) {
    return true;
}

// Runs for each page that finishes, not just the first. Repeating the switches changes nothing, so
// later pages need no special case.
void ShareDialog::onWebViewDidFinishLoading(engine::WebView* /*view*/, const std::string& address) {
    engine::log("uri %s", addressForLog(address).c_str());
    _webView->setVisible(true);
    _webView->setTouchEnabled(true);
    setShown(_loadingText, false);
    setShown(_spinner, false);
    setShown(_loadingCard, false);
}

// Puts the two failure lines on the card in place of the loading text and spinner. The dialog
// stays open and does not retry; the player closes it.
void ShareDialog::onWebViewDidFailLoading(engine::WebView* /*view*/, const std::string& address) {
    engine::log("Share dialog: %s could not be loaded", addressForLog(address).c_str());
    setShown(_loadingCard, true);
    setShown(_loadingText, false);
    setShown(_spinner, false);
    setShown(_failedText1, true);
    setShown(_failedText2, true);
}

// Acts only on a finished tap, so pressing or sliding on the button does nothing. The flag is
// needed because the button and the keys both lead here: a second call during the shrinking would
// start a second closing sequence on the same dialog.
void ShareDialog::closeDialog(engine::Ref* /*sender*/, engine::Widget::TouchEventType event) {
    if (event != engine::Widget::TouchEventType::ENDED || _closing) return;
    _closing = true;
    // The page goes at once; the rest shrinks away, then the dialog removes itself (with clean-up).
    _webView->stopLoading();
    _webView->setVisible(false);
    _webView->setTouchEnabled(false);
    _closeButton->setTouchEnabled(false);
    // The order matters: removal comes second, so the dialog stays in the scene until the
    // shrinking is over. The action runs on the dialog, so the container and its contents shrink
    // with it.
    runAction(engine::Sequence::create(engine::ScaleTo::create(CLOSE_TIME, 0.f), engine::RemoveSelf::create(true)));
}

// Escape and the back key count as a finished tap on the close button, so they pass the event test
// in closeDialog and share its guard against closing twice. Other keys are ignored.
void ShareDialog::keyPressed(engine::KeyCode key) {
    if (key == engine::KeyCode::ESCAPE || key == engine::KeyCode::BACK)
        closeDialog(_closeButton, engine::Widget::TouchEventType::ENDED);
}
