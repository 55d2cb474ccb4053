/*
 * Places cards in pages side by side inside one container and shows a page by moving the whole
 * grid sideways, so the cards are positioned only once, in layOut. Swipes and keys both change
 * _currentPage and then call moveToCurrentPage, which snaps the grid there. _touchState,
 * _pressedItem and _moved carry a touch from its beginning to its end and tell a tap from a drag.
 * The container and the layout fields must be set before layOut runs.
 */
#include "menu/ItemGrid.h"

#include <cmath>
#include <cstdlib>

#include "engine/actions/EaseActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "engine/render/RenderCommand.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "menu/GridItem.h"

namespace {

// The cards' layer draws into a render queue of its own: inside it the cards' parts are ordered by
// their global z-orders (GridItem::Z_...), so that every card's paper goes in one batch, every frame
// of the sheet in the next and so on, instead of a few batches per card; outside it the grid keeps
// its place among the screen's other nodes.
class CardLayer : public engine::Layer {
public:
    static CardLayer* create() { return engine::createAutoreleased<CardLayer>(); }
    // Commands added between pushGroup and popGroup go to the group's own queue, so the two calls
    // must stay paired around the base visit. A hidden layer returns before the group is queued.
    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) override {
        if (!isVisible()) return;
        _group.init(getGlobalZOrder(), *renderer);
        renderer->addCommand(&_group);
        renderer->pushGroup(_group.getRenderQueueId());
        engine::Layer::visit(renderer, parentTransform, parentFlags);
        renderer->popGroup();
    }

private:
    engine::GroupCommand _group;
};

}  // namespace

ItemGrid* ItemGrid::create(const std::vector<GridItem*>& items, int columns, int rows,
                           const engine::Vec2& firstItemOffset, const engine::Vec2& spacing) {
    return engine::createAutoreleased<ItemGrid>(items, columns, rows, firstItemOffset, spacing);
}

bool ItemGrid::init(const std::vector<GridItem*>& items, int columns, int rows, const engine::Vec2& firstItemOffset,
                    const engine::Vec2& spacing) {
    // The counts are checked first because layOut divides by columns * _rows.
    if (!engine::Layer::init() || columns <= 0 || rows <= 0) return false;
    _pressedItem = nullptr;
    _selectedItem = nullptr;
    setTouchEnabled(true);

    _container = CardLayer::create();
    _container->setPosition(0.f, 0.f);
    addChild(_container, 0);

    _items = items;
    _spacing = spacing;
    _firstItemOffset = firstItemOffset;
    _rows = rows;
    _currentPage = 0;
    _moved = false;
    _touchState = 0;
    layOut(columns);

    engine::EventListenerKeyboard* keyboard = engine::EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](engine::KeyCode key) { keyPressed(key); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(keyboard, this);
    return true;
}

// Fills each page row by row from the top left. With three columns and two rows the seventh card
// opens the second page, at the first card's x plus one visible width.
void ItemGrid::layOut(int columns) {
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const engine::Vec2 origin = getPosition();
    int column = 0, row = 0, page = 0;
    for (GridItem* item : _items) {
        const float x = origin.x + _firstItemOffset.x + static_cast<float>(column) * _spacing.x +
                        static_cast<float>(page) * visible.width;
        const float y = origin.y + (visible.height - _firstItemOffset.y) - static_cast<float>(row) * _spacing.y;
        item->setPosition(x, y);
        _container->addChild(item, 1, item->getTag());
        if (++column == columns) {
            column = 0;
            if (++row == _rows) {
                row = 0;
                ++page;
            }
        }
    }
    const int perPage = columns * _rows;
    // Rounds up so that a partly filled last page counts: 7 cards at 6 per page give (7 + 5) / 6 =
    // 2, and no cards give 0.
    _pageCount = static_cast<int>((_items.size() + static_cast<size_t>(perPage) - 1) / static_cast<size_t>(perPage));
}

float ItemGrid::screenWidth() const { return engine::Director::getInstance()->getWinSize().width; }

std::string ItemGrid::getPageText() const {
    return std::to_string(_currentPage + 1) + " / " + std::to_string(_pageCount);
}

void ItemGrid::gotoPage(int page, bool animated) {
    // Turns the 1-based argument into a 0-based index: with 5 pages, 9 gives min(9, 5) - 1 = 4.
    // The outer max keeps the index at 0 when there are no pages.
    _currentPage = page <= 0 ? 0 : std::max(std::min(page, _pageCount) - 1, 0);
    moveToCurrentPage(animated);
}

bool ItemGrid::turnPage(int direction) {
    const int target = _currentPage + (direction > 0 ? 1 : -1);
    if (target < 0 || target >= _pageCount) return false;
    // _currentPage is already the goal of a snap still running, so that snap is dropped and the
    // new one starts from where the grid is now.
    stopAllActions();
    _currentPage = target;
    moveToCurrentPage(true);
    return true;
}

void ItemGrid::keyPressed(engine::KeyCode key) {
    int direction = 0;
    if (key == engine::KeyCode::RIGHT_ARROW || key == engine::KeyCode::PAGE_DOWN) direction = 1;
    if (key == engine::KeyCode::LEFT_ARROW || key == engine::KeyCode::PAGE_UP) direction = -1;
    // Keys are ignored while _touchState is 1, so that a snap does not compete with the finger for
    // the grid's position.
    if (direction == 0 || _touchState != 0 || !isVisible()) return;
    if (turnPage(direction) && _pageTurnedByKey) _pageTurnedByKey();
}

void ItemGrid::moveToCurrentPage(bool animated) {
    const engine::Vec2 target(-static_cast<float>(_currentPage) * screenWidth(), 0.f);
    if (animated) {
        runAction(engine::EaseBounceOut::create(engine::MoveTo::create(SNAP_SECONDS, target)));
    } else {
        setPosition(target);
    }
}

// Returns the first hit in card order. Half the content size is added because a card's area is
// taken as centred on its node origin: an unscaled 200 by 200 card accepts local points from -100
// to 100 on both axes.
GridItem* ItemGrid::GetItemWithinTouch(const engine::Vec2& location) const {
    for (GridItem* item : _items) {
        const engine::Size size = item->getContentSize();
        const engine::Vec2 local =
            item->convertToNodeSpace(location) + engine::Vec2(size.width / 2.f, size.height / 2.f);
        const engine::Rect box = item->getBoundingBox();
        if (engine::Rect(0.f, 0.f, box.size.width, box.size.height).containsPoint(local)) return item;
    }
    return nullptr;
}

void ItemGrid::unselectSelected() {
    if (_selectedItem) _selectedItem->unselect();
}

bool ItemGrid::onTouchBegan(engine::Touch* touch) {
    _touchStart = touch->getLocation();
    // A snap in progress stops where it is; the next drag continues from there.
    stopAllActions();
    if (_touchState == 0) {
        if (!_moved) _pressedItem = GetItemWithinTouch(_touchStart);
        _touchState = 1;
    }
    return true;
}

void ItemGrid::onTouchMoved(engine::Touch* touch) {
    // A single page has nowhere to go, so moves are ignored and the touch can still end as a tap.
    if (_pageCount == 1) return;
    GridItem* under = GetItemWithinTouch(touch->getLocation());
    if (!under && _pressedItem) {
        // The finger has left the card it started on.
        unselectSelected();
        _pressedItem = nullptr;
        _touchState = 0;
        return;
    }
    // A drag that began on a card moves the grid only after the finger has left the card for a
    // gap. The distance counts from the touch start, so the grid then jumps to catch up: from x
    // 500 to 380 it is offset by -120.
    if (!under || !_pressedItem) {
        _touchNow = touch->getLocation();
        _swipeDistance = _touchNow.x - _touchStart.x;
        setPosition(-static_cast<float>(_currentPage) * screenWidth() + _swipeDistance, 0.f);
        _moved = true;
    }
}

void ItemGrid::onTouchEnded(engine::Touch* /*touch*/) {
    if (!_moved) {
        // A card with touch disabled, such as a locked LevelItem, is not selected.
        if (_pressedItem && _pressedItem->isTouchEnabled()) {
            unselectSelected();
            // Selecting may replace the screen: the grid's state is settled before the card acts.
            GridItem* pressed = _pressedItem;
            _selectedItem = pressed;
            _pressedItem = nullptr;
            _touchState = 0;
            pressed->select();
            return;
        }
    } else {
        _moved = false;
        const long distance = static_cast<long>(_swipeDistance);  // truncated toward zero
        // The truncation matters at the edge: 10.9 becomes 10 and snaps back, 11 turns the page. A
        // swipe past the first or last page leaves _currentPage alone, and the snap brings the
        // grid back.
        if (_pageCount > 1 && std::labs(distance) > static_cast<long>(SWIPE_DEAD_ZONE)) {
            if (_swipeDistance < 0.f && _currentPage < _pageCount - 1) ++_currentPage;
            if (_swipeDistance > 0.f && _currentPage > 0) --_currentPage;
            moveToCurrentPage(true);
        } else {
            unselectSelected();
            moveToCurrentPage(true);
        }
    }
    _touchState = 0;
}

void ItemGrid::onTouchCancelled(engine::Touch* /*touch*/) {
    if (!_pressedItem) return;
    unselectSelected();
    _pressedItem = nullptr;
    _touchState = 0;
}
