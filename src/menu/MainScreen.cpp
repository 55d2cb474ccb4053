/*
 * Builds the title screen once in init, then reacts to touches and colour changes. The title, the
 * Play button and the plates sit in one container, while the sign-in buttons and their caption are
 * direct children of the screen. Play asks the menu to switch screens after the touch, and the
 * sign-in handlers share one function that opens a dialog on the parent layer. Later colours
 * arrive through changeColor, which fades the tinted nodes kept as members.
 */
#include "menu/MainScreen.h"

#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/SpriteFrames.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Layout.h"
#include "level/TexturedPolygon.h"
#include "menu/MainMenu.h"
#include "menu/SpriteButton.h"
#include "online/SignIn.h"

namespace {

using TouchEventType = engine::Widget::TouchEventType;

constexpr int Z_LOGIN_DIALOG = 10;  // in the main menu layer, over every screen and bar

// Makes one button-sized plate. Play and the connect area both use it, so the two stay equal in
// size; the caller picks the z order, and both callers pass 1 to keep the plate below its frame.
engine::Sprite* makeButtonPlate(const engine::Vec2& position) {
    engine::Sprite* plate = createPaperBackground(engine::Rect(13.f, 5.f, 476.f, 138.f), false, engine::Vec2(1.f, 1.f),
                                                  engine::Size(500.f, 150.f));
    plate->setPosition(position);
    return plate;
}

}  // namespace

MainScreen* MainScreen::create(MainMenu* menu, const engine::Color3B& color) {
    return engine::createAutoreleased<MainScreen>(menu, color);
}

// Positions follow the window size as fractions of w and h, while the plates and fonts have fixed
// sizes. The z orders in the container stack plate, frame and text for the title (1, 2, 3), but
// put the Play button over its label (3 over 2). The menu pointer is only stored here; the
// handlers check it for null before use.
bool MainScreen::init(MainMenu* menu, const engine::Color3B& color) {
    if (!engine::Layer::init()) return false;
    _menu = menu;
    _windowSize = engine::Director::getInstance()->getWinSize();
    const float w = _windowSize.width, h = _windowSize.height;
    const std::string font = GameConfiguration::get()->getFont();

    _container = engine::Layout::create();

    const engine::Vec2 title(w / 2.f, h * 0.78f);
    _titleLabel = engine::Label::createWithTTF("Inkstride", font, 140.f);
    // Without a label the screen is still built, just without this text. The member then stays
    // null, which is why changeColor checks each node.
    if (_titleLabel) {
        _titleLabel->setPosition(title);
        _titleLabel->setColor(color);
        _container->addChild(_titleLabel, 3);
    }
    _titleForeground = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("titleforeground.png"));
    _titleForeground->setPosition(title);
    _titleForeground->setColor(color);
    _container->addChild(_titleForeground, 2);
    engine::Sprite* titlePlate = createPaperBackground(engine::Rect(9.f, 4.f, 832.f, 238.f), false,
                                                       engine::Vec2(0.f, 2.f), engine::Size(850.f, 250.f));
    titlePlate->setPosition(title);
    _container->addChild(titlePlate, 1);

    const engine::Vec2 play(w / 2.f, h * 0.45f);
    _playLabel = engine::Label::createWithTTF("Play", font, 95.f);
    if (_playLabel) {
        _playLabel->setPosition(play);
        _playLabel->setColor(color);
        _container->addChild(_playLabel, 2);
    }
    engine::SpriteFrame* buttonFrame = getSpriteFrameSafe("screenbuttonforeground.png");
    _playButton = SpriteButton::create(buttonFrame, buttonFrame);
    _playButton->setPosition(play);
    _playButton->setColor(color);
    _playButton->addTouchEventListener(
        [this](engine::Ref* sender, TouchEventType type) { menuPlayPressed(sender, type); });
    _container->addChild(_playButton, 3);
    _container->addChild(makeButtonPlate(play), 1);

    addChild(_container);

    // Pairs each logo frame with its handler so that one loop can build the buttons. The order of
    // the rows fixes the indices getServiceButton takes.
    struct Service {
        const char* frame;
        void (MainScreen::*handler)(engine::Ref*, TouchEventType);
    };
    const Service services[] = {{"g_logo_100.png", &MainScreen::googlePressed},
                                {"fb_logo_100.png", &MainScreen::facebookPressed},
                                {"tw_logo_100.png", &MainScreen::twitterPressed}};
    // Starts one step left of the centre and moves 140 right per button: with w = 1000 the button
    // positions are x = 360, 500 and 640. Index 1 is therefore the centred one, and the caption
    // below is placed relative to it.
    engine::Vec2 position(w * 0.5f - 140.f, h * 0.2f - 14.4f);
    for (int i = 0; i < 3; ++i) {
        SpriteButton* button = SpriteButton::create(getSpriteFrameSafe(services[i].frame));
        button->setScale(0.8f);
        button->setPosition(position);
        // Copied into the lambda by value, because the services array is local to init and gone by
        // the time a touch arrives.
        auto handler = services[i].handler;
        button->addTouchEventListener(
            [this, handler](engine::Ref* sender, TouchEventType type) { (this->*handler)(sender, type); });
        addChild(button, 3);
        _serviceButtons[i] = button;
        position.x += 140.f;
    }

    _connectLabel =
        engine::Label::createWithTTF(LanguageManager::getInstance()->getStringForKey("screen_connect"), font, 20.f);
    if (_connectLabel) {
        _connectLabel->setPosition(_serviceButtons[1]->getPosition() + engine::Vec2(0.f, 60.f));
        _connectLabel->setColor(color);
        addChild(_connectLabel, 3);
    }
    const engine::Vec2 connect(w / 2.f, h * 0.2f);
    _connectForeground = engine::Sprite::createWithSpriteFrame(buttonFrame);
    _connectForeground->setPosition(connect);
    _connectForeground->setColor(color);
    _container->addChild(_connectForeground, 2);
    _container->addChild(makeButtonPlate(connect), 1);
    return true;
}

// Acts only when a touch ends. While the started flag is unset, a press sets it and asks for page
// 1, which is stage 0; once it is set, a press asks for page 2, which is stage 1.
void MainScreen::menuPlayPressed(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED || !_menu) return;
    GameConfiguration* configuration = GameConfiguration::get();
    int page = 2;
    if (!configuration->isApplicationStartedOnce()) {
        configuration->setApplicationStartedOnce(true);
        page = 1;
    }
    // The stage selection replaces this screen: once the touch has been handled.
    _menu->showStageScrollSoon(page);
}

// Shared by the three service handlers, which differ only in the name they pass. When no dialog
// can be opened the result is a log line, and the screen stays as it was.
void MainScreen::signInPressed(const char* service, TouchEventType event) {
    if (event != TouchEventType::ENDED || !_menu) return;
    // Over the whole menu (the dialog outlives this screen when the player moves on), in its colour.
    if (!openLoginDialog(getParent(), service, _menu->getMenuColor(), Z_LOGIN_DIALOG))
        engine::log("Sign-in with %s is not available: the record server's address is refused", service);
}

void MainScreen::googlePressed(engine::Ref* /*sender*/, TouchEventType event) { signInPressed("google", event); }
void MainScreen::facebookPressed(engine::Ref* /*sender*/, TouchEventType event) { signInPressed("facebook", event); }
void MainScreen::twitterPressed(engine::Ref* /*sender*/, TouchEventType event) { signInPressed("twitter", event); }

// Gives each node its own tint action, since an action runs on one node. The casts bring labels,
// sprites and the button to one element type for the list. The service buttons are left out, as
// init does not colour them either.
void MainScreen::changeColor(const engine::Color3B& color) {
    for (engine::Node* node :
         {static_cast<engine::Node*>(_titleLabel), static_cast<engine::Node*>(_playLabel),
          static_cast<engine::Node*>(_titleForeground), static_cast<engine::Node*>(_playButton),
          static_cast<engine::Node*>(_connectForeground), static_cast<engine::Node*>(_connectLabel)}) {
        if (node) node->runAction(engine::TintTo::create(TINT_SECONDS, color));
    }
}
