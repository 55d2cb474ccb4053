// The paged item grid: layout over pages, page choice, swipes against the dead zone with the snap at
// both ends, taps against drags, the owner's view of the page after every touch, arrow keys.

#include "menu/ItemGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/EventListener.h"
#include "engine/scene/Director.h"
#include "engine/ui/UiFixture.h"
#include "menu/GridItem.h"
#include "support/EngineTime.h"

namespace {

using engine::Vec2;

// A card of 200 x 200 that writes what the grid does to it.
class Card : public GridItem {
public:
    // The card only borrows the log pointer, so the log has to outlive every card made with it.
    static Card* create(std::vector<std::string>* log, const std::string& name, bool selectable) {
        auto* card = engine::createAutoreleased<Card>();
        card->_log = log;
        card->_name = name;
        card->setContentSize(engine::Size(200.f, 200.f));
        // Touch enabling is the one thing that sets a locked card apart from a selectable one
        // here.
        card->setTouchEnabled(selectable);
        return card;
    }
    // Neither override calls the base class, so the log is the only trace of a selection, and its
    // order shows which call came first.
    void select() override { _log->push_back("select " + _name); }
    void unselect() override { _log->push_back("unselect " + _name); }

private:
    std::vector<std::string>* _log = nullptr;
    std::string _name;
};

class ItemGridTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Expected positions are worked out from the visible size, so the tests are not tied to
        // one screen resolution.
        const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
        width = visible.width;
        height = visible.height;
    }
    void TearDown() override {
        UiTest::TearDown();
        // Cards are autoreleased and point into cardLog, a member of this fixture. Clearing the
        // pool here drops its references while the log still exists, since the fixture is
        // destroyed only after TearDown.
        engine::AutoreleasePool::current().clear();
    }

    // `count` cards (every one selectable unless listed in `locked`), 3 x 2 per page, the first at
    // (300, 200 from the top), 350 x 300 apart: one page holds x 300..1000, y h-200 and h-500.
    ItemGrid* makeGrid(int count, std::vector<int> locked = {}, int columns = 3, int rows = 2) {
        std::vector<GridItem*> items;
        for (int i = 0; i < count; ++i) {
            // `locked` holds card indices counted from 0 over the whole grid, not per page.
            const bool isLocked = std::find(locked.begin(), locked.end(), i) != locked.end();
            items.push_back(Card::create(&cardLog, std::to_string(i), !isLocked));
        }
        ItemGrid* grid = ItemGrid::create(items, columns, rows, Vec2(300.f, 200.f), Vec2(350.f, 300.f));
        // create() returns null for unusable column or row counts. The null is passed on to the
        // caller, which can assert on it.
        if (grid) scene()->addChild(grid);
        return grid;
    }
    // Where card `index` of the first page is on screen.
    Vec2 cardOnScreen(int index) const {
        // Index 4 gives column 1 and row 1, so (650, height - 500). The 3 is the default column
        // count, and the result holds only while the grid rests on its first page.
        return Vec2(300.f + static_cast<float>(index % 3) * 350.f,
                    height - 200.f - static_cast<float>(index / 3) * 300.f);
    }
    // A point between the cards.
    Vec2 blank() const { return Vec2(width / 2.f + 175.f, height / 2.f); }

    // Moves in two steps, half way and then the full distance, and lifts where the second step
    // ended. A dx of -200 is seen as -100, then -200, both measured from `from`.
    void drag(const Vec2& from, float dx, int id = 1) {
        down(id, from.x, from.y);
        move(id, from.x + dx / 2.f, from.y);
        move(id, from.x + dx, from.y);
        up(id, from.x + dx, from.y);
    }
    // 70 frames of 1/60 s are about 1.17 s. This has to stay longer than the snap, or the position
    // checks after it would see a grid still moving.
    void settle() { enginetest::stepFrames(70, 1.f / 60.f); }

    float width = 0.f, height = 0.f;
    // Shared by all cards of one test, even those of different grids, so entries from a removed
    // grid remain in it.
    std::vector<std::string> cardLog;
};

TEST_F(ItemGridTest, CardsFillEachPageRowByRowAndPagesFollowOneScreenApart) {
    // With 6 places per page, 7 cards are the smallest number that needs a second page.
    ItemGrid* grid = makeGrid(7);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getPageCount(), 2);
    const auto& items = grid->getItems();
    ASSERT_EQ(items.size(), 7u);
    const struct {
        size_t index;
        Vec2 position;
    } cases[] = {
        {0, {300.f, height - 200.f}},  {1, {650.f, height - 200.f}},
        {2, {1000.f, height - 200.f}}, {3, {300.f, height - 500.f}},
        {5, {1000.f, height - 500.f}}, {6, {300.f + width, height - 200.f}},  // the seventh opens the second page
    };
    for (const auto& c : cases) {
        EXPECT_EQ(items[c.index]->getPosition(), c.position) << "card " << c.index;
        EXPECT_EQ(items[c.index]->getParent(), grid->getContainer()) << "card " << c.index;
    }
    // The page count is rounded up: 12 cards fill exactly 2 pages without opening an empty third,
    // 13 need 3, and no cards means no pages at all.
    const struct { int cards, pages; } counts[] = {{0, 0}, {1, 1}, {6, 1}, {12, 2}, {13, 3}};
    for (const auto& c : counts) {
        ItemGrid* other = makeGrid(c.cards);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->getPageCount(), c.pages) << c.cards << " cards";
    }
    // A column or row count below 1 is refused with null, even when there are no cards to lay out.
    EXPECT_EQ(ItemGrid::create({}, 0, 2, Vec2(), Vec2()), nullptr);
    EXPECT_EQ(ItemGrid::create({}, 3, -1, Vec2(), Vec2()), nullptr);
}

TEST_F(ItemGridTest, GotoPageClampsToThePagesThereAre) {
    ItemGrid* grid = makeGrid(24);  // 4 pages
    ASSERT_NE(grid, nullptr);
    // Pages are asked for counting from 1 but reported counting from 0, so asking for 2 shows 1.
    // Both 0 and negative numbers land on the first page, and 99 lands on the last, index 3.
    const struct { int asked, shown; } cases[] = {{0, 0}, {-3, 0}, {1, 0}, {2, 1}, {4, 3}, {99, 3}};
    for (const auto& c : cases) {
        // Without animation the grid has to be in place at once, as no frame is stepped before the
        // position is checked.
        grid->gotoPage(c.asked, false);
        EXPECT_EQ(grid->getCurrentPage(), c.shown) << "page " << c.asked;
        EXPECT_EQ(grid->getPosition(), Vec2(-static_cast<float>(c.shown) * width, 0.f)) << "page " << c.asked;
        EXPECT_EQ(grid->getPageText(), std::to_string(c.shown + 1) + " / 4");
    }
    ItemGrid* empty = makeGrid(0);
    // With 0 pages there is no last page to clamp to, and the index must not become -1.
    empty->gotoPage(3, false);
    EXPECT_EQ(empty->getCurrentPage(), 0) << "a grid without cards stays on its first place";
    EXPECT_EQ(empty->getPosition(), Vec2(0.f, 0.f));
}

TEST_F(ItemGridTest, SwipesBeyondTheDeadZoneTurnOnePageAndNeverPastTheEnds) {
    const struct {
        int startPage;  // counted from 0, on a 3-page grid
        float dx;
        int endPage;
    } cases[] = {
        {0, -10.9f, 0},  // truncated to 10: not beyond the dead zone
        {0, -11.f, 1},  {1, -300.f, 2}, {1, 11.f, 0}, {1, 10.5f, 1}, {0, 40.f, 0},  // past the first page: bounces back
        {2, -40.f, 2},                                                              // past the last page
    };
    for (const auto& c : cases) {
        ItemGrid* grid = makeGrid(18);
        ASSERT_NE(grid, nullptr);
        // gotoPage counts from 1, the table from 0.
        grid->gotoPage(c.startPage + 1, false);
        drag(blank(), c.dx);
        // The page index already changes on release. The position follows only once the snap has
        // run, hence settle() before the next check.
        EXPECT_EQ(grid->getCurrentPage(), c.endPage) << "from " << c.startPage << " by " << c.dx;
        settle();
        EXPECT_NEAR(grid->getPositionX(), -static_cast<float>(c.endPage) * width, 0.01f)
            << "from " << c.startPage << " by " << c.dx << ": the snap ends on the page";
        // Leaves only one grid in the scene for the next round's drag.
        grid->removeFromParent();
    }
    EXPECT_TRUE(cardLog.empty()) << "swipes select nothing";
}

TEST_F(ItemGridTest, TheGridFollowsTheFingerAndATouchStopsTheSnapWhereItIs) {
    ItemGrid* grid = makeGrid(18);
    const Vec2 start = blank();
    down(1, start.x, start.y);
    move(1, start.x - 120.f, start.y);
    EXPECT_EQ(grid->getPosition(), Vec2(-120.f, 0.f));
    up(1, start.x - 120.f, start.y);
    ASSERT_EQ(grid->getCurrentPage(), 1);
    // A tenth of a second, meant to catch the snap half way. The two assertions below make sure of
    // that, since a snap not begun or already finished would leave nothing to stop.
    enginetest::stepFrames(6, 1.f / 60.f);  // snapping towards -width
    const float during = grid->getPositionX();
    ASSERT_LT(during, -120.f);
    ASSERT_GT(during, -width);
    down(2, start.x, start.y);
    // A snap still running would shift the grid during these frames.
    enginetest::stepFrames(10, 1.f / 60.f);
    EXPECT_EQ(grid->getPositionX(), during) << "the touch stopped the snap";
    move(2, start.x + 30.f, start.y);
    // The offset is added to the resting place of page 1, not to where the snap was stopped, so
    // the grid stands at -width + 30 whatever `during` was.
    EXPECT_EQ(grid->getPosition(), Vec2(-width + 30.f, 0.f)) << "the drag continues from the page's own place";
    up(2, start.x + 30.f, start.y);
    // 30 to the right is beyond the dead zone, so the release turns back from page 1 to page 0.
    EXPECT_EQ(grid->getCurrentPage(), 0);
}

TEST_F(ItemGridTest, TapsSelectSelectableCardsOnly) {
    ItemGrid* grid = makeGrid(8, {2});
    const Vec2 first = cardOnScreen(0), locked = cardOnScreen(2), second = cardOnScreen(1);
    // Near the edge of the card's box (cards are centred on their position).
    down(1, first.x + 95.f, first.y - 95.f);
    // 95 is just inside the half width of 100.
    up(1, first.x + 95.f, first.y - 95.f);
    EXPECT_EQ(grid->getSelectedItem(), grid->getItems()[0]);
    down(1, locked.x, locked.y);
    up(1, locked.x, locked.y);
    EXPECT_EQ(grid->getSelectedItem(), grid->getItems()[0]) << "a locked card keeps the earlier selection";
    down(1, second.x, second.y);
    up(1, second.x, second.y);
    EXPECT_EQ(grid->getSelectedItem(), grid->getItems()[1]);
    down(1, blank().x, blank().y);
    up(1, blank().x, blank().y);
    EXPECT_EQ(grid->getSelectedItem(), grid->getItems()[1]) << "a tap between cards changes nothing";
    // The taps on the locked card and between the cards leave no entry, and the old card is
    // unselected before the new one is selected.
    EXPECT_EQ(cardLog, (std::vector<std::string>{"select 0", "unselect 0", "select 1"}));
}

TEST_F(ItemGridTest, AFingerThatLeavesItsCardSelectsOnlyOnASinglePage) {
    // One page: moves are ignored, the tap still selects.
    ItemGrid* single = makeGrid(3);
    const Vec2 card = cardOnScreen(0);
    down(1, card.x, card.y);
    // The finger is off the card when it lifts, so the selection must come from the card pressed
    // at the start.
    move(1, blank().x, blank().y);
    up(1, blank().x, blank().y);
    EXPECT_EQ(single->getSelectedItem(), single->getItems()[0]);
    EXPECT_EQ(single->getPosition(), Vec2(0.f, 0.f));
    single->removeFromParent();

    // Several pages: leaving the card drops it (and the earlier selection is undone).
    ItemGrid* grid = makeGrid(9);
    down(1, card.x, card.y);
    up(1, card.x, card.y);
    ASSERT_EQ(grid->getSelectedItem(), grid->getItems()[0]);
    const Vec2 other = cardOnScreen(1);
    down(1, other.x, other.y);
    // 5 is well within the half width of 100.
    move(1, other.x + 5.f, other.y);  // still on the card: nothing happens
    EXPECT_EQ(grid->getPressedItem(), grid->getItems()[1]);
    move(1, blank().x, blank().y);
    EXPECT_EQ(grid->getPressedItem(), nullptr);
    up(1, blank().x, blank().y);
    // The first "select 0" comes from the removed single-page grid, the second from the tap on
    // this one. "unselect 0" is the effect of the finger leaving card 1, which itself is never
    // selected.
    EXPECT_EQ(cardLog, (std::vector<std::string>{"select 0", "select 0", "unselect 0"}));
    EXPECT_EQ(grid->getPosition(), Vec2(0.f, 0.f)) << "the move that left the card dragged nothing";
}

TEST_F(ItemGridTest, ACancelledTouchOnACardSelectsNothing) {
    ItemGrid* grid = makeGrid(9);
    const Vec2 card = cardOnScreen(4);
    down(1, card.x, card.y);
    cancel(1, card.x, card.y);
    EXPECT_EQ(grid->getPressedItem(), nullptr);
    // A second touch that hits no card shows that the cancelled press left nothing behind for a
    // later release to select.
    down(1, blank().x, blank().y);
    up(1, blank().x, blank().y);
    EXPECT_EQ(grid->getSelectedItem(), nullptr);
    EXPECT_TRUE(cardLog.empty());
}

TEST_F(ItemGridTest, TheOwnerSeesThePageOfEachTouchAfterTheGridHandledIt) {
    engine::Layer* owner = engine::Layer::create();
    scene()->addChild(owner);
    std::vector<GridItem*> items;
    for (int i = 0; i < 3; ++i) items.push_back(Card::create(&cardLog, std::to_string(i), true));
    // One card per page gives 3 pages, each with its card in the middle of the screen.
    ItemGrid* grid = ItemGrid::create(items, 1, 1, Vec2(width / 2.f, height / 2.f), Vec2(350.f, 300.f));
    ASSERT_NE(grid, nullptr);
    owner->addChild(grid);
    std::vector<std::string> shown;
    engine::EventListenerTouchOneByOne* listener = engine::EventListenerTouchOneByOne::create();
    // Claims the touch, so that its end is delivered to this listener too.
    listener->onTouchBegan = [](engine::Touch*) { return true; };
    // The text is read at the moment of release. It shows the new page only if the grid, a child
    // of the owner, has dealt with the same release first.
    listener->onTouchEnded = [&](engine::Touch*) { shown.push_back(grid->getPageText()); };
    events()->addEventListenerWithSceneGraphPriority(listener, owner);

    const Vec2 side(100.f, 100.f);  // beside the middle card
    drag(side, -200.f);
    drag(side, -200.f);
    drag(side, -200.f);  // past the last page
    drag(side, 5.f);     // within the dead zone
    drag(side, 200.f);
    // One entry per touch, including the two that turned no page. The page index runs 1, 2, 2, 2,
    // 1.
    EXPECT_EQ(shown, (std::vector<std::string>{"2 / 3", "3 / 3", "3 / 3", "3 / 3", "2 / 3"}));
}

TEST_F(ItemGridTest, ArrowKeysTurnThePagesAndTellTheOwner) {
    ItemGrid* grid = makeGrid(12);
    int told = 0;
    grid->setPageTurnedByKeyCallback([&] { ++told; });
    events()->keyPressed(engine::KeyCode::RIGHT_ARROW);
    EXPECT_EQ(grid->getCurrentPage(), 1);
    events()->keyPressed(engine::KeyCode::RIGHT_ARROW);  // already the last page
    EXPECT_EQ(grid->getCurrentPage(), 1);
    // The second press found no page to turn to, so the callback was not called for it.
    EXPECT_EQ(told, 1);
    events()->keyPressed(engine::KeyCode::LEFT_ARROW);
    EXPECT_EQ(grid->getCurrentPage(), 0);
    EXPECT_EQ(told, 2);
    events()->keyPressed(engine::KeyCode::PAGE_UP);  // already the first page
    events()->keyPressed(engine::KeyCode::PAGE_DOWN);
    EXPECT_EQ(grid->getCurrentPage(), 1);
    events()->keyPressed(engine::KeyCode::PAGE_UP);
    EXPECT_EQ(grid->getCurrentPage(), 0);
    // Two calls from the arrows and two from PAGE_DOWN and the last PAGE_UP. The PAGE_UP on the
    // first page adds none.
    EXPECT_EQ(told, 4);
    events()->keyPressed(engine::KeyCode::UP_ARROW);
    EXPECT_EQ(told, 4) << "other keys turn nothing";
    settle();
    // The keys came without waiting for the snaps in between, yet the grid still ends on the page
    // chosen last.
    EXPECT_NEAR(grid->getPositionX(), 0.f, 0.01f);
}

}  // namespace
