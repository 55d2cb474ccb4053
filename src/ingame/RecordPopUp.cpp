/*
 * Builds the result card of a finished run and turns its buttons and keys into level changes,
 * scene changes or share pages. init() stores its arguments, makes the card, then the bars and
 * texts that are placed by the card's size, and last starts the animations, chimes and key
 * listener. Touches and the Enter and Space keys end in the same bar handlers, while the network
 * buttons go through share(). Level changes are handed to the game to run later; the menus are
 * reached through the navigation service. The game and the services are bare pointers that have to
 * outlive the card.
 */
#include "ingame/RecordPopUp.h"

#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/SoundManager.h"
#include "app/SpriteFrames.h"
#include "app/Utilities.h"
#include "engine/actions/EaseActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/system/DeviceLanguage.h"
#include "engine/text/Label.h"
#include "game/Game.h"
#include "ingame/IngameLook.h"
#include "ingame/ShareAddress.h"
#include "level/TexturedPolygon.h"
#include "menu/SpriteButton.h"
#include "online/ShareDialog.h"

namespace {

using TouchEventType = engine::Widget::TouchEventType;
using Handler = void (RecordPopUp::*)(engine::Ref*, TouchEventType);

// Z-orders in the content layer and on the card.
constexpr int Z_BARS = 0;
// Higher than Z_BARS, so the bars stay hidden behind the card until they drop.
constexpr int Z_CARD = 2;
constexpr int Z_CARD_FRAME = 3;
// Counted among the card's children, not beside Z_CARD_FRAME: the texts and icons there are added
// without an order of their own, so the buttons lie over them.
constexpr int Z_NETWORK_BUTTONS = 3;
constexpr int Z_SHARE_DIALOG = 10;  // in the card's parent, over the card

// A focused bar button ends up at 0.7 * 1.15 = 0.805.
constexpr float FOCUS_SCALE = 1.15f;  // relative to the bar buttons' own scale
constexpr float BAR_BUTTON_SCALE = 0.7f;
constexpr float UPLOAD_MARK_INTERVAL = 0.25f;  // seconds between looks at the upload queue

// Used for the log line only. The return after the switch catches a value outside the three named
// types.
const char* typeName(RecordType type) {
    switch (type) {
        case RecordType::NEW_RECORD:
            return "new record";
        case RecordType::RECORD_BROKEN:
            return "record broken";
        case RecordType::FINISHED:
            return "finished";
    }
    return "unknown";
}

}  // namespace

RecordPopUp* RecordPopUp::create(Game* game, int stage, int levelCode, const std::string& ghostOwner, float time,
                                 int stars, PopUpType type, const engine::Color3B& color,
                                 const IngameServices& services) {
    return engine::createAutoreleased<RecordPopUp>(game, stage, levelCode, ghostOwner, time, stars, type, color,
                                                   services);
}

bool RecordPopUp::init(Game* game, int stage, int levelCode, const std::string& ghostOwner, float time, int stars,
                       PopUpType type, const engine::Color3B& color, const IngameServices& services) {
    // A missing game is refused here because the bar handlers and the log line below use _game
    // without checking it.
    if (!engine::Layer::init() || !game) return false;
    _game = game;
    _stage = stage;
    _levelCode = levelCode;
    _ghostOwner = ghostOwner;
    _time = time;
    _type = type;
    _color = color;
    // Copies the struct, not what it points to. Each of its pointers may be null, so the handlers
    // test the one they need before using it.
    _services = services;
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();

    // The content layer holds the card, its frame and the bars, so scaling that one node from 0 to
    // 1 brings everything in together.
    _backgroundLayer = engine::Layer::create();
    _backgroundLayer->setContentSize(visible);
    addChild(_backgroundLayer);
    _contentLayer = engine::Layer::create();
    _contentLayer->setScale(0.f);
    _backgroundLayer->addChild(_contentLayer);

    // Has to exist before buildBars() and buildHeadlineAndResult(), which both read its content
    // size; the bars and the frame also take its position.
    _card = createPaperBackground(engine::Rect(10.f, 10.f, 420.f, 420.f), false, engine::Vec2::ZERO,
                                  engine::Size(440.f, 440.f));
    _card->setPosition(visible.width / 2.f, visible.height / 2.f + 50.f);
    _contentLayer->addChild(_card, Z_CARD);
    engine::Sprite* frame = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("stageitemforeground.png"));
    frame->setColor(color);
    frame->setPosition(_card->getPosition());
    // A sibling of the card with a higher order, not its child, so the border is drawn over the
    // card and all that lies on it.
    _contentLayer->addChild(frame, Z_CARD_FRAME);

    // From here on the fields set above are read: the colour by both builders, and the type, time
    // and ghost owner by the second.
    buildBars();
    buildHeadlineAndResult(stars);

    // A small line at the foot of the card while a run waits for the record server.
    _uploadMark = engine::Label::createWithTTF(LanguageManager::getInstance()->getStringForKey("record_upload_waiting"),
                                               GameConfiguration::get()->getFont(), 18.f);
    if (_uploadMark) {
        _uploadMark->setPosition(engine::Vec2(_card->getContentSize().width / 2.f, 62.f));
        _uploadMark->setColor(color);
        _card->addChild(_uploadMark);
    }
    // Called once by hand because the label has just been made and the schedule looks only after
    // its first interval; without this the mark could show briefly with nothing waiting.
    refreshUploadMark();
    schedule([this](float) { refreshUploadMark(); }, UPLOAD_MARK_INTERVAL, "upload_mark");

    // The card grows in; the bars drop out from under it, next level first.
    _contentLayer->runAction(engine::EaseIn::create(engine::ScaleTo::create(ENTRANCE_TIME, 1.f), 2.f));
    // In the order of the Bar enum. The drop takes 1 s, so the bars come to rest 1.5, 1.4 and 1.3
    // s after the start; the first to move, next level, sets off just as the card reaches full
    // size at 0.3 s.
    const float delays[] = {0.5f, 0.4f, 0.3f};  // level select, restart, next level
    for (size_t i = 0; i < _bars.size(); ++i) {
        // The move is relative, so it carries a bar's whole layer down by 150 from wherever
        // buildBars() has put its contents.
        _bars[i]->runAction(engine::Sequence::create(
            engine::DelayTime::create(delays[i]),
            engine::EaseBounceOut::create(engine::MoveBy::create(BAR_DROP_TIME, engine::Vec2(0.f, -BAR_DROP)))));
    }

    // A chime for every earned star once the card is in, one after the other.
    for (int i = 0; i < std::min(stars, static_cast<int>(_stars.size())); ++i) {
        // Three stars chime at 0.3, 0.5 and 0.7 s. The number in the key gives each chime an entry
        // of its own; the loop's bound holds a larger count to three, and a count of 0 or less
        // plays none.
        scheduleOnce([](float) { SoundManager::getInstance()->playEffect(SoundManager::Effect::STAR); },
                     ENTRANCE_TIME + STAR_SOUND_INTERVAL * static_cast<float>(i), "starSound" + std::to_string(i));
    }

    engine::EventListenerKeyboard* keyboard = engine::EventListenerKeyboard::create();
    // Keys count from the moment the card is made, also while it is still growing in.
    keyboard->onKeyPressed = [this](engine::KeyCode key) { keyPressed(key); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(keyboard, this);

    engine::log("Result card: %s, %s in %s s, %d star%s", typeName(type),
                GameConfiguration::get()->getLevelName(_game->getWorld(), stage, levelCode).c_str(),
                ingame::formatSeconds(time).c_str(), stars, stars == 1 ? "" : "s");
    return true;
}

void RecordPopUp::refreshUploadMark() {
    // Without an online service the mark stays hidden. The font label may not have been created,
    // hence the first test.
    if (_uploadMark) _uploadMark->setVisible(_services.online && _services.online->hasPendingUploads());
}

// Makes the three bars at their resting place behind the card, each in a layer of its own so that
// init() can drop them one by one. The layouts, _bars, _barButtons and the Bar enum share one
// order: level select, restart, next level. Changing it in one place means changing it in all, and
// in the delays of init() too.
void RecordPopUp::buildBars() {
    struct BarLayout {
        float dx;
        const char* frame;
        engine::Vec2 offset;
        Handler handler;
    };
    const BarLayout layouts[] = {
        {-140.f, "levelselectbutton.png", {-11.f, 27.f}, &RecordPopUp::backToLevelSelect},
        {0.f, "restartlevelbutton.png", {-3.f, 16.f}, &RecordPopUp::restartLevel},
        {140.f, "nextlevelbutton.png", {-5.f, 15.f}, &RecordPopUp::nextLevel},
    };
    const engine::Size cardSize = _card->getContentSize();
    for (size_t i = 0; i < _bars.size(); ++i) {
        const BarLayout& layout = layouts[i];
        engine::Layer* layer = engine::Layer::create();
        _contentLayer->addChild(layer, Z_BARS);
        engine::Sprite* bar = createPaperBackground(engine::Rect(10.f, 0.f, 90.f, 284.f), false,
                                                    engine::Vec2(0.f, 13.f), engine::Size(110.f, 310.f));
        const engine::Size barSize = bar->getContentSize();
        // With a card 440 high and a bar 310 high the bar's centre lies -220 + 155 + 30 = -35 from
        // the card's centre. It then reaches from 120 above to 190 below, inside the card's 220
        // either way, so nothing shows until the drop of 150 pushes its foot to 340 below.
        bar->setPosition(_card->getPosition() +
                         engine::Vec2(layout.dx, -cardSize.height / 2.f + barSize.height / 2.f + 30.f));
        layer->addChild(bar);
        engine::Sprite* frame =
            engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("recordpopupbarforeground.png"));
        frame->setColor(_color);
        frame->setPosition(barSize.width / 2.f, barSize.height / 2.f);
        bar->addChild(frame);
        SpriteButton* button = SpriteButton::create(getSpriteFrameSafe(layout.frame));
        // The position below is worked out from this size, taken before scaling, plus a small
        // offset for each button.
        const engine::Size size = button->getContentSize();
        button->setScale(BAR_BUTTON_SCALE);
        button->setColor(_color);
        button->setPosition(size.width / 2.f + layout.offset.x, size.height / 2.f + layout.offset.y);
        // Copied by value because the layout table is a local of this function, while the listener
        // is called long after it has returned.
        const Handler handler = layout.handler;
        button->addTouchEventListener(
            [this, handler](engine::Ref* sender, TouchEventType type) { (this->*handler)(sender, type); });
        bar->addChild(button);
        _bars[i] = layer;
        _barButtons[i] = button;
    }
}

// Chooses the texts, font size, text area and network handlers by the card's type, then lays
// everything out around one point in the upper half of the card. The time, the stars and the logos
// look the same for all three types; only the words and what the logos do differ.
void RecordPopUp::buildHeadlineAndResult(int stars) {
    LanguageManager* language = LanguageManager::getInstance();
    const std::string font = GameConfiguration::get()->getFont();
    std::string headline, invitation;
    float size = 0.f, areaHeight = 0.f;
    // Filled in every case that goes on to make buttons. The default case returns first, so an
    // empty entry is never bound to a button.
    Handler handlers[3] = {};
    switch (_type) {
        case NEW_RECORD:
            headline = language->getStringForKey("record_new");
            size = 40.f;
            areaHeight = 90.f;
            invitation = language->getStringForKey("record_share");
            handlers[0] = &RecordPopUp::googlePressed;
            handlers[1] = &RecordPopUp::facebookPressed;
            handlers[2] = &RecordPopUp::twitterPressed;
            break;
        case RECORD_BROKEN:
            // The name is shortened with a limit of 16 so that it fits the headline; share() still
            // passes on the whole name.
            headline = language->getStringForKey("record_broken_text1") + shortenText(_ghostOwner, OWNER_NAME_BYTES) +
                       language->getStringForKey("record_broken_text2");
            size = 25.f;
            areaHeight = 100.f;
            invitation = language->getStringForKey("record_broken_share");
            handlers[0] = &RecordPopUp::googlePressed;
            handlers[1] = &RecordPopUp::facebookPressed;
            handlers[2] = &RecordPopUp::twitterRecordPressed;
            break;
        // With no record to boast of, the buttons lead to the follow pages instead of the share
        // pages.
        case FINISHED:
            headline = language->getStringForKey("record_finished");
            size = 28.f;
            areaHeight = 60.f;
            invitation = language->getStringForKey("record_like_and_follow");
            handlers[0] = &RecordPopUp::googleLikePressed;
            handlers[1] = &RecordPopUp::facebookLikePressed;
            handlers[2] = &RecordPopUp::twitterLikePressed;
            break;
        default:
            return;  // a type the card does not know: the card and the bars only
    }
    const engine::Size cardSize = _card->getContentSize();
    // Anchor point of the layout. On a card of 440 by 440 it is (220, 300): the stopwatch lands at
    // (80, 255), the invitation at (220, 200) and the network buttons at height 140.
    const engine::Vec2 p(cardSize.width / 2.f, cardSize.height / 2.f + 80.f);

    // The texts first and the sheet images after them, so that each draws in one batch.
    _headline = engine::Label::createWithTTF(headline, font, size, engine::Size(410.f, areaHeight),
                                             engine::TextHAlignment::CENTER);
    // Labels are tested before use, as one that could not be made is null; the card then simply
    // lacks that text.
    if (_headline) {
        _headline->setPosition(p);
        _headline->setColor(_color);
        _card->addChild(_headline);
    }
    const engine::Vec2 iconPosition = p + engine::Vec2(-140.f, -45.f);
    _timeLabel = engine::Label::createWithTTF(ingame::formatSeconds(_time), font, 40.f);
    if (_timeLabel) {
        _timeLabel->setPosition(iconPosition + engine::Vec2(80.f, -5.f));
        _timeLabel->setColor(_color);
        _card->addChild(_timeLabel);
    }
    _invitation = engine::Label::createWithTTF(invitation, font, 25.f);
    if (_invitation) {
        _invitation->setPosition(p + engine::Vec2(0.f, -100.f));
        _invitation->setColor(_color);
        _card->addChild(_invitation);
    }

    engine::Sprite* icon = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("stopwatchicon.png"));
    icon->setPosition(iconPosition);
    icon->setScale(0.6f);
    icon->setColor(_color);
    _card->addChild(icon);
    for (size_t i = 0; i < _stars.size(); ++i) {
        const bool earned = static_cast<int>(i) < stars;  // none for a count below 1, all from 3 up
        engine::Sprite* star =
            engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe(earned ? "starwhite.png" : "starwhiteblank.png"));
        // Offsets of 40, 90 and 140 put the stars to the right of the time, level with the
        // stopwatch.
        star->setPosition(p + engine::Vec2(40.f + 50.f * static_cast<float>(i), -45.f));
        star->setScale(0.4f);
        star->setColor(_color);
        _card->addChild(star);
        _stars[i] = star;
    }
    // The same order as the handlers chosen above: Google, Facebook, Twitter.
    const char* logos[] = {"g_logo_70.png", "fb_logo_70.png", "tw_logo_70.png"};
    for (size_t i = 0; i < _networkButtons.size(); ++i) {
        SpriteButton* button = SpriteButton::create(getSpriteFrameSafe(logos[i]));
        // One button each at 100 left of the centre, on it and 100 right of it.
        button->setPosition(p + engine::Vec2(-100.f + 100.f * static_cast<float>(i), -160.f));
        const Handler handler = handlers[i];
        button->addTouchEventListener(
            [this, handler](engine::Ref* sender, TouchEventType type) { (this->*handler)(sender, type); });
        _card->addChild(button, Z_NETWORK_BUTTONS);
        _networkButtons[i] = button;
    }
}

// --- the bars --------------------------------------------------------------------------------------

void RecordPopUp::restartLevel(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED) return;
    // The restart removes this card: it happens once the touch has been handled.
    Game* game = _game;
    // The lambda holds the game's pointer and not the card, so it still works if the card is gone
    // by the time it runs.
    game->runSoon("restartLevel", [game] { game->reloadGame(); });
}

void RecordPopUp::backToLevelSelect(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED) return;
    if (!_services.navigation) {
        engine::log("No level selection to go back to");
        return;
    }
    // Scene changes take effect before the next frame.
    const int page = _levelCode / LEVELS_PER_PAGE + 1;
    // Levels count from 0 and pages from 1: with six to a page, codes 0 to 5 give page 1 and code
    // 6 gives page 2. If no scene can be built, the player stays on the card.
    if (engine::Scene* scene = _services.navigation->createLevelSelectionScene(page, _stage, _color))
        engine::Director::getInstance()->replaceScene(scene);
}

void RecordPopUp::nextLevel(engine::Ref* /*sender*/, TouchEventType event) {
    if (event != TouchEventType::ENDED) return;
    const GameConfiguration* configuration = GameConfiguration::get();
    const int world = _game->getWorld();
    // Three outcomes: the following level of this stage, the first level of the next stage, or the
    // main menu when the game has no further level.
    if (configuration->hasNextLevel(world, _stage, _levelCode)) {
        const bool last = configuration->isLastLevelOfStage(world, _stage, _levelCode);
        const int stage = last ? _stage + 1 : _stage;
        // After the last level of stage 2 this gives stage 3, level 0; after level 4 in mid-stage
        // it gives the same stage, level 5.
        const int levelCode = last ? 0 : _levelCode + 1;
        // The new level replaces the game layer and this card with it: once the touch has been handled.
        Game* game = _game;
        // Stage and level are worked out now and captured by value, so the delayed call reads
        // nothing from the card.
        game->runSoon("nextLevel", [game, stage, levelCode] { game->changeLevel(stage, levelCode); });
        return;
    }
    if (!_services.navigation) {
        engine::log("No main menu to go to");
        return;
    }
    if (engine::Scene* scene = _services.navigation->createMainMenuScene())
        engine::Director::getInstance()->replaceScene(scene);
}

// --- share and follow ------------------------------------------------------------------------------

void RecordPopUp::share(ShareRequest::Kind kind) {
    // Carries all the details whatever the kind; shareAddress() turns them into the address to
    // open, together with the share pages and the device language.
    ShareRequest request;
    request.kind = kind;
    request.levelName = GameConfiguration::get()->getLevelName(0, _stage, _levelCode);
    request.timeText = ingame::formatSeconds(_time);
    request.ghostOwner = _ghostOwner;
    // The dialog is added to the card's parent, so a card that has not been added to one cannot
    // share.
    engine::Node* parent = getParent();
    if (!_services.sharePages || !parent) {
        engine::log("Sharing is not available");
        return;
    }
    // The name is not set here, so this test and isCoveredByDialog() both rely on the dialog
    // carrying ShareDialog::NAME itself.
    if (parent->getChildByName(ShareDialog::NAME)) return;  // one page at a time
    // Over the card, beside it in the game layer, centred on the visible area at 80 % of its size.
    const engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    // The origin is added because the visible area need not start at (0, 0). A visible size of
    // 1000 by 600 from origin (0, 20) gives the centre (500, 320) and a dialog of 800 by 480.
    const engine::Vec2 centre = director->getVisibleOrigin() + engine::Vec2(visible.width / 2.f, visible.height / 2.f);
    const std::string address = shareAddress(request, *_services.sharePages, engine::deviceLanguage());
    if (ShareDialog* dialog =
            ShareDialog::create(address, centre, engine::Size(visible.width * 0.8f, visible.height * 0.8f), _color))
        parent->addChild(dialog, Z_SHARE_DIALOG);
}

// Looks in the parent, where share() puts the dialog. A card without a parent counts as uncovered.
bool RecordPopUp::isCoveredByDialog() const { return getParent() && getParent()->getChildByName(ShareDialog::NAME); }

// This and the six handlers after it differ only in the kind they pass on. Touch began, moved and
// cancelled are dropped, so one press opens at most one page.
void RecordPopUp::googlePressed(engine::Ref*, TouchEventType event) {
    if (event == TouchEventType::ENDED) share(ShareRequest::Kind::SHARE_GOOGLE);
}
void RecordPopUp::facebookPressed(engine::Ref*, TouchEventType event) {
    if (event == TouchEventType::ENDED) share(ShareRequest::Kind::SHARE_FACEBOOK);
}
void RecordPopUp::twitterPressed(engine::Ref*, TouchEventType event) {
    if (event == TouchEventType::ENDED) share(ShareRequest::Kind::TWEET_NEW_RECORD);
}
// Takes the place of twitterPressed() on a RECORD_BROKEN card, whose tweet also names the beaten
// friend; the other two buttons are the same as for a new record.
void RecordPopUp::twitterRecordPressed(engine::Ref*, TouchEventType event) {
    if (event == TouchEventType::ENDED) share(ShareRequest::Kind::TWEET_RECORD_BROKEN);
}
// The three follow handlers from here on are bound on a FINISHED card only.
void RecordPopUp::googleLikePressed(engine::Ref*, TouchEventType event) {
    if (event == TouchEventType::ENDED) share(ShareRequest::Kind::FOLLOW_GOOGLE);
}
void RecordPopUp::facebookLikePressed(engine::Ref*, TouchEventType event) {
    if (event == TouchEventType::ENDED) share(ShareRequest::Kind::FOLLOW_FACEBOOK);
}
void RecordPopUp::twitterLikePressed(engine::Ref*, TouchEventType event) {
    if (event == TouchEventType::ENDED) share(ShareRequest::Kind::FOLLOW_TWITTER);
}

// --- keys ------------------------------------------------------------------------------------------

void RecordPopUp::moveFocus(int step) {
    // The old button has to shrink before _focus changes, as its index is lost afterwards.
    _barButtons[static_cast<size_t>(_focus)]->setScale(BAR_BUTTON_SCALE);
    // Wraps round at both ends. The 3 is added because % keeps the sign of a negative number in
    // C++: left from 0 gives (0 - 1 + 3) % 3 = 2, and right from 2 gives 6 % 3 = 0.
    _focus = (_focus + step + 3) % 3;
    _barButtons[static_cast<size_t>(_focus)]->setScale(BAR_BUTTON_SCALE * FOCUS_SCALE);
}

void RecordPopUp::keyPressed(engine::KeyCode key) {
    // Otherwise Enter or Space could change the level underneath an open share page.
    if (isCoveredByDialog()) return;  // the page's keys are the dialog's
    switch (key) {
        case engine::KeyCode::ENTER:
        case engine::KeyCode::SPACE: {
            // Passed only to fill the sender argument, which the bar handlers ignore. They act on
            // ENDED alone, so a key press is presented to them as a finished touch.
            SpriteButton* button = _barButtons[static_cast<size_t>(_focus)];
            if (_focus == LEVEL_SELECT) {
                backToLevelSelect(button, TouchEventType::ENDED);
            } else if (_focus == RESTART) {
                restartLevel(button, TouchEventType::ENDED);
            } else {
                nextLevel(button, TouchEventType::ENDED);
            }
            break;
        }
        case engine::KeyCode::LEFT_ARROW:
            moveFocus(-1);
            break;
        case engine::KeyCode::RIGHT_ARROW:
            moveFocus(1);
            break;
        default:
            break;
    }
}
