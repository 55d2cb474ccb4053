/*
 * Builds the cards of one stage, hands them to an ItemGrid and keeps a page label in step with it.
 * The grid holds the current page; the label only copies its text, which is read again when a
 * touch ends or a key turns the page.
 */
#include "menu/LevelScroll.h"

#include "app/GameConfiguration.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Director.h"
#include "engine/text/Label.h"
#include "menu/ItemGrid.h"
#include "menu/LevelItem.h"

LevelScroll* LevelScroll::create(MainMenu* menu, int page, int stage, const engine::Color3B& color) {
    return engine::createAutoreleased<LevelScroll>(menu, page, stage, color);
}

bool LevelScroll::init(MainMenu* menu, int page, int stage, const engine::Color3B& color) {
    if (!engine::Layer::init()) return false;
    _menu = menu;
    _stage = stage;
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    GameConfiguration* configuration = GameConfiguration::get();
    // As the stage selection does: the way back from a level (or a level opened from the command line)
    // can lead here without passing it, and the stage's first level is always playable.
    configuration->setLevelUnlocked(0, stage, 0, true);

    // LevelItem reads the unlock state while it is created, so the cards must be built after the
    // unlock above.
    std::vector<GridItem*> cards;
    const size_t levels = configuration->getLevels(0, stage).size();
    for (size_t level = 0; level < levels; ++level) {
        if (LevelItem* card = LevelItem::create(menu, stage, static_cast<int>(level), color)) cards.push_back(card);
    }
    // The offsets centre the page: columns stand at -350, 0 and 350 from the middle, rows 150
    // above and below it. Changing COLUMNS or ROWS calls for other offsets.
    _grid =
        ItemGrid::create(cards, COLUMNS, ROWS, engine::Vec2(visible.width / 2.f - 350.f, visible.height / 2.f - 150.f),
                         engine::Vec2(350.f, 300.f));
    if (!_grid) return false;
    _grid->gotoPage(page, false);
    _grid->setPageTurnedByKeyCallback([this] { refreshPageLabel(); });
    addChild(_grid);

    _pageLabel = engine::Label::createWithTTF(_grid->getPageText(), configuration->getFont(), 40.f);
    if (_pageLabel) {
        _pageLabel->setPosition(visible.width / 2.f, 50.f);
        _pageLabel->setColor(configuration->getStageColor(stage));
        addChild(_pageLabel);
    }

    engine::EventListenerTouchOneByOne* listener = engine::EventListenerTouchOneByOne::create();
    // Returning true claims the touch; otherwise onTouchEnded would not be called for it.
    listener->onTouchBegan = [](engine::Touch*) { return true; };
    // The grid has already settled its page by then, even if the snap is still running.
    listener->onTouchEnded = [this](engine::Touch*) { refreshPageLabel(); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void LevelScroll::refreshPageLabel() {
    if (_pageLabel) _pageLabel->setString(_grid->getPageText());
}
