#pragma once
// Cards laid out in pages of a fixed number of columns and rows, one screen width apart, that the
// player swipes through sideways with a bouncing snap; a tap on a selectable card selects it.
//
// Page p is shown while the grid itself sits at (-p * W, 0), W the screen width in design units; the
// cards never move relative to the grid. A drag longer than the dead zone (10 units) turns one page in
// its direction, never past the first or last page; anything shorter snaps back. The screen that owns
// the grid shows the page number (getPageText) and may listen to the same touches: as the grid's
// parent it hears of each touch after the grid has handled it.
//
// Desktop players: the left and right arrows (and Page Up, Page Down) turn one page with the snap;
// the owner hears of it through the page-turn callback, since no touch reaches it then.

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Layer.h"

class GridItem;

class ItemGrid : public engine::Layer {
public:
    static constexpr float SWIPE_DEAD_ZONE = 10.f;
    static constexpr float BOUNCE_FACTOR = 3.f;
    static constexpr float SNAP_SECONDS = BOUNCE_FACTOR * 0.3f;

    // `items` in order (each added to the grid's container); columns and rows greater than zero;
    // `firstItemOffset`: x from the left edge, y from the top edge of the screen; `spacing` between
    // neighbouring columns (x) and rows (y). Null when the counts are not positive.
    static ItemGrid* create(const std::vector<GridItem*>& items, int columns, int rows,
                            const engine::Vec2& firstItemOffset, const engine::Vec2& spacing);
    using engine::Layer::init;
    virtual bool init(const std::vector<GridItem*>& items, int columns, int rows, const engine::Vec2& firstItemOffset,
                      const engine::Vec2& spacing);

    // Shows the page numbered from 1: 0 or less is the first page, beyond the last is the last.
    void gotoPage(int page, bool animated);
    // Counted from 0.
    int getCurrentPage() const { return _currentPage; }
    int getPageCount() const { return _pageCount; }
    // "current / count", the current page counted from 1 ("1 / 5").
    std::string getPageText() const;
    // One page on (+1) or back (-1) with the snap, as a swipe would; false when there is none that way.
    bool turnPage(int direction);

    // The card under a point of the screen (design units), or null.
    GridItem* GetItemWithinTouch(const engine::Vec2& location) const;
    GridItem* getSelectedItem() const { return _selectedItem; }
    GridItem* getPressedItem() const { return _pressedItem; }
    const std::vector<GridItem*>& getItems() const { return _items; }
    engine::Layer* getContainer() const { return _container; }

    // Called after a key turned the page (touches reach the owner's own listener instead).
    void setPageTurnedByKeyCallback(std::function<void()> callback) { _pageTurnedByKey = std::move(callback); }
    void keyPressed(engine::KeyCode key);

    bool onTouchBegan(engine::Touch* touch) override;
    void onTouchMoved(engine::Touch* touch) override;
    void onTouchEnded(engine::Touch* touch) override;
    void onTouchCancelled(engine::Touch* touch) override;

private:
    void layOut(int columns);
    void moveToCurrentPage(bool animated);
    void unselectSelected();
    float screenWidth() const;

    int _touchState = 0;                // 1 while a touch is followed
    GridItem* _pressedItem = nullptr;   // a card in _items, or null
    GridItem* _selectedItem = nullptr;  // a card in _items, or null
    engine::Vec2 _spacing;
    engine::Vec2 _firstItemOffset;
    engine::Vec2 _touchStart;
    engine::Vec2 _touchNow;
    int _pageCount = 0;
    int _currentPage = 0;
    bool _moved = false;
    float _swipeDistance = 0.f;
    int _rows = 1;
    engine::Layer* _container = nullptr;  // a child of the grid
    std::vector<GridItem*> _items;        // children of the container, in the order given
    std::function<void()> _pageTurnedByKey;
};
