// The vertical list view: layout of items, scrolling limits, bounce, inertia, items that are buttons,
// clipping of items outside the view, and its events.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "engine/ui/UiFixture.h"

using namespace engine;
using uitest::UiTest;

namespace {

using Log = std::vector<std::string>;
// Time reaches the list as whole frames of this length, so a move of 10 units per frame means a
// finger speed of 600 units per second.
constexpr float kFrame = 1.f / 60.f;

const char* scrollName(ListView::ScrollEventType type) {
    switch (type) {
        case ListView::ScrollEventType::SCROLL_TO_TOP:
            return "top";
        case ListView::ScrollEventType::SCROLL_TO_BOTTOM:
            return "bottom";
        case ListView::ScrollEventType::SCROLLING:
            return "scrolling";
        case ListView::ScrollEventType::SCROLLING_BEGAN:
            return "began";
        case ListView::ScrollEventType::SCROLLING_ENDED:
            return "ended";
        case ListView::ScrollEventType::BOUNCE_TOP:
            return "bounce-top";
        case ListView::ScrollEventType::BOUNCE_BOTTOM:
            return "bounce-bottom";
    }
    return "?";
}

// The list covers x 100 … 300, y 100 … 400 on screen. Ten items of 200 × 50 with a margin of 10
// are 590 high: the list scrolls 290 units.
class ListViewTest : public UiTest {
protected:
    // Buttons take their size from the 200 × 50 image, which must be registered before the loop
    // creates them; plain widgets get the same size by hand. The listeners go on after the items,
    // so the logs start with what the test itself does. SCROLLING is left out of scrollLog because
    // it would add entries that depend on the number of moves and frames.
    ListView* makeList(int items, bool buttons = false) {
        list = ListView::create();
        list->setContentSize(Size(200, 300));
        list->setPosition(100, 100);
        list->setItemsMargin(10);
        uitest::registerImage("test/row.png", 200, 50);
        for (int i = 0; i < items; ++i) {
            Widget* item = buttons ? static_cast<Widget*>(Button::create("test/row.png")) : Widget::create();
            if (!buttons) item->setContentSize(Size(200, 50));
            list->pushBackCustomItem(item);
        }
        list->addScrollEventListener([this](Ref*, ListView::ScrollEventType type) {
            if (type != ListView::ScrollEventType::SCROLLING) scrollLog.push_back(scrollName(type));
        });
        list->addEventListener([this](Ref*, ListView::EventType type) {
            selectionLog.push_back(type == ListView::EventType::ON_SELECTED_ITEM_START ? "start" : "end");
        });
        scene()->addChild(list);
        return list;
    }
    // Moves finger 1 from y0 to y1 (screen) in steps of `step`, with frames in between when asked.
    void drag(float x, float y0, float y1, float step, bool framesBetween = false) {
        // The finger must already be down at y0, so the first move goes one step beyond it: 150 to
        // 210 in steps of 10 gives six moves, 160 to 210. The small tolerance keeps the last move
        // when float steps land just past y1. If the distance is no multiple of the step, the drag
        // ends short of y1.
        float direction = y1 > y0 ? 1.f : -1.f;
        for (float y = y0 + direction * step; direction * (y1 - y) >= -0.001f; y += direction * step) {
            move(1, x, y);
            if (framesBetween) list->update(kFrame);
        }
    }
    // Updates the list directly instead of running the director, so exactly this much time passes
    // for glides, springs and timed scrolls.
    void frames(int count) {
        for (int i = 0; i < count; ++i) list->update(kFrame);
    }

    // Null until makeList runs, so frames() and a drag with frames in between need that call
    // first.
    ListView* list = nullptr;
    Log scrollLog;
    Log selectionLog;
};

}  // namespace

TEST_F(ListViewTest, ItemsAreLaidOutFromTheTopWithMarginAndGravity) {
    makeList(10);
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 590));
    EXPECT_FLOAT_EQ(list->getMaxScrollOffset(), 290);
    // Positions are item centres in the list's own space, with y up. The first centre is half an
    // item below the top, 300 - 25 = 275, and each next one is 50 + 10 lower: 215 for item 1, 275
    // - 9 × 60 = -265 for item 9.
    EXPECT_EQ(list->getItem(0)->getPosition(), Vec2(100, 275));
    EXPECT_EQ(list->getItem(1)->getPosition(), Vec2(100, 215));
    EXPECT_EQ(list->getItem(9)->getPosition(), Vec2(100, -265));
    EXPECT_EQ(list->getItem(10), nullptr);

    const std::vector<std::pair<ListView::Gravity, float>> gravities = {
        {ListView::Gravity::LEFT, 50},
        {ListView::Gravity::RIGHT, 150},
        {ListView::Gravity::CENTER_HORIZONTAL, 100},
        {ListView::Gravity::CENTER_VERTICAL, 50},
    };
    // A 200 wide item fills the row and would sit at x 100 under any gravity. At 100 wide it has
    // room to move: 50 is flush left, 150 flush right. CENTER_VERTICAL says nothing about x, and
    // the item is expected on the left.
    list->getItem(0)->setContentSize(Size(100, 50));
    for (const auto& [gravity, x] : gravities) {
        list->setGravity(gravity);
        EXPECT_FLOAT_EQ(list->getItem(0)->getPositionX(), x);
    }

    // A short list stays at the top and does not scroll.
    ListView* shortList = ListView::create();
    shortList->setContentSize(Size(200, 300));
    Widget* only = Widget::create();
    only->setContentSize(Size(200, 50));
    shortList->pushBackCustomItem(only);
    // The inner container never gets smaller than the view: one item needs only 50, yet the height
    // stays 300, which keeps the item at the top and the scroll range at 0.
    EXPECT_EQ(shortList->getInnerContainerSize(), Size(200, 300));
    EXPECT_EQ(only->getPosition(), Vec2(100, 275));
    EXPECT_FLOAT_EQ(shortList->getMaxScrollOffset(), 0);
}

TEST_F(ListViewTest, WithoutBounceDraggingStopsAtBothEnds) {
    makeList(10);
    down(1, 200, 150);
    // Moving the finger up raises the offset. These 1000 units are far more than the 290
    // available, so most of the moves push against the limit.
    drag(200, 150, 1150, 20);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 290);
    EXPECT_FLOAT_EQ(list->getScrolledPercentVertical(), 100);
    EXPECT_EQ(list->getItem(9)->getPositionY(), 25) << "the last item sits on the bottom edge";
    drag(200, 1150, -500, 20);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0);
    up(1, 200, -500);
    EXPECT_FALSE(list->isScrolling());
    // Each end is reported once, although many moves keep pushing against it, and the lift ends
    // the scroll at once because nothing is left to spring back.
    EXPECT_EQ(scrollLog, (Log{"began", "bottom", "top", "ended"}));
}

TEST_F(ListViewTest, SmallMovesDoNotScroll) {
    makeList(10);
    down(1, 200, 150);
    // The distance counts from where the finger went down: 5, then 9 units, both too short to
    // start a scroll. In the flick test a first move of 10 is enough.
    move(1, 200, 155);
    move(1, 200, 159);
    up(1, 200, 159);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0);
    EXPECT_TRUE(scrollLog.empty());
}

TEST_F(ListViewTest, WithBounceItPullsPastTheEndsAndSpringsBack) {
    makeList(10);
    list->setBounceEnabled(true);
    down(1, 200, 300);
    drag(200, 300, 200, 5);
    // The first 5 units are under the threshold; past the top the remaining 95 count half.
    EXPECT_NEAR(list->getScrollOffset(), -47.5f, 0.01f);
    // Another 800 units of pull would give far more than 75 even at half rate, so this reaches the
    // cap of 300 / 4.
    drag(200, 200, -600, 20);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), -75) << "a quarter of the height at most";
    up(1, 200, -600);
    EXPECT_EQ(scrollLog.back(), "bounce-top");
    // A third of a second brings back most of the 75 units but not all. The next 60 frames finish
    // the spring, and \"ended\" is logged only then, not at the lift.
    frames(20);
    EXPECT_GT(list->getScrollOffset(), -10.f);
    EXPECT_LT(list->getScrollOffset(), 0.f);
    frames(60);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0);
    EXPECT_FALSE(list->isScrolling());
    EXPECT_EQ(scrollLog, (Log{"began", "bounce-top", "ended"}));

    scrollLog.clear();
    // The jump reports \"bottom\" without a \"began\", since no finger or timed scroll is
    // involved. Pulling on from there adds no second \"bottom\", only the bounce after the lift.
    list->jumpToBottom();
    down(1, 200, 300);
    drag(200, 300, 400, 10);
    EXPECT_GT(list->getScrollOffset(), 290.f);
    up(1, 200, 400);
    frames(120);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 290);
    EXPECT_EQ(scrollLog, (Log{"bottom", "began", "bounce-bottom", "ended"}));
}

TEST_F(ListViewTest, AFlickGlidesOnAndSlowsDown) {
    makeList(10);
    down(1, 200, 150);
    // The frames between the moves matter: the release speed comes from distance over time, and
    // without updates no time would pass.
    drag(200, 150, 210, 10, true);  // 10 units a frame: 600 units per second
    const float released = list->getScrollOffset();
    EXPECT_FLOAT_EQ(released, 60);
    up(1, 200, 210);
    frames(1);
    EXPECT_NEAR(list->getScrollOffset(), released + 600 * kFrame, 0.5f);
    // Five seconds is ample for the glide to die out. It should end near 60 + 150 = 210, short of
    // the limit of 290, so the end of the list does not affect the result.
    frames(300);
    EXPECT_FALSE(list->isScrolling());
    // Exponential slowing at rate 4 carries it about 600 / 4 = 150 units further.
    EXPECT_NEAR(list->getScrollOffset(), released + 150, 10);

    // Gliding stops at an end when bounce is off.
    scrollLog.clear();
    down(1, 200, 150);
    // From about 210, moves of 50 reach the limit of 290 while the finger is still down. The
    // frames after the lift must then leave the list there, with no bounce event.
    drag(200, 150, 300, 50, true);
    up(1, 200, 300);
    frames(300);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 290);
    EXPECT_EQ(scrollLog, (Log{"began", "bottom", "ended"}));

    // Without inertia the list stops where the finger left it.
    list->setInertiaScrollEnabled(false);
    // Back to offset 0, so that the same six moves as in the first flick must give exactly 60
    // again, this time with no glide added.
    list->jumpToTop();
    down(1, 200, 150);
    drag(200, 150, 210, 10, true);
    up(1, 200, 210);
    frames(60);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 60);
}

TEST_F(ListViewTest, ATapSelectsAButtonItemAndADragTakesTheTouchFromIt) {
    makeList(10, true);
    auto* first = static_cast<Button*>(list->getItem(0));
    record(first, "row0");
    // Item 0 is centred at (100, 275) in the list: (200, 375) on screen.
    down(1, 200, 375);
    up(1, 200, 375);
    EXPECT_EQ(log, (Log{"row0:began", "row0:ended", "row0:click"}));
    EXPECT_EQ(selectionLog, (Log{"start", "end"}));
    EXPECT_EQ(list->getCurSelectedIndex(), 0);

    log.clear();
    selectionLog.clear();
    down(1, 200, 375);
    move(1, 200, 380);  // under the threshold: still the button's
    EXPECT_TRUE(first->isHighlighted());
    move(1, 200, 415);  // the list takes over
    EXPECT_FALSE(first->isHighlighted());
    // Scrolling counts from the last position under the threshold, 380, and not from the touch
    // point: 415 - 380 = 35. This avoids a jump when the list takes over.
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 35);
    up(1, 200, 415);
    // The move that crosses the threshold still reaches the button before the cancel. With no
    // \"ended\" there is no click, and the selection gets no end event.
    EXPECT_EQ(log, (Log{"row0:began", "row0:moved", "row0:moved", "row0:canceled"}));
    EXPECT_EQ(selectionLog, Log{"start"});
}

TEST_F(ListViewTest, ItemsOutsideTheViewAreClippedAndTakeNoTouches) {
    makeList(10, true);
    auto* seventh = static_cast<Button*>(list->getItem(6));
    record(seventh, "row6");
    // Item 6 lies at y -85 in the list (15 on screen), below the list's bottom edge at 100.
    EXPECT_FALSE(seventh->isTouchableAt(Vec2(200, 15)));
    down(1, 200, 15);
    up(1, 200, 15);
    EXPECT_TRUE(log.empty());
    list->jumpToBottom();
    // At the bottom the items are 290 higher: item 6 goes from -85 to 205 in the list, which is
    // 305 on screen and inside the view.
    down(1, 200, 305);
    up(1, 200, 305);
    EXPECT_EQ(log, (Log{"row6:began", "row6:ended", "row6:click"}));
}

TEST_F(ListViewTest, JumpsAndTimedScrolls) {
    makeList(10);
    list->jumpToPercentVertical(50);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 145);
    EXPECT_FLOAT_EQ(list->getScrolledPercentVertical(), 50);
    // Percentages above 100 are clamped, so 250 lands on the bottom limit.
    list->jumpToPercentVertical(250);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 290);
    list->jumpToPercentVertical(50);
    scrollLog.clear();

    list->scrollToTop(0.5f, false);
    // Five steps of 0.05 are half of the 0.5 seconds. Without attenuation the list has then gone
    // half of the way from 145 to 0, which is 72.5.
    for (int i = 0; i < 5; ++i) list->update(0.05f);
    EXPECT_NEAR(list->getScrollOffset(), 72.5f, 0.01f);
    for (int i = 0; i < 5; ++i) list->update(0.05f);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0);
    EXPECT_EQ(scrollLog, (Log{"began", "top", "ended"}));

    // Attenuated: more than half the way in the first half of the time.
    list->scrollToBottom(1.f, true);
    // Half of the second has passed. A linear scroll would be at 145 here, so a larger offset
    // shows the attenuation.
    for (int i = 0; i < 10; ++i) list->update(0.05f);
    EXPECT_GT(list->getScrollOffset(), 145.f);
    // A finger stops it where it is.
    down(1, 200, 200);
    const float caught = list->getScrollOffset();
    frames(30);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), caught);
    up(1, 200, 200);
}

TEST_F(ListViewTest, RemovingItemsLaysOutAgainAndKeepsTheOffsetInRange) {
    makeList(10);
    list->jumpToBottom();
    // Index 4 is the last item left once five are removed from the end, which makes it a good
    // marker for the index and position checks below.
    Widget* fifth = list->getItem(4);
    for (int i = 0; i < 5; ++i) list->removeLastItem();
    EXPECT_EQ(list->getItems().size(), 5u);
    // Five items need 5 × 50 + 4 × 10 = 290, less than the view's 300. The scroll range drops to 0
    // and the offset has to follow from 290.
    EXPECT_FLOAT_EQ(list->getMaxScrollOffset(), 0);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0);
    EXPECT_EQ(list->getItem(0)->getPosition(), Vec2(100, 275));

    // The plain node calls removeChild and addChild must keep the item list in step too. The
    // marker moves up to index 3, at 275 - 3 × 60 = 95.
    list->removeChild(list->getItem(0));
    EXPECT_EQ(list->getIndex(fifth), 3);
    EXPECT_EQ(fifth->getPositionY(), 95);

    Widget* added = Widget::create();
    added->setContentSize(Size(200, 50));
    list->addChild(added);
    EXPECT_EQ(list->getIndex(added), 4);
    Widget* inserted = Widget::create();
    inserted->setContentSize(Size(200, 50));
    list->insertCustomItem(inserted, 0);
    EXPECT_EQ(list->getIndex(inserted), 0);
    EXPECT_EQ(inserted->getPosition(), Vec2(100, 275));

    list->removeAllItems();
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_TRUE(list->getChildren().empty());
    // -1 stands for a widget that is not an item, here one that was removed with the rest.
    EXPECT_EQ(list->getIndex(added), -1);
}
