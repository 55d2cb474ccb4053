/*
 * Builds the sliding account strip, fills it from the record server's answer and passes sign-ins
 * and sign-outs to the functions of SignIn. init() registers the bar with the client and builds
 * one hidden row per service. toggle() slides the strip; on opening it asks the client for the
 * sign-in status or, without a token, calls setStatus() itself, and setStatus() is what reveals
 * the rows. A sign-in button calls toggle() before the dialog opens, while a sign-out button
 * changes its row in place. _open decides the direction of the next slide, and onExit() ends the
 * registration.
 */
#include "online/StatusBar.h"

#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/SpriteFrames.h"
#include "app/Utilities.h"
#include "engine/actions/EaseActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "level/TexturedPolygon.h"
#include "online/Communication.h"
#include "online/LoginDialog.h"
#include "online/SignIn.h"
#include "online/UploadQueue.h"

namespace {

using TouchEventType = engine::Widget::TouchEventType;

// Both arrays are indexed by Service, so their order must follow the enum's.
constexpr const char* SERVICE_NAMES[] = {"google", "facebook", "twitter"};
constexpr const char* LOGO_FRAMES[] = {"g_logo_70.png", "fb_logo_70.png", "tw_logo_70.png"};
constexpr float LOGO_SPACING = 265.f;
constexpr float NAME_MARGIN = 20.f;   // from the logo's centre to the name's left edge
constexpr float BUTTON_BELOW = 30.f;  // the text buttons under the name
constexpr float NAME_TEXT_SIZE = 20.f;
constexpr float BUTTON_TEXT_SIZE = 28.f;
constexpr int Z_LOGIN_DIALOG = 1;
constexpr float UPLOAD_MARK_TEXT_SIZE = 16.f;
constexpr float UPLOAD_MARK_INTERVAL = 0.25f;  // seconds between looks at the upload queue

// Both states get the same frame, so a press does not swap the picture.
engine::Button* frameButton(const char* frame) {
    engine::Button* button = engine::Button::create();
    engine::SpriteFrame* image = getSpriteFrameSafe(frame);
    button->loadTextureNormal(image);
    button->loadTexturePressed(image);
    return button;
}

}  // namespace

StatusBar* StatusBar::create(float yOffset, Communication* client, UploadQueue* uploads) {
    return engine::createAutoreleased<StatusBar>(yOffset, client, uploads);
}

bool StatusBar::init(float yOffset, Communication* client, UploadQueue* uploads) {
    if (!engine::Layer::init()) return false;
    // A client passed in must outlive the bar's time in the scene, because onExit() still calls
    // it.
    _client = client ? client : Communication::getInstance();
    _uploads = uploads ? uploads : UploadQueue::getInstance();
    // From here on the client knows the bar, but setStatus() uses the rows built further down, so
    // it must not run before they exist.
    _client->setStatusBarInstance(this);
    _font = GameConfiguration::get()->getFont();
    _open = false;
    _color = engine::Color3B(255, 255, 255);
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();

    _outerLayer = engine::Layer::create();
    addChild(_outerLayer, 0);
    _innerLayer = engine::Layer::create();
    _outerLayer->addChild(_innerLayer);

    // Only the strip's leftmost SHOWN_END units are on screen while it is closed.
    _strip = createPaperBackground(engine::Rect(8.f, 5.f, 892.f, 90.f), false, engine::Vec2(4.f, 0.f),
                                   engine::Size(900.f, 100.f));
    const engine::Size strip = _strip->getContentSize();
    // The position is the strip's centre. With a strip 900 wide and a visible width of 1280 it
    // lies at 1280 + 450 - 100 = 1630, which puts the left edge at 1180 and leaves 100 units in
    // view.
    _strip->setPosition(visible.width + strip.width / 2.f - SHOWN_END, visible.height - strip.height / 2.f + yOffset);
    _innerLayer->addChild(_strip, 0);
    const engine::Vec2 centre(strip.width / 2.f, strip.height / 2.f);

    _foreground = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("statusbarforeground.png"));
    _foreground->setPosition(centre);
    _strip->addChild(_foreground);

    // Tab buttons are placed from their own unscaled size.
    auto placeTabButton = [this](engine::Button* button, float dx) {
        const engine::Size size = button->getContentSize();
        button->setScale(0.6f);
        button->setPosition(size.width / 2.f + dx, size.height / 2.f - 15.f);
        button->addTouchEventListener([this](engine::Ref* sender, TouchEventType type) { toggle(sender, type); });
        _strip->addChild(button);
    };
    _userButton = frameButton("userbutton.png");
    placeTabButton(_userButton, 2.f);
    _collapseButton = frameButton("nextlevelbutton.png");
    placeTabButton(_collapseButton, 8.f);
    // The two tab buttons both call toggle() and take turns: the user button while the strip is
    // closed, this one while it is open.
    setActive(_collapseButton, false);

    _spinner = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("loadingicon.png"));
    _spinner->setScale(0.6f);
    _spinner->setPosition(centre);
    // One full turn every two seconds. The action is started once here, so toggle() and
    // setStatus() only have to switch the visibility.
    _spinner->runAction(engine::RepeatForever::create(engine::RotateBy::create(2.f, -360.f)));
    _spinner->setVisible(false);
    _strip->addChild(_spinner, 0, LOADING_ICON_NAME);

    // The logos end up 70, 335 and 600 units right of the user button, in the order of the enum.
    engine::Vec2 logoPosition = _userButton->getPosition() + engine::Vec2(70.f, 15.f);
    for (Service service : {GOOGLE, FACEBOOK, TWITTER}) {
        buildRow(service, logoPosition);
        logoPosition += engine::Vec2(LOGO_SPACING, 0.f);
    }

    // Right-aligned at the screen's edge, just under the strip.
    _uploadMark = engine::Label::createWithTTF(LanguageManager::getInstance()->getStringForKey("record_upload_waiting"),
                                               _font, UPLOAD_MARK_TEXT_SIZE);
    // The label can be null, so its later uses are guarded in the same way.
    if (_uploadMark) {
        // Anchored at its top right corner, so a longer translation grows to the left and stays on
        // screen at the right edge.
        _uploadMark->setAnchorPoint(engine::Vec2(1.f, 1.f));
        _uploadMark->setPosition(visible.width - 10.f, visible.height - strip.height + yOffset - 4.f);
        _uploadMark->setColor(_color);
        // A child of the bar itself, not of the inner layer, so it keeps its place while the strip
        // slides; z-order -1 puts it behind the outer layer.
        addChild(_uploadMark, -1);
    }
    // Sets the right state at once; the timer's first look comes only after its interval.
    refreshUploadMark();
    schedule([this](float) { refreshUploadMark(); }, UPLOAD_MARK_INTERVAL, "upload_mark");
    return true;
}

void StatusBar::refreshUploadMark() {
    if (_uploadMark) _uploadMark->setVisible(_uploads->hasPending());
}

void StatusBar::buildRow(Service service, const engine::Vec2& logoPosition) {
    Row& row = _rows[service];
    row.logo = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe(LOGO_FRAMES[service]));
    row.logo->setScale(0.3f);
    row.logo->setPosition(logoPosition);
    row.logo->setVisible(false);
    _strip->addChild(row.logo);

    row.name = engine::Label::createWithTTF(LanguageManager::getInstance()->getStringForKey("social_not_logged_in"),
                                            _font, NAME_TEXT_SIZE);
    if (row.name) {
        row.name->setVisible(false);
        _strip->addChild(row.name);
    }
    // Member pointers indexed by Service: the order in both tables must match the enum, or a
    // button would act on another service.
    static constexpr void (StatusBar::*LOGOUT[])(engine::Ref*, TouchEventType) = {
        &StatusBar::googleLogoutPressed, &StatusBar::facebookLogoutPressed, &StatusBar::twitterLogoutPressed};
    static constexpr void (StatusBar::*LOGIN[])(engine::Ref*, TouchEventType) = {
        &StatusBar::googleLoginPressed, &StatusBar::facebookLoginPressed, &StatusBar::twitterLoginPressed};
    // Both buttons must exist before showName() below, which positions them without a null test.
    row.logout = makeTextButton("social_logout", LOGOUT[service]);
    row.login = makeTextButton("social_login", LOGIN[service]);
    // Hands the label its own text back, so that showName() does the first placing of label and
    // buttons. Without a label the text goes unused.
    const std::string name = row.name ? row.name->getString() : "";
    showName(service, name);
}

engine::Button* StatusBar::makeTextButton(const char* key,
                                          void (StatusBar::*handler)(engine::Ref*, engine::Widget::TouchEventType)) {
    engine::Button* button = engine::Button::create();
    button->setTitleFontName(_font);
    button->setTitleFontSize(BUTTON_TEXT_SIZE);
    button->setTitleText(LanguageManager::getInstance()->getStringForKey(key));
    // Captures the member pointer by value, so this one function can wire up all six text buttons.
    button->addTouchEventListener(
        [this, handler](engine::Ref* sender, TouchEventType type) { (this->*handler)(sender, type); });
    // Stays hidden and untouchable until showSignedIn() picks the button that fits the row.
    setActive(button, false);
    _strip->addChild(button);
    return button;
}

void StatusBar::onExit() {
    engine::Layer::onExit();
    // Registration happens only in init(), so a bar that has left the scene does not register
    // again if it is put back.
    _client->removeStatusBarInstance();
}

// Visibility and touch are switched together, because a row's sign-in and sign-out buttons share
// one spot and only the shown one may react.
void StatusBar::setActive(engine::Button* button, bool active) {
    button->setVisible(active);
    button->setTouchEnabled(active);
}

void StatusBar::showName(Service service, const std::string& text) {
    Row& row = _rows[service];
    const engine::Vec2 logo = row.logo->getPosition();
    // The fallback without a label: the buttons are then placed from a point 20 units right of the
    // logo.
    engine::Vec2 at = logo + engine::Vec2(NAME_MARGIN, 0.f);
    if (row.name) {
        // The text must be set before the width is read, because the label's position is its
        // centre. A name 80 wide is centred 40 + 20 = 60 units right of the logo, so its left edge
        // lies at 20 whatever its length.
        row.name->setString(text);
        at = logo + engine::Vec2(row.name->getContentSize().width / 2.f + NAME_MARGIN, 0.f);
        row.name->setPosition(at);
    }
    // Both buttons are centred under the name and so move when its width changes.
    row.login->setPosition(at + engine::Vec2(0.f, -BUTTON_BELOW));
    row.logout->setPosition(at + engine::Vec2(0.f, -BUTTON_BELOW));
}

void StatusBar::showSignedIn(Service service, bool signedIn) {
    setActive(_rows[service].logout, signedIn);
    setActive(_rows[service].login, !signedIn);
}

// --- the slide -------------------------------------------------------------------------------------

void StatusBar::toggle(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED) return;
    // The hidden part of the strip: 900 - 100 = 800 units for a strip 900 wide. Both slides are
    // relative moves by this distance, so they must alternate to bring the strip back to its
    // place, which _open ensures.
    const float distance = _strip->getContentSize().width - SHOWN_END;
    if (_open) {
        _innerLayer->runAction(
            engine::EaseOut::create(engine::MoveBy::create(SLIDE_TIME, engine::Vec2(distance, 0.f)), EASE_RATE));
        // Hidden as the slide starts. Opening does not show the rows again by itself; they wait
        // for setStatus(), so names from the last opening do not appear before the new answer.
        for (Row& row : _rows) {
            row.logo->setVisible(false);
            if (row.name) row.name->setVisible(false);
            setActive(row.login, false);
            setActive(row.logout, false);
        }
    } else {
        _innerLayer->runAction(
            engine::EaseIn::create(engine::MoveBy::create(SLIDE_TIME, engine::Vec2(-distance, 0.f)), EASE_RATE));
        // Must come before the branch below: setStatus() hides the spinner, and without a token it
        // is called right here, so showing it afterwards would leave it turning.
        _spinner->setVisible(true);
        if (GameConfiguration::get()->isTokenAvailable()) {
            _client->getLoginStatus();
        } else {
            // Nothing to ask the server without a token, so all three rows are shown as signed out
            // straight away.
            setStatus(false, "", false, "", false, "");
        }
    }
    // Flipped before the two calls below, which pick the active tab button from the new state.
    _open = !_open;
    setActive(_collapseButton, _open);
    setActive(_userButton, !_open);
}

void StatusBar::setStatus(bool facebookLoggedIn, const std::string& facebookName, bool twitterLoggedIn,
                          const std::string& twitterName, bool googleLoggedIn, const std::string& googleName) {
    _spinner->setVisible(false);
    // The parameters come as Facebook, Twitter, Google, but these arrays follow the enum's order
    // so that the loop can index them by Service.
    const bool signedIn[] = {googleLoggedIn, facebookLoggedIn, twitterLoggedIn};
    const std::string* names[] = {&googleName, &facebookName, &twitterName};
    const std::string notSignedIn = LanguageManager::getInstance()->getStringForKey("social_not_logged_in");
    // The tokens of services the server reported as signed out were cleared by the client already
    // (only those it was sent): an answer that only fails to confirm a sign-in keeps the token.
    for (Service service : {GOOGLE, FACEBOOK, TWITTER}) {
        Row& row = _rows[service];
        row.logo->setVisible(true);
        if (row.name) row.name->setVisible(true);
        // The server's name is used only for a confirmed sign-in; otherwise the row shows the "not
        // logged in" text, even if a name came with the answer.
        showName(service, signedIn[service] ? shortenText(*names[service], NAME_BYTES) : notSignedIn);
        showSignedIn(service, signedIn[service]);
    }
}

// --- signing in and out ----------------------------------------------------------------------------

engine::Node* StatusBar::getLoginDialog() const { return getChildByName(LOGIN_DIALOG_NAME); }

void StatusBar::signInTo(Service service) {
    // Passes ENDED to get through toggle()'s touch filter. toggle() reverses the current state, so
    // this closes the strip only if it is open.
    toggle(this, TouchEventType::ENDED);
    // One dialog at a time: a dialog still closing gives way to the new one.
    if (engine::Node* old = getLoginDialog()) old->setName("");
    // The name is how getLoginDialog() and changeColor() find the dialog later, which is why an
    // older one has to lose it first. With no address to open, the result is null and no dialog
    // appears.
    if (LoginDialog* dialog = openLoginDialog(this, SERVICE_NAMES[service], _color, Z_LOGIN_DIALOG))
        dialog->setName(LOGIN_DIALOG_NAME);
}

// The row changes at once, without waiting for an answer, and the strip stays open, so the sign-in
// button takes the place of the one just pressed.
void StatusBar::signOutOf(Service service) {
    ::signOut(SERVICE_NAMES[service]);
    showName(service, LanguageManager::getInstance()->getStringForKey("social_not_logged_in"));
    showSignedIn(service, false);
}

// The tables in buildRow() hold plain member pointers, which cannot carry a service, hence one
// handler per service and direction. Each acts on ENDED only, so the earlier events of a press do
// not trigger it too.
void StatusBar::googleLoginPressed(engine::Ref*, TouchEventType event) {
    if (event == TouchEventType::ENDED) signInTo(GOOGLE);
}
void StatusBar::facebookLoginPressed(engine::Ref*, TouchEventType event) {
    if (event == TouchEventType::ENDED) signInTo(FACEBOOK);
}
void StatusBar::twitterLoginPressed(engine::Ref*, TouchEventType event) {
    if (event == TouchEventType::ENDED) signInTo(TWITTER);
}
void StatusBar::googleLogoutPressed(engine::Ref*, TouchEventType event) {
    if (event == TouchEventType::ENDED) signOutOf(GOOGLE);
}
void StatusBar::facebookLogoutPressed(engine::Ref*, TouchEventType event) {
    if (event == TouchEventType::ENDED) signOutOf(FACEBOOK);
}
void StatusBar::twitterLogoutPressed(engine::Ref*, TouchEventType event) {
    if (event == TouchEventType::ENDED) signOutOf(TWITTER);
}

// --- colour ----------------------------------------------------------------------------------------

void StatusBar::changeColor(const engine::Color3B& color) {
    // Kept as well as applied, because signInTo() gives this colour to the next dialog it opens.
    _color = color;
    std::vector<engine::Node*> tinted = {_foreground, _userButton, _collapseButton, _spinner};
    if (_uploadMark) tinted.push_back(_uploadMark);
    for (const Row& row : _rows) {
        // Name labels can be null and are left out then; the buttons are added without a test.
        if (row.name) tinted.push_back(row.name);
        tinted.push_back(row.login);
        tinted.push_back(row.logout);
    }
    // The colour fades in over TINT_TIME. Hidden rows and the inactive tab button are included, so
    // they match when they are next shown.
    for (engine::Node* node : tinted) node->runAction(engine::TintTo::create(TINT_TIME, color));
    // Only a dialog that still lies over the bar: one that has closed is gone.
    if (auto* dialog = dynamic_cast<LoginDialog*>(getLoginDialog())) dialog->changeColor(color);
}
