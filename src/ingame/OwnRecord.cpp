/*
 * Builds a tappable row from the level's stored best time and hands that run to the host as a
 * ghost. init() reads the time once, keeps it as text and draws it; getRecord(), called by the
 * card's touch listener, passes the same text on. The host is kept as a bare pointer and used
 * again at a tap.
 */
#include "ingame/OwnRecord.h"

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "ghost/Record.h"
#include "ingame/IngameLook.h"
#include "ingame/RecordListHost.h"

OwnRecord* OwnRecord::create(RecordListHost* host, int world, int stage, int level) {
    return engine::createAutoreleased<OwnRecord>(host, world, stage, level);
}

bool OwnRecord::init(RecordListHost* host, int world, int stage, int level) {
    if (!engine::Widget::init() || !host) return false;
    _host = host;
    _world = world;
    _stage = stage;
    _level = level;
    GameConfiguration* configuration = GameConfiguration::get();
    // Parsed back below for display, so the drawn time and the one given to the host come from one
    // string.
    _ownTime = std::to_string(configuration->getLevelTime(world, stage, level));
    const engine::Color3B color = host->getStageColor();
    const std::string font = configuration->getFont();
    setContentSize(ROW_SIZE);
    const engine::Vec2 centre(ROW_SIZE.width / 2.f, ROW_SIZE.height / 2.f);

    _background = ingame::addRecordCard(
        this, ROW_SIZE, color, BACKGROUND_NAME,
        [this](engine::Ref* sender, engine::Widget::TouchEventType type) { getRecord(sender, type); });

    if (engine::Label* label = engine::Label::createWithTTF(
            LanguageManager::getInstance()->getStringForKey("own_record_label"), font, 20.f)) {
        label->setColor(color);
        // Half the label's own height is added to 5: a label 24 high is placed at y = 17.
        label->setPosition(centre.x, 5.f + label->getContentSize().height / 2.f);
        addChild(label, 2);
    }
    if (engine::Label* label =
            engine::Label::createWithTTF(ingame::formatSeconds(parseLevelTime(_ownTime)), font, 50.f)) {
        label->setColor(color);
        label->setPosition(centre.x, 65.f);
        addChild(label, 2);
    }
    return true;
}

void OwnRecord::getRecord(engine::Ref* /*sender*/, engine::Widget::TouchEventType event) {
    if (event != engine::Widget::TouchEventType::ENDED) return;
    // The ghost document is looked up at the tap rather than kept in the row, which is why init()
    // saves world, stage and level.
    _host->setOwnGhost(LanguageManager::getInstance()->getStringForKey("own_record_label"), _ownTime,
                       GameConfiguration::get()->getGhost(_world, _stage, _level));
}
