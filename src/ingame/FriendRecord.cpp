/*
 * Builds the row once in init, from plain values and the host's stage colour; after that only the
 * picture and the spinner change on screen. Z-orders stack the parts: border tile, then
 * placeholder, logo and texts, then spinner, then picture. A finished tap passes the row itself to
 * the host, and setPicture covers the placeholder when the download arrives.
 */
#include "ingame/FriendRecord.h"

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/SpriteFrames.h"
#include "app/Utilities.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "ghost/Record.h"
#include "ingame/IngameLook.h"
#include "ingame/RecordListHost.h"

namespace {

const engine::Color3B GOLD(255, 215, 0);
const engine::Color3B PLACEHOLDER_COLOR(236, 236, 212);

// Z-orders in the row.
constexpr int Z_PAPER = 1;
constexpr int Z_CONTENT = 2;
constexpr int Z_LOADING_ICON = 3;
constexpr int Z_PICTURE = 4;

// Any service other than the two tested, an empty one included, gets the last logo.
const char* logoFrame(const std::string& service) {
    if (service == "facebook") return "fb_logo_70.png";
    if (service == "twitter") return "tw_logo_70.png";
    return "g_logo_70.png";
}

}  // namespace

FriendRecord* FriendRecord::create(RecordListHost* host, const std::string& recordId, const std::string& service,
                                   const std::string& name, const std::string& pictureUrl, const std::string& world,
                                   const std::string& stage, const std::string& level, const std::string& levelTime,
                                   bool first, bool own) {
    return engine::createAutoreleased<FriendRecord>(host, recordId, service, name, pictureUrl, world, stage, level,
                                                    levelTime, first, own);
}

bool FriendRecord::init(RecordListHost* host, const std::string& recordId, const std::string& service,
                        const std::string& name, const std::string& pictureUrl, const std::string& world,
                        const std::string& stage, const std::string& level, const std::string& levelTime, bool first,
                        bool own) {
    // The host is needed below for the stage colour and later for taps, so a null one fails the
    // creation.
    if (!engine::Widget::init() || !host) return false;
    _host = host;
    _recordId = recordId;
    _service = service;
    _name = name;
    _pictureUrl = pictureUrl;
    _world = world;
    _stage = stage;
    _level = level;
    _levelTime = levelTime;
    _first = first;
    _own = own;
    const engine::Color3B stageColor = host->getStageColor();
    const engine::Color3B rowColor = first ? GOLD : stageColor;
    const std::string font = GameConfiguration::get()->getFont();
    setContentSize(ROW_SIZE);

    _background = ingame::addRecordCard(
        this, ROW_SIZE, rowColor, BACKGROUND_NAME,
        [this](engine::Ref* sender, engine::Widget::TouchEventType type) { getRecord(sender, type); });

    engine::Texture2D* white = loadTextureSafe(ingame::WHITE_TEXTURE);
    auto addTile = [&](const engine::Color3B& color, float width, float height, const engine::Vec2& at, int z) {
        engine::Sprite* tile = engine::Sprite::createWithTexture(white);
        tile->setColor(color);
        // The scale is the size itself, which relies on the white texture measuring one unit by
        // one.
        tile->setScale(width, height);
        tile->setPosition(at);
        addChild(tile, z);
        return tile;
    };
    _placeholder = addTile(PLACEHOLDER_COLOR, PICTURE_SIZE, PICTURE_SIZE, PICTURE_POSITION, Z_CONTENT);
    // Two units larger than the placeholder and one layer below it, so a border one unit wide
    // shows on each side of the picture.
    addTile(rowColor, PICTURE_SIZE + 2.f, PICTURE_SIZE + 2.f, PICTURE_POSITION, Z_PAPER);

    _loadingIcon = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("loadingicon.png"));
    _loadingIcon->setColor(stageColor);
    _loadingIcon->setScale(0.4f);
    _loadingIcon->setPosition(PICTURE_POSITION);
    _loadingIcon->runAction(ingame::spinForever());
    addChild(_loadingIcon, Z_LOADING_ICON);

    engine::Sprite* logo = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe(logoFrame(service)));
    logo->setScale(0.43f);
    logo->setPosition(280.f, 80.f);
    addChild(logo, Z_CONTENT);

    // A label that cannot be created is left out and the row is still built; the same holds for
    // the time below.
    if (engine::Label* label = engine::Label::createWithTTF(shortenText(name, NAME_BYTES), font, 20.f)) {
        label->setColor(stageColor);
        label->setAnchorPoint(engine::Vec2::ZERO);
        label->setPosition(6.f, 5.f);
        addChild(label, Z_CONTENT);
    }
    // Text that does not start with a number is shown as a time of 0. The label is built once:
    // setLevelTime later changes the stored text, not what is drawn here.
    if (engine::Label* label =
            engine::Label::createWithTTF(ingame::formatSeconds(parseLevelTime(levelTime)), font, 50.f)) {
        label->setColor(stageColor);
        label->setPosition(170.f, 65.f);
        addChild(label, Z_CONTENT);
    }
    return true;
}

void FriendRecord::getRecord(engine::Ref* /*sender*/, engine::Widget::TouchEventType event) {
    // Began, moved and cancelled touches are ignored, so one tap reports the row once.
    if (event != engine::Widget::TouchEventType::ENDED) return;
    _host->friendRecordChosen(this);
}

void FriendRecord::setPicture(engine::Sprite* sprite) {
    if (!sprite) return;
    const engine::Size size = sprite->getContentSize();
    // Also keeps the divisions below away from zero.
    if (size.width < 1.f || size.height < 1.f) return;
    // A second picture replaces the first instead of being stacked on it.
    if (_picture) _picture->removeFromParent();
    // Each axis is scaled on its own, so the picture fills the square without keeping its
    // proportions: 200 × 100 gets the factors 0.3 and 0.6.
    sprite->setScale(PICTURE_SIZE / size.width, PICTURE_SIZE / size.height);
    sprite->setPosition(PICTURE_POSITION);
    // Over the placeholder and its spinner, which has nothing left to wait for.
    addChild(sprite, Z_PICTURE);
    _picture = sprite;
    // Hidden rather than removed, so getLoadingIcon keeps returning a valid child.
    _loadingIcon->setVisible(false);
}
