/*
 * Builds and runs the menu shown over a level: three big buttons in the middle, and account,
 * records and help tabs at the right edge, the first two with a panel that slides in. The build
 * steps leave everything unseen until open() reveals it; close() sets _closing, which the main
 * handlers check, and slides the side layers away. At most one panel is open at a time, tracked by
 * _accountOpen and _recordsOpen. Requests go out through the optional online service, and its
 * answers are dropped when they no longer match the open panel or the chosen record.
 */
#include "ingame/IngameMenu.h"

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/SpriteFrames.h"
#include "app/Utilities.h"
#include "engine/actions/EaseActions.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "game/Game.h"
#include "ghost/GhostDocument.h"
#include "ghost/Record.h"
#include "ingame/FriendRecord.h"
#include "ingame/FriendRecordList.h"
#include "ingame/IngameLook.h"
#include "level/TexturedPolygon.h"
#include "menu/Help.h"
#include "menu/SpriteButton.h"
#include "online/SignIn.h"

namespace {

using TouchEventType = engine::Widget::TouchEventType;

// Indexed by Service, like the other arrays of three below; their order must follow the GOOGLE to
// TWITTER order of that type, or a row would act for the wrong service.
constexpr const char* SERVICE_NAMES[] = {"google", "facebook", "twitter"};
constexpr const char* CONNECT_FRAMES[] = {"googlelogin.png", "facebooklogin.png", "twitterlogin.png"};

// Z-orders in the menu.
constexpr int Z_BUTTONS = 0;
constexpr int Z_MENU_BAR = 1;
constexpr int Z_HELP_TAB = 2;
// Where they overlap, an open records panel covers the help tab but stays under the account tab,
// which can still be tapped; an open account panel covers both other tabs.
constexpr int Z_RECORDS = 3;
constexpr int Z_ACCOUNT = 4;
constexpr int Z_HELP_OVERLAY = 5;
// Z-orders on the records panel, grouped by what they are drawn from so that the panel draws in few
// batches: the white border, then the list (whose own backing is white too), then the sheet's frames,
// then the texts. Nothing of one group overlaps another.
constexpr int Z_PANEL_BACKING = 0;
constexpr int Z_PANEL_LIST = 1;
constexpr int Z_PANEL_SPRITES = 2;
constexpr int Z_PANEL_TEXTS = 3;

// Scale of the button that has the key focus; moveFocus puts the one it leaves back to 1.
constexpr float FOCUS_SCALE = 1.1f;
constexpr float CONNECT_LABEL_MARGIN = 20.f;  // units kept free on either side of a connect label  // the big button
                                              // Enter presses, once the arrows were used

// The paper of the side panels and of the tab strips (texture rectangle, offset, untrimmed size).
engine::Sprite* makePanelPaper() {
    return createPaperBackground(engine::Rect(10.f, 17.f, 390.f, 706.f), false, engine::Vec2(5.f, 0.f),
                                 engine::Size(400.f, 740.f));
}
engine::Sprite* makeTabPaper() {
    return createPaperBackground(engine::Rect(8.f, 5.f, 892.f, 90.f), false, engine::Vec2(4.f, 0.f),
                                 engine::Size(900.f, 100.f));
}

engine::Sprite* makeSprite(const char* frame, const engine::Color3B& color, float scale = 1.f) {
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe(frame));
    sprite->setColor(color);
    sprite->setScale(scale);
    return sprite;
}

}  // namespace

IngameMenu* IngameMenu::create(Game* game, MenuType type, const IngameServices& services) {
    return engine::createAutoreleased<IngameMenu>(game, type, services);
}

// Order matters here: colour, font and services are set before the build steps that read them, and
// the account layer's side panel sets _panelSize, which the later steps and the slides use. Fails
// without a game, as nearly every action of the menu goes to it.
bool IngameMenu::init(Game* game, MenuType type, const IngameServices& services) {
    if (!engine::Layer::init() || !game) return false;
    _game = game;
    _menuType = type;
    _menuId = generateRandomString(MENU_ID_LENGTH);
    _services = services;
    _font = GameConfiguration::get()->getFont();
    _color = game->getStageColor();
    // Paired with removeMenuInstance in onExit, so that the service does not keep a menu that has
    // left.
    if (_services.online) _services.online->setMenuInstance(this);

    buildMiddleButtons();
    buildAccountLayer();
    buildRecordsLayer();
    buildHelpLayer();

    // Both the navigation service and the bar it makes are optional, so every later use of
    // _menuBar checks for null. It stays hidden until open() shows it.
    _menuBar = _services.navigation ? _services.navigation->createMenuBar(_color) : nullptr;
    if (_menuBar) {
        _menuBar->setVisible(false);
        addChild(_menuBar, Z_MENU_BAR);
    }

    engine::EventListenerKeyboard* keyboard = engine::EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](engine::KeyCode key) { keyPressed(key); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(keyboard, this);
    return true;
}

engine::Widget* IngameMenu::getPlayButton() const { return _playButton; }

IngameMenu::~IngameMenu() = default;

// Cuts the ties to the online service and lets go of the chosen row. With no active row,
// setFriendGhost returns at once, so a late ghost cannot change the game.
void IngameMenu::onExit() {
    engine::Layer::onExit();
    if (_services.online) _services.online->removeMenuInstance(this);
    _activeFriendRecord.reset();  // no answer reaches a menu that has left
}

// --- build -----------------------------------------------------------------------------------------

void IngameMenu::buildMiddleButtons() {
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const float w = visible.width, h = visible.height;
    _buttonsLayer = engine::Layer::create();
    // Starts at nothing, since open() lets the layer grow to scale 1.
    _buttonsLayer->setScale(0.f);
    addChild(_buttonsLayer, Z_BUTTONS);

    // Makes a big button in the stage colour and routes its touches to the given member function.
    // The handler is captured by value, as the lambda outlives this call.
    auto add = [this](const char* frame, const engine::Vec2& position,
                      void (IngameMenu::*handler)(engine::Ref*, TouchEventType)) {
        SpriteButton* button = SpriteButton::create(getSpriteFrameSafe(frame));
        button->setPosition(position);
        button->setColor(_color);
        button->addTouchEventListener(
            [this, handler](engine::Ref* sender, TouchEventType type) { (this->*handler)(sender, type); });
        _buttonsLayer->addChild(button);
        return button;
    };
    // The same button starts the level or resumes it, depending on the menu type; pressFocused
    // makes the same choice for the keys.
    _playButton = add("playbutton-big.png", {w / 2.f, h / 2.f + 20.f},
                      _menuType == START ? &IngameMenu::startLevel : &IngameMenu::resumeLevel);
    _restartButton = add("restartlevelbutton.png", {w / 2.f - 70.f, h / 2.f - 200.f}, &IngameMenu::restartLevel);
    _levelSelectButton =
        add("levelselectbutton.png", {w / 2.f + 50.f, h / 2.f - 200.f}, &IngameMenu::backToLevelSelect);
}

// Makes a panel parked off the right edge of the screen, with its mirrored frame on top, and
// records its size in _panelSize. Both panels use the same paper, so the second call stores the
// same size again.
engine::Sprite* IngameMenu::addSidePanel(engine::Layer* layer) {
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    engine::Sprite* panel = makePanelPaper();
    _panelSize = panel->getContentSize();
    // Just right of the screen's edge; it slides in by its own width.
    panel->setPosition(visible.width + _panelSize.width / 2.f, visible.height / 2.f);
    // Above the tab, which addTab puts at 0: the long strip of the tab runs on underneath the
    // panel, and only its left end sticks out.
    layer->addChild(panel, 1);
    engine::Sprite* frame = makeSprite("ingamemenuforeground.png", _color);
    frame->setFlippedX(true);
    frame->setPosition(_panelSize.width / 2.f, _panelSize.height / 2.f);
    panel->addChild(frame, Z_PANEL_SPRITES);
    return panel;
}

engine::Sprite* IngameMenu::addTab(engine::Layer* layer, float y) {
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    engine::Sprite* tab = makeTabPaper();
    const engine::Size size = tab->getContentSize();
    // Only its leftmost 100 units are on screen, right of where the panel's left edge will be.
    const float panelX = visible.width + _panelSize.width / 2.f;
    // The panel's width cancels out, which leaves the tab's left edge at the screen width minus
    // 100. For a tab 900 wide on a screen 1280 wide, the centre is at 1280 - 100 + 450 = 1630 and
    // the left edge at 1180.
    tab->setPosition(panelX - _panelSize.width / 2.f - 100.f + size.width / 2.f, y);
    layer->addChild(tab, 0);
    engine::Sprite* frame = makeSprite("statusbarforeground.png", _color);
    frame->setPosition(size.width / 2.f, size.height / 2.f);
    tab->addChild(frame);
    return tab;
}

// Places a button in the visible left end of the tab. The position is worked out from the unscaled
// size, so the scale shrinks the button around its centre: 100 units wide at scale 0.6 with an x
// offset of 5, it is centred at 55 and spans 25 to 85.
SpriteButton* IngameMenu::addTabButton(engine::Sprite* tab, const char* frame, float scale, const engine::Vec2& offset,
                                       void (IngameMenu::*handler)(engine::Ref*, TouchEventType)) {
    engine::SpriteFrame* image = getSpriteFrameSafe(frame);
    SpriteButton* button = SpriteButton::create(image, image);
    const engine::Size size = button->getContentSize();
    button->setScale(scale);
    button->setColor(_color);
    button->setPosition(size.width / 2.f + offset.x, size.height / 2.f + offset.y);
    button->addTouchEventListener(
        [this, handler](engine::Ref* sender, TouchEventType type) { (this->*handler)(sender, type); });
    tab->addChild(button);
    return button;
}

// Keeps touches on an open panel from reaching what lies beneath it. The flag is passed by pointer
// and read at each touch, so it must be a member that lives as long as the listener, not a copy or
// a local.
void IngameMenu::addTouchShield(engine::Layer* layer, engine::Sprite* panel, const bool* open) {
    engine::EventListenerTouchOneByOne* shield = engine::EventListenerTouchOneByOne::create();
    shield->setSwallowTouches(true);
    // The panel's own box on screen (the design height follows the screen, so no fixed strip).
    shield->onTouchBegan = [layer, panel, open](engine::Touch* touch) {
        // The layer's visibility counts too: help and close() hide the layers without clearing the
        // open flags, and a hidden panel must not take touches.
        if (!*open || !layer->isVisible()) return false;
        const engine::Vec2 point = panel->convertToNodeSpace(touch->getLocation());
        return engine::Rect(engine::Vec2::ZERO, panel->getContentSize()).containsPoint(point);
    };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(shield, layer);
}

// Builds the account panel with only its spinner. The rows are added on each opening, either by
// showSignedOutRows or by setStatus when the answer arrives, and removed on closing.
void IngameMenu::buildAccountLayer() {
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    _accountLayer = engine::Layer::create();
    _accountLayer->setVisible(false);
    addChild(_accountLayer, Z_ACCOUNT);
    _accountPanel = addSidePanel(_accountLayer);
    _accountPanel->setVisible(false);  // shown while it slides in and while it is open
    _accountSpinner = makeSprite("loadingicon.png", _color, 0.8f);
    _accountSpinner->setPosition(_panelSize.width / 2.f + 20.f, _panelSize.height / 2.f);
    _accountSpinner->runAction(ingame::spinForever());
    _accountPanel->addChild(_accountSpinner, 1, LOADING_ICON_NAME);

    engine::Sprite* tab = addTab(_accountLayer, visible.height - 50.f);
    // Two buttons share the tab and just one is active at a time: this one opens the panel, the
    // next one closes it.
    _userButton = addTabButton(tab, "userbutton.png", 0.6f, {-2.f, -15.f}, &IngameMenu::popUpStatus);
    _accountCollapseButton = addTabButton(tab, "nextlevelbutton.png", 0.6f, {5.f, -15.f}, &IngameMenu::collapseStatus);
    setActive(_accountCollapseButton, false);

    // Until the first answer, each service counts as signed out.
    for (size_t i = 0; i < _shownUsers.size(); ++i) _shownUsers[i] = User(false, "", "", SERVICE_NAMES[i]);
    _accountOpen = false;
    addTouchShield(_accountLayer, _accountPanel, &_accountOpen);
}

void IngameMenu::buildRecordsLayer() {
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    _recordsLayer = engine::Layer::create();
    _recordsLayer->setVisible(false);
    addChild(_recordsLayer, Z_RECORDS);
    _recordsPanel = addSidePanel(_recordsLayer);
    _recordsPanel->setVisible(false);
    // The tab's centre is 156 units below the top. With tabs 100 high, the account tab covers the
    // first 100 units and this one those from 106 to 206, which leaves a gap of 6.
    engine::Sprite* tab = addTab(_recordsLayer, visible.height - 3.f * (50.f + 2.f));
    _stopwatchButton = addTabButton(tab, "stopwatchbutton.png", 0.75f, {8.f, -15.f}, &IngameMenu::popUpRecord);
    _recordsCollapseButton = addTabButton(tab, "nextlevelbutton.png", 0.6f, {5.f, -15.f}, &IngameMenu::collapseRecord);
    setActive(_recordsCollapseButton, false);
    // Needs the panel and its size, both set by addSidePanel above.
    buildRecordsContent();
    _recordsOpen = false;
    addTouchShield(_recordsLayer, _recordsPanel, &_recordsOpen);
}

// Fills the records panel from top to bottom: the level time, the list in its border, and the
// ghost's lines at the foot. Labels may come back null, so each use of one is checked.
void IngameMenu::buildRecordsContent() {
    LanguageManager* language = LanguageManager::getInstance();
    const float panelHeight = _panelSize.height;

    engine::Sprite* icon = makeSprite("stopwatchicon.png", _color, 0.8f);
    icon->setPosition(100.f, panelHeight - 75.f);
    _recordsPanel->addChild(icon, Z_PANEL_SPRITES);
    _levelTimeLabel = engine::Label::createWithTTF(ingame::formatSeconds(_game->getCurrentLevelTime()), _font, 50.f);
    if (_levelTimeLabel) {
        _levelTimeLabel->setColor(_color);
        _levelTimeLabel->setPosition(icon->getPosition() + engine::Vec2(100.f, 0.f));
        _recordsPanel->addChild(_levelTimeLabel, Z_PANEL_TEXTS);
    }

    // A border in the stage colour around the list.
    engine::Sprite* backing = engine::Sprite::createWithTexture(loadTextureSafe(ingame::WHITE_TEXTURE));
    // The tile covers x 74 to 384 and y 125 to 615. The list's window covers x 80 to 380 and y 130
    // to 610, so what shows around it is 6 units on the left, 4 on the right and 5 above and
    // below. Change the list's ORIGIN or SIZE and these numbers must follow.
    backing->setScale(310.f, 490.f);
    backing->setPosition(310.f / 2.f + 74.f, 490.f / 2.f + 125.f);
    backing->setColor(_color);
    _recordsPanel->addChild(backing, Z_PANEL_BACKING);
    // The menu is the list's host and so must outlive it. Without an online service the list gets
    // null and shows the own record only.
    _friendRecordList = FriendRecordList::create(this, _services.online);
    _recordsPanel->addChild(_friendRecordList, Z_PANEL_LIST);

    _ghostSpinner = makeSprite("loadingicon.png", _color, 0.5f);
    _ghostSpinner->setPosition(175.f, 55.f);
    // Shown by setGhostLoading while a friend's ghost is on its way.
    _ghostSpinner->setVisible(false);
    _ghostSpinner->runAction(ingame::spinForever());
    _recordsPanel->addChild(_ghostSpinner, Z_PANEL_SPRITES);

    // Adds a label to the panel, or returns null when it could not be made. It sets no position:
    // setLeftAligned does that once the text is known.
    auto label = [this](const std::string& text, float size) {
        engine::Label* l = engine::Label::createWithTTF(text, _font, size);
        if (l) {
            l->setColor(_color);
            _recordsPanel->addChild(l, Z_PANEL_TEXTS);
        }
        return l;
    };
    _ghostTitleLabel = label(language->getStringForKey("ingame_ghost_selected"), 25.f);
    setLeftAligned(_ghostTitleLabel, 100.f);
    _ghostNameLabel = label("", 22.f);
    _ghostTimeLabel = label("", 22.f);

    // The game may already hold a ghost when the menu is built, so the lines start from the game's
    // state and not from an empty choice.
    if (_game->hasGhost()) {
        const Record ghost = _game->getGhost();
        // The own run is recognised by its translated label. That label is shown in full, while a
        // friend's name is cut to GHOST_NAME_BYTES to fit the line.
        const bool own = ghost.getName() == language->getStringForKey("own_record_label");
        if (_ghostNameLabel)
            _ghostNameLabel->setString(own ? ghost.getName() : shortenText(ghost.getName(), GHOST_NAME_BYTES));
        if (_ghostTimeLabel)
            _ghostTimeLabel->setString(language->getStringForKey("ingame_ghost_time") +
                                       ingame::formatSeconds(parseLevelTime(ghost.getLevelTime())));
        addRemoveGhostButton();
    } else {
        if (_ghostNameLabel) _ghostNameLabel->setString(language->getStringForKey("ingame_ghost_none"));
        if (_ghostTimeLabel) {
            _ghostTimeLabel->setString(language->getStringForKey("ingame_ghost_time"));
            // With no ghost there is no time to show; the label is kept for showChosenGhost to
            // fill.
            _ghostTimeLabel->setVisible(false);
        }
    }
    // Only now, after the texts are set, since the position depends on their width.
    setLeftAligned(_ghostNameLabel, 70.f);
    setLeftAligned(_ghostTimeLabel, 40.f);
}

void IngameMenu::buildHelpLayer() {
    _helpLayer = engine::Layer::create();
    _helpLayer->setVisible(false);
    addChild(_helpLayer, Z_HELP_TAB);
    // 156 units above the bottom edge, as the records tab is 156 below the top.
    engine::Sprite* tab = addTab(_helpLayer, 3.f * (50.f + 2.f));
    _helpButton = addTabButton(tab, "helpbutton.png", 0.6f, {18.f, -10.f}, &IngameMenu::showHelp);
    _closeHelpButton = addTabButton(tab, "closewebviewbutton.png", 0.6f, {0.f, -15.f}, &IngameMenu::closeHelp);
    setActive(_closeHelpButton, false);
}

// Puts the label's left edge at x 75 by moving its centre: a label 120 wide goes to 60 + 75 = 135.
// It must be called again after each change of text, or the line would drift with its width.
void IngameMenu::setLeftAligned(engine::Label* label, float y) {
    if (label) label->setPosition(label->getContentSize().width / 2.f + 75.f, y);
}

// Switches drawing and touch together, so that of two buttons on one tab the hidden one cannot
// take the tap meant for the other.
void IngameMenu::setActive(SpriteButton* button, bool active) {
    button->setVisible(active);
    button->setTouchEnabled(active);
}

// --- open and close --------------------------------------------------------------------------------

void IngameMenu::open() {
    // The middle buttons grow first, and the tabs and the menu bar appear only when that is done.
    _buttonsLayer->runAction(engine::EaseIn::create(engine::ScaleTo::create(OPEN_TIME, 1.f), EASE_RATE));
    // The casts give the list one element type; the menu bar is the entry that may be null.
    for (engine::Node* node : {static_cast<engine::Node*>(_accountLayer), static_cast<engine::Node*>(_recordsLayer),
                               static_cast<engine::Node*>(_helpLayer), _menuBar}) {
        if (node)
            node->runAction(engine::Sequence::create(engine::DelayTime::create(OPEN_TIME), engine::Show::create()));
    }
}

// Hides the middle at once and lets the side layers slide out. _closing is never cleared here, so
// a closed menu stays deaf to its buttons and keys.
void IngameMenu::close() {
    _closing = true;
    _buttonsLayer->setVisible(false);
    if (_menuBar) {
        // A Show from open() may still be waiting, and would bring the bar back after it was
        // hidden.
        _menuBar->stopAllActions();
        _menuBar->setVisible(false);
    }
    for (engine::Layer* layer : {_accountLayer, _recordsLayer, _helpLayer}) {
        // Drops a pending Show and any slide under way, so that neither works against the move
        // out.
        layer->stopAllActions();
        // The move shifts each layer by one panel width from where it is. A layer whose panel was
        // open only gets back to its resting place, with the tab still on screen, so the final
        // Hide is needed to remove it.
        layer->runAction(engine::Sequence::create(
            engine::EaseOut::create(engine::MoveBy::create(CLOSE_TIME, engine::Vec2(_panelSize.width, 0.f)), EASE_RATE),
            engine::Hide::create()));
    }
}

// --- the big buttons -------------------------------------------------------------------------------

void IngameMenu::startLevel(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED || _closing) return;
    _game->startGame();
}

void IngameMenu::resumeLevel(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED || _closing) return;
    _game->resumeGame();
}

void IngameMenu::restartLevel(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED || _closing) return;
    // The restart replaces this menu: it happens once the touch has been handled.
    Game* game = _game;
    // The lambda holds the game and not this menu, which the restart replaces.
    game->runSoon("restartLevel", [game] { game->reloadGame(); });
}

void IngameMenu::backToLevelSelect(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED || _closing) return;
    // The navigation service is optional; without it the menu stays as it is.
    if (!_services.navigation) {
        engine::log("No level selection to go back to");
        return;
    }
    // Six levels to a page, with pages counted from 1: level codes 0 to 5 give page 1, and 6 gives
    // page 2.
    const int page = _game->getLevelCode() / 6 + 1;
    // If no scene could be made, the present one simply goes on.
    if (engine::Scene* scene = _services.navigation->createLevelSelectionScene(page, _game->getStage(), _color))
        engine::Director::getInstance()->replaceScene(scene);
}

// --- side panels -----------------------------------------------------------------------------------

void IngameMenu::moveMiddleButtons(float dx) {
    // The move is relative, so each shift to the left must be matched by exactly one back. That is
    // why passing from one panel straight to the other moves nothing.
    for (SpriteButton* button : {_playButton, _restartButton, _levelSelectButton}) {
        button->runAction(engine::EaseIn::create(engine::MoveBy::create(SLIDE_TIME, engine::Vec2(dx, 0.f)), EASE_RATE));
    }
}

// Slides a whole layer, and with it both the panel and its tab. The caller must set the open flag
// first, because the flag decides whether this is an opening or a closing.
void IngameMenu::slide(engine::Layer* layer, engine::Sprite* panel, const bool* open, float dx) {
    engine::MoveBy* move = engine::MoveBy::create(SLIDE_TIME, engine::Vec2(dx, 0.f));
    if (*open) {
        // Before the move, or the panel would slide in unseen.
        panel->setVisible(true);
        layer->runAction(engine::EaseIn::create(move, EASE_RATE));
        return;
    }
    // A closed panel lies off the screen: hidden there, it costs the frame nothing.
    layer->runAction(
        engine::Sequence::create(engine::EaseOut::create(move, EASE_RATE), engine::CallFunc::create([panel, open] {
                                     // The flag is read again when the slide ends: if the panel
                                     // was reopened in the meantime, it must stay visible.
                                     if (!*open) panel->setVisible(false);
                                 })));
}

// Leaves the panel as a new opening expects it, with the spinner on and no rows. The middle
// buttons are left alone, since only the caller knows whether another panel is about to take this
// one's place.
void IngameMenu::closeAccountPanel() {
    _accountOpen = false;
    _accountSpinner->setVisible(true);
    removeAccountRows();
    setActive(_accountCollapseButton, false);
    setActive(_userButton, true);
    slide(_accountLayer, _accountPanel, &_accountOpen, _panelSize.width);
}

// Leaves the middle buttons to the caller, as closeAccountPanel does. The list needs no clearing,
// because requestRecords resets it on the next opening.
void IngameMenu::closeRecordsPanel() {
    _recordsOpen = false;
    setActive(_recordsCollapseButton, false);
    setActive(_stopwatchButton, true);
    slide(_recordsLayer, _recordsPanel, &_recordsOpen, _panelSize.width);
}

// Opens the account panel, closing the records panel first if that is open. Taps are ignored while
// the menu closes or when the panel is open already, which would otherwise shift everything twice.
void IngameMenu::popUpStatus(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED || _closing || _accountOpen) return;
    if (_recordsOpen) {
        closeRecordsPanel();  // the middle buttons are shifted already
    } else {
        moveMiddleButtons(-MIDDLE_SHIFT);
    }
    setActive(_userButton, false);
    setActive(_accountCollapseButton, true);
    // Set before slide(), which reads it to choose the direction of its work.
    _accountOpen = true;
    slide(_accountLayer, _accountPanel, &_accountOpen, -_panelSize.width);
    // With a token and a reachable service the rows wait for the answer in setStatus, and the
    // spinner turns until then. Otherwise no answer would come, so the connect buttons are shown
    // at once.
    if (GameConfiguration::get()->isTokenAvailable() && _services.online && _services.online->isAvailable()) {
        _services.online->getUserInfo();
    } else {
        showSignedOutRows();
    }
}

// Closes the panel with no other to follow, so here the middle buttons do go back.
void IngameMenu::collapseStatus(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED || _closing || !_accountOpen) return;
    closeAccountPanel();
    moveMiddleButtons(MIDDLE_SHIFT);
}

// The counterpart of popUpStatus for the records, with the same guards and the same handover from
// the other panel.
void IngameMenu::popUpRecord(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED || _closing || _recordsOpen) return;
    if (_accountOpen) {
        closeAccountPanel();  // the middle buttons stay shifted
    } else {
        moveMiddleButtons(-MIDDLE_SHIFT);
    }
    setActive(_stopwatchButton, false);
    setActive(_recordsCollapseButton, true);
    _recordsOpen = true;
    slide(_recordsLayer, _recordsPanel, &_recordsOpen, -_panelSize.width);
    // Asked for on every opening, so the list starts from its loading state and not from the rows
    // of last time.
    _friendRecordList->requestRecords();
}

void IngameMenu::collapseRecord(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED || _closing || !_recordsOpen) return;
    closeRecordsPanel();
    moveMiddleButtons(MIDDLE_SHIFT);
}

// --- the account panel -----------------------------------------------------------------------------

namespace {
constexpr const char* LOGO_FRAMES[] = {"g_logo_70.png", "fb_logo_70.png", "tw_logo_70.png"};
constexpr const char* PICTURE_NAMES[] = {"googlePicture", "facebookPicture", "twitterPicture"};
// Side of the square that holds a user's picture; the placeholder and the picture itself are both
// scaled to it.
constexpr float PICTURE_SIZE = 60.f;
// Limit handed to shortenText for a user's name; it counts bytes, so letters that take several
// bytes use it up sooner.
constexpr size_t ACCOUNT_NAME_BYTES = 17;
}  // namespace

void IngameMenu::showSignedOutRows() {
    _accountSpinner->setVisible(false);
    // Old rows go first, or the new buttons would be stacked on top of them.
    removeAccountRows();
    for (int i = GOOGLE; i <= TWITTER; ++i) {
        _shownUsers[static_cast<size_t>(i)] = User(false, "", "", SERVICE_NAMES[i]);
        addConnectRow(static_cast<Service>(i));
    }
}

// Adds the button that signs in with one service. The slot in _connectButtons must be empty, since
// the new pointer overwrites it; callers remove the old row beforehand.
void IngameMenu::addConnectRow(Service service) {
    using Handler = void (IngameMenu::*)(engine::Ref*, TouchEventType);
    const Handler handlers[] = {&IngameMenu::googleLoginPressed, &IngameMenu::facebookLoginPressed,
                                &IngameMenu::twitterLoginPressed};
    const std::string connect = LanguageManager::getInstance()->getStringForKey("social_connect");
    const auto i = static_cast<size_t>(service);
    // The rows stand 220 units apart around the panel's middle: on a panel 740 high, index 0 is at
    // y 590, index 1 at 370 and index 2 at 150.
    const engine::Vec2 anchor(_panelSize.width / 2.f + 30.f, _panelSize.height / 2.f + 220.f - 220.f * float(i));
    SpriteButton* button = SpriteButton::create(getSpriteFrameSafe(CONNECT_FRAMES[i]));
    button->setScale(0.8f);
    button->setPosition(anchor);
    const Handler handler = handlers[i];
    button->addTouchEventListener(
        [this, handler](engine::Ref* sender, TouchEventType type) { (this->*handler)(sender, type); });
    const engine::Size size = button->getContentSize();
    if (engine::Label* label = engine::Label::createWithTTF(connect, _font, 40.f)) {
        label->setPosition(size.width / 2.f + 35.f, size.height / 2.f);
        // Right of the service's badge: a longer translation is made smaller to keep clear of it.
        const float room = 2.f * (size.width / 2.f - 35.f - CONNECT_LABEL_MARGIN);
        // Texts that fit keep their size; nothing is ever enlarged.
        if (label->getContentSize().width > room) label->setScale(room / label->getContentSize().width);
        button->addChild(label);
    }
    _accountPanel->addChild(button, 1);
    // Kept so that removeAccountRow can take the button out again.
    _connectButtons[i] = button;
}

// Adds the row of a signed-in user: name, picture area, sign-out button and logo. The nodes are
// children of the panel, and AccountRow only remembers them for removal. A spinner holds the
// picture's place until setStatusPicture puts the picture over it.
void IngameMenu::addSignedInRow(Service service, const User& user) {
    using Handler = void (IngameMenu::*)(engine::Ref*, TouchEventType);
    const Handler handlers[] = {&IngameMenu::googleLogoutPressed, &IngameMenu::facebookLogoutPressed,
                                &IngameMenu::twitterLogoutPressed};
    const auto i = static_cast<size_t>(service);
    AccountRow& row = _accountRows[i];
    const engine::Vec2 anchor(_panelSize.width / 2.f + 30.f, _panelSize.height / 2.f + 220.f - 220.f * float(i));
    row.name = engine::Label::createWithTTF(shortenText(user.getName(), ACCOUNT_NAME_BYTES), _font, 25.f);
    const engine::Vec2 namePosition = anchor - engine::Vec2(0.f, 10.f);
    if (row.name) {
        row.name->setColor(_color);
        row.name->setPosition(namePosition);
        _accountPanel->addChild(row.name, 1);
    }
    // Above the name, which itself is 10 below the anchor, so the picture's centre is 46 units
    // above the anchor.
    const engine::Vec2 picturePosition = namePosition + engine::Vec2(1.f, 56.f);
    row.placeholder = engine::Sprite::createWithTexture(loadTextureSafe(ingame::WHITE_TEXTURE));
    row.placeholder->setScale(PICTURE_SIZE);
    row.placeholder->setColor(engine::Color3B(236, 236, 212));
    row.placeholder->setPosition(picturePosition);
    _accountPanel->addChild(row.placeholder, 1);
    row.spinner = makeSprite("loadingicon.png", _color, 0.4f);
    row.spinner->setPosition(picturePosition);
    row.spinner->runAction(ingame::spinForever());
    // Over the placeholder at 1 and under the picture, which comes in at 3 and so covers the
    // spinner without removing it.
    _accountPanel->addChild(row.spinner, 2);
    row.frame = engine::Sprite::createWithTexture(loadTextureSafe(ingame::WHITE_TEXTURE));
    // A tile 3 units larger behind the placeholder at z-order 0, which shows as a border of 1.5
    // units all round.
    row.frame->setScale(PICTURE_SIZE + 3.f);
    row.frame->setColor(_color);
    row.frame->setPosition(picturePosition);
    _accountPanel->addChild(row.frame, 0);
    row.signOut = engine::Button::create();
    row.signOut->setTitleFontName(_font);
    row.signOut->setTitleFontSize(30.f);
    row.signOut->setTitleText(LanguageManager::getInstance()->getStringForKey("social_logout"));
    row.signOut->setTitleColor(_color);
    row.signOut->setPosition(namePosition + engine::Vec2(15.f, -35.f));
    const Handler handler = handlers[i];
    row.signOut->addTouchEventListener(
        [this, handler](engine::Ref* sender, TouchEventType type) { (this->*handler)(sender, type); });
    _accountPanel->addChild(row.signOut, 1);
    row.logo = makeSprite(LOGO_FRAMES[i], engine::Color3B(255, 255, 255), 0.43f);
    // Placed from the button's left edge, so the title must be set before: the width of the
    // translated text decides where the logo goes.
    row.logo->setPosition(row.signOut->getPosition() +
                          engine::Vec2(-row.signOut->getContentSize().width / 2.f - 20.f, 0.f));
    _accountPanel->addChild(row.logo, 1);
    // Asked for last, because setStatusPicture looks for the row's placeholder and drops a picture
    // that has none.
    if (_services.online) _services.online->getStatusPicture(SERVICE_NAMES[i], user.getPictureUrl());
}

// Clears one service's place whatever it holds, a connect button or a signed-in row, and does
// nothing when it is empty.
void IngameMenu::removeAccountRow(Service service) {
    const auto i = static_cast<size_t>(service);
    // A reference to the slot itself, so that setting it to null clears the array and not a local
    // copy.
    if (SpriteButton*& button = _connectButtons[i]) {
        button->removeFromParent();
        button = nullptr;
    }
    AccountRow& row = _accountRows[i];
    for (engine::Node* node : std::initializer_list<engine::Node*>{row.name, row.placeholder, row.spinner, row.frame,
                                                                   row.logo, row.signOut}) {
        if (node) node->removeFromParent();
    }
    // The nodes may be gone once they have left the panel, so the pointers to them are cleared as
    // well.
    row = AccountRow();
    // The picture is not part of AccountRow and is found by its name.
    _accountPanel->removeChildByName(PICTURE_NAMES[i]);
}

void IngameMenu::removeAccountRows() {
    for (int i = GOOGLE; i <= TWITTER; ++i) removeAccountRow(static_cast<Service>(i));
}

// Takes the answer about all three services and rebuilds every row from it. The spinner goes and
// earlier rows are removed first, so the answer may arrive more than once without doubling
// anything.
void IngameMenu::setStatus(const User& google, const User& facebook, const User& twitter) {
    if (!_accountOpen) return;  // an answer for a panel that has been closed
    _accountSpinner->setVisible(false);
    removeAccountRows();
    // In the order of Service, as the loop index is used for both.
    const User* users[] = {&google, &facebook, &twitter};
    for (int i = GOOGLE; i <= TWITTER; ++i) {
        _shownUsers[static_cast<size_t>(i)] = *users[i];
        if (users[i]->isLoggedIn()) {
            addSignedInRow(static_cast<Service>(i), *users[i]);
        } else {
            addConnectRow(static_cast<Service>(i));
        }
    }
}

// Puts a downloaded picture into its service's row. It is dropped when the panel has closed, the
// service is unknown, or the user has signed out since and the row has no placeholder.
void IngameMenu::setStatusPicture(const std::string& service, engine::Sprite* picture) {
    if (!_accountOpen || !picture) return;
    for (int i = GOOGLE; i <= TWITTER; ++i) {
        const AccountRow& row = _accountRows[static_cast<size_t>(i)];
        if (service != SERVICE_NAMES[i] || !row.placeholder) continue;
        const engine::Size size = picture->getContentSize();
        // Guards the divisions below; written as a negation, the test also turns away a size that
        // is not a number.
        if (!(size.width > 0.f) || !(size.height > 0.f)) return;
        // Width and height are scaled separately, so every picture fills the square: one of 120 ×
        // 60 gets the factors 0.5 and 1 and ends up stretched.
        picture->setScale(PICTURE_SIZE / size.width, PICTURE_SIZE / size.height);
        picture->setPosition(row.placeholder->getPosition());
        // A picture that arrives a second time replaces the first.
        _accountPanel->removeChildByName(PICTURE_NAMES[i]);
        _accountPanel->addChild(picture, 3, PICTURE_NAMES[i]);
        return;
    }
}

// Signs out of one service and swaps its row for a connect button right away, without asking the
// server again. The other rows stay untouched.
void IngameMenu::signOutOf(Service service) {
    if (_closing || !_accountOpen) return;
    signOut(SERVICE_NAMES[service]);
    removeAccountRow(service);
    _shownUsers[static_cast<size_t>(service)] = User(false, "", "", SERVICE_NAMES[service]);
    addConnectRow(service);
}

void IngameMenu::googleLogoutPressed(engine::Ref* /*sender*/, TouchEventType event) {
    if (event == TouchEventType::ENDED) signOutOf(GOOGLE);
}

void IngameMenu::facebookLogoutPressed(engine::Ref* /*sender*/, TouchEventType event) {
    if (event == TouchEventType::ENDED) signOutOf(FACEBOOK);
}

void IngameMenu::twitterLogoutPressed(engine::Ref* /*sender*/, TouchEventType event) {
    if (event == TouchEventType::ENDED) signOutOf(TWITTER);
}

// --- the record server's side ----------------------------------------------------------------------

FriendRecordRows* IngameMenu::getFriendRecordRows() { return _friendRecordList; }

// Returns a copy built from the row, so the caller's record does not change when the row is filled
// in later; nothing when no row is chosen.
std::optional<Record> IngameMenu::getActiveFriendRecord() const {
    const FriendRecord* row = _activeFriendRecord.get();
    if (!row) return std::nullopt;
    return Record(row->getRecordId(), row->getName(), row->getWorld(), row->getStage(), row->getLevel(),
                  row->getLevelTime(), row->getGhost());
}

void IngameMenu::setFriendGhost(const Record& record) {
    FriendRecord* row = _activeFriendRecord.get();
    // The player may have chosen another row, the own run or no ghost while this answer was on its
    // way, so only the record still active is accepted.
    if (!row || row->getRecordId() != record.getRecordId()) return;
    row->setLevelTime(record.getLevelTime());
    row->setGhost(record.getGhost());
    // Checked before showChosenGhost, which begins by removing the game's present ghost; an
    // unreadable answer therefore leaves that one in place.
    if (!readGhostDocument(row->getGhost())) {
        engine::log("Records list: the ghost of record %s cannot be raced", row->getRecordId().c_str());
        setGhostLoadingFailed();
        return;
    }
    setFriendGhost(row->getName(), row->getLevelTime(), row->getGhost());
}

// Closes the panel before the sign-in starts, so the next opening asks for the users afresh.
// Without an online service the panel still closes, and the log says why nothing follows.
void IngameMenu::signIn(Service service) {
    if (_closing || !_accountOpen) return;
    closeAccountPanel();
    moveMiddleButtons(MIDDLE_SHIFT);
    if (_services.online) {
        _services.online->signIn(*this, SERVICE_NAMES[service]);
    } else {
        engine::log("Signing in with %s is not available", SERVICE_NAMES[service]);
    }
}

void IngameMenu::googleLoginPressed(engine::Ref* /*sender*/, TouchEventType event) {
    if (event == TouchEventType::ENDED) signIn(GOOGLE);
}

void IngameMenu::facebookLoginPressed(engine::Ref* /*sender*/, TouchEventType event) {
    if (event == TouchEventType::ENDED) signIn(FACEBOOK);
}

void IngameMenu::twitterLoginPressed(engine::Ref* /*sender*/, TouchEventType event) {
    if (event == TouchEventType::ENDED) signIn(TWITTER);
}

// --- help ------------------------------------------------------------------------------------------

bool IngameMenu::isHelpShown() const { return getChildByName(HELP_NAME) != nullptr; }

// Lays the help over the menu and hides everything but the help tab. Open panels are only hidden,
// with their flags and positions kept, so closeHelp finds them as they were.
void IngameMenu::showHelp(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED || _closing || isHelpShown()) return;
    engine::Layer* overlay = engine::Layer::create();
    overlay->addChild(Help::create(_color));
    // The overlay takes every touch; any tap closes it.
    engine::EventListenerTouchOneByOne* swallow = engine::EventListenerTouchOneByOne::create();
    swallow->setSwallowTouches(true);
    swallow->onTouchBegan = [](engine::Touch*) { return true; };
    swallow->onTouchEnded = [this](engine::Touch*) { closeHelp(nullptr, TouchEventType::ENDED); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(swallow, overlay);
    // The name is the only record that help is open: isHelpShown and closeHelp look the overlay up
    // by it.
    addChild(overlay, Z_HELP_OVERLAY, HELP_NAME);

    setActive(_helpButton, false);
    setActive(_closeHelpButton, true);
    for (engine::Node* node :
         {static_cast<engine::Node*>(_playButton), static_cast<engine::Node*>(_restartButton),
          static_cast<engine::Node*>(_levelSelectButton), static_cast<engine::Node*>(_accountLayer),
          static_cast<engine::Node*>(_recordsLayer), _menuBar}) {
        if (node) node->setVisible(false);
    }
    // The level's own interface is shown along with the help; closeHelp hides it again.
    _game->showInterface();
}

// Undoes showHelp step by step. The check for the overlay makes a second call harmless, for
// instance from a key after a tap. The two lists of nodes must stay the same, or something would
// remain hidden.
void IngameMenu::closeHelp(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED || !isHelpShown()) return;
    removeChildByName(HELP_NAME);
    setActive(_helpButton, true);
    setActive(_closeHelpButton, false);
    for (engine::Node* node :
         {static_cast<engine::Node*>(_playButton), static_cast<engine::Node*>(_restartButton),
          static_cast<engine::Node*>(_levelSelectButton), static_cast<engine::Node*>(_accountLayer),
          static_cast<engine::Node*>(_recordsLayer), _menuBar}) {
        if (node) node->setVisible(true);
    }
    _game->hideInterface();
}

// --- the ghost choice ------------------------------------------------------------------------------

int IngameMenu::getWorld() const { return _game->getWorld(); }
int IngameMenu::getStage() const { return _game->getStage(); }
int IngameMenu::getLevelCode() const { return _game->getLevelCode(); }
engine::Color3B IngameMenu::getStageColor() const { return _color; }

// Puts the spinner in place of the name and time. Either showChosenGhost or setGhostLoadingFailed
// ends this state.
void IngameMenu::setGhostLoading() {
    _ghostSpinner->setVisible(true);
    if (_ghostNameLabel) _ghostNameLabel->setVisible(false);
    if (_ghostTimeLabel) _ghostTimeLabel->setVisible(false);
}

// Ends the loading state with a message in the name's line. It does not touch the time label,
// which setGhostLoading has already hidden.
void IngameMenu::setGhostLoadingFailed() {
    _ghostSpinner->setVisible(false);
    if (!_ghostNameLabel) return;
    _ghostNameLabel->setString(LanguageManager::getInstance()->getStringForKey("login_dialog_failed_loading"));
    _ghostNameLabel->setVisible(true);
    setLeftAligned(_ghostNameLabel, 70.f);
}

// Adds the button without looking for an earlier one, so callers must make sure there is none;
// showChosenGhost removes the old button first.
void IngameMenu::addRemoveGhostButton() {
    SpriteButton* button = SpriteButton::create(getSpriteFrameSafe("closewebviewbutton.png"));
    button->setScale(0.6f);
    button->setPosition(350.f, 55.f);
    button->setColor(_color);
    button->addTouchEventListener([this](engine::Ref* sender, TouchEventType type) { removeGhost(sender, type); });
    _recordsPanel->addChild(button, Z_PANEL_SPRITES, REMOVE_GHOST_BUTTON_NAME);
}

void IngameMenu::removeRemoveGhostButton() { _recordsPanel->removeChildByName(REMOVE_GHOST_BUTTON_NAME); }

// Hands a run to the game and shows the outcome. Whether the run can be raced is the game's
// decision, read back through hasGhost.
void IngameMenu::showChosenGhost(const std::string& name, const std::string& time, const std::string& ghostData) {
    // The old ghost goes first, so that hasGhost below speaks for the new run and not for the one
    // before.
    _game->removeGhost();
    _game->setGhost(name, time, ghostData);
    _ghostSpinner->setVisible(false);
    removeRemoveGhostButton();
    LanguageManager* language = LanguageManager::getInstance();
    if (!_game->hasGhost()) {
        // A run that cannot be raced: say so, and offer nothing to remove.
        setGhostLoadingFailed();
        if (_ghostTimeLabel) _ghostTimeLabel->setVisible(false);
        return;
    }
    if (_ghostNameLabel) {
        _ghostNameLabel->setString(name);
        _ghostNameLabel->setVisible(true);
        setLeftAligned(_ghostNameLabel, 70.f);
    }
    if (_ghostTimeLabel) {
        _ghostTimeLabel->setString(language->getStringForKey("ingame_ghost_time") +
                                   ingame::formatSeconds(parseLevelTime(time)));
        _ghostTimeLabel->setVisible(true);
        setLeftAligned(_ghostTimeLabel, 40.f);
    }
    addRemoveGhostButton();
}

// Lets go of the friend's row first: the answer to a request still under way then finds no active
// row and cannot replace the own run.
void IngameMenu::setOwnGhost(const std::string& name, const std::string& time, const std::string& ghostData) {
    _activeFriendRecord.reset();
    showChosenGhost(name, time, ghostData);
}

void IngameMenu::setActiveFriendRecord(FriendRecord* record) { _activeFriendRecord.reset(record); }

// Starts the choice of a friend's run, whose ghost has to be fetched. The row is remembered and
// the spinner shown before the request, because setFriendGhost accepts only the record of the
// active row.
void IngameMenu::friendRecordChosen(FriendRecord* record) {
    if (!record) return;
    _activeFriendRecord.reset(record);
    setGhostLoading();
    if (_services.online && _services.online->isAvailable()) {
        _services.online->getRecord(record->getRecordId());
    } else {
        // With no service to ask, no answer will end the loading state, so it is ended here.
        setGhostLoadingFailed();
    }
}

void IngameMenu::setFriendGhost(const std::string& name, const std::string& time, const std::string& ghostData) {
    showChosenGhost(name, time, ghostData);
    // showChosenGhost has written the full name; a friend's may be too long, so it is cut and
    // aligned anew. Without a ghost the label holds the failure message, which must stay.
    if (_game->hasGhost() && _ghostNameLabel) {
        _ghostNameLabel->setString(shortenText(name, GHOST_NAME_BYTES));
        setLeftAligned(_ghostNameLabel, 70.f);
    }
}

void IngameMenu::removeGhost(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED) return;
    // An answer still on its way then has no row to match and cannot bring a ghost back.
    _activeFriendRecord.reset();
    _game->removeGhost();
    removeRemoveGhostButton();
    if (_ghostNameLabel) {
        _ghostNameLabel->setString(LanguageManager::getInstance()->getStringForKey("ingame_ghost_none"));
        _ghostNameLabel->setVisible(true);
        setLeftAligned(_ghostNameLabel, 70.f);
    }
    if (_ghostTimeLabel) _ghostTimeLabel->setVisible(false);
}

// --- keys ------------------------------------------------------------------------------------------

void IngameMenu::pressFocused() {
    // The focus numbers follow the order of the buttons in moveFocus: 0 plays, 1 restarts and 2
    // goes to the level selection. The touch handlers are called as if a tap had ended, so their
    // guards hold for keys too.
    switch (_focus) {
        case 0:
            if (_menuType == START) {
                startLevel(_playButton, TouchEventType::ENDED);
            } else {
                resumeLevel(_playButton, TouchEventType::ENDED);
            }
            break;
        case 1:
            restartLevel(_restartButton, TouchEventType::ENDED);
            break;
        default:
            backToLevelSelect(_levelSelectButton, TouchEventType::ENDED);
            break;
    }
}

void IngameMenu::moveFocus(int step) {
    SpriteButton* buttons[] = {_playButton, _restartButton, _levelSelectButton};
    buttons[_focus]->setScale(1.f);
    // Adding 3 keeps the sum from going negative, as % in C++ would then give a negative index.
    // Left from 0 gives (0 - 1 + 3) % 3 = 2, and right from 2 gives 6 % 3 = 0, so the focus wraps
    // both ways.
    _focus = (_focus + step + 3) % 3;
    buttons[_focus]->setScale(FOCUS_SCALE);
}

void IngameMenu::keyPressed(engine::KeyCode key) {
    if (_closing) return;
    switch (key) {
        case engine::KeyCode::ESCAPE:
            // Help comes first, because a panel may still be open behind it; one press closes one
            // thing. With nothing open, the key does nothing.
            if (isHelpShown()) {
                closeHelp(nullptr, TouchEventType::ENDED);
            } else if (_accountOpen) {
                collapseStatus(nullptr, TouchEventType::ENDED);
            } else if (_recordsOpen) {
                collapseRecord(nullptr, TouchEventType::ENDED);
            }
            break;
        case engine::KeyCode::ENTER:
        case engine::KeyCode::SPACE:
            // The big buttons are hidden behind the help, so the keys must not press them or move
            // the focus.
            if (!isHelpShown()) pressFocused();
            break;
        case engine::KeyCode::LEFT_ARROW:
            if (!isHelpShown()) moveFocus(-1);
            break;
        case engine::KeyCode::RIGHT_ARROW:
            if (!isHelpShown()) moveFocus(1);
            break;
        default:
            break;
    }
}
