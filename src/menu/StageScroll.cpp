/*
 * Makes a card for each configured stage, puts them into a grid of one card per page, and keeps
 * the page label and the menu's colours in step with the page shown. The grid does the paging
 * itself; this layer hears of it through a key callback and through its own touch listener, and
 * both lead to pageChanged. The stage is worked out from the grid's current page each time, so no
 * second copy can get out of step.
 */
#include "menu/StageScroll.h"

#include <algorithm>

#include "app/GameConfiguration.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Director.h"
#include "engine/text/Label.h"
#include "menu/ItemGrid.h"
#include "menu/MainMenu.h"
#include "menu/StageItem.h"

StageScroll* StageScroll::create(MainMenu* menu, int page) {
    return engine::createAutoreleased<StageScroll>(menu, page);
}

bool StageScroll::init(MainMenu* menu, int page) {
    if (!engine::Layer::init()) return false;
    _menu = menu;
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    GameConfiguration* configuration = GameConfiguration::get();

    std::vector<GridItem*> cards;
    for (int stage = 0; stage < configuration->getStagesCount(); ++stage) {
        // Written on each build of the screen, so the first level is open even in a fresh store.
        configuration->setLevelUnlocked(0, stage, 0, true);
        if (StageItem* card = StageItem::create(menu, stage, configuration->getStageColor(stage)))
            cards.push_back(card);
    }
    _grid = ItemGrid::create(cards, 1, 1, engine::Vec2(visible.width / 2.f, visible.height / 2.f),
                             engine::Vec2(350.f, 300.f));
    if (!_grid) return false;
    // The page is set before the label is made, so the label's first text and colour already
    // belong to it.
    _grid->gotoPage(page, false);
    _grid->setPageTurnedByKeyCallback([this] { pageChanged(); });
    addChild(_grid);

    _pageLabel = engine::Label::createWithTTF(_grid->getPageText(), configuration->getFont(), 40.f);
    if (_pageLabel) {
        _pageLabel->setPosition(visible.width / 2.f, 50.f);
        // Only the label is coloured here; init leaves the menu's colour alone until pageChanged
        // runs.
        _pageLabel->setColor(configuration->getStageColor(getShownStage()));
        addChild(_pageLabel);
    }

    // Heard after the grid (its parent's listener comes later): the page is already the new one.
    engine::EventListenerTouchOneByOne* listener = engine::EventListenerTouchOneByOne::create();
    // The touch is claimed so that its end is reported. This listener does not ask to swallow
    // touches.
    listener->onTouchBegan = [](engine::Touch*) { return true; };
    listener->onTouchEnded = [this](engine::Touch*) { pageChanged(); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

int StageScroll::getShownStage() const {
    // A stored page from a catalogue that shrank, or a swipe past the end, never reads past the stages.
    const int stages = GameConfiguration::get()->getStagesCount();
    // With 5 stages a current page of 7 gives 4 and one of -1 gives 0. With no stages the upper
    // bound would be -1, below the lower one, which std::clamp does not allow, hence the inner
    // max.
    return std::clamp(_grid->getCurrentPage(), 0, std::max(stages - 1, 0));
}

// Also runs after a touch that turned no page; it then sets the same text and colours again.
void StageScroll::pageChanged() {
    const engine::Color3B color = GameConfiguration::get()->getStageColor(getShownStage());
    if (_menu) {
        _menu->changeColor(color);
        _menu->changeBackgroundAnimationColor(color);
    }
    if (_pageLabel) {
        _pageLabel->setString(_grid->getPageText());
        _pageLabel->setColor(color);
    }
}
