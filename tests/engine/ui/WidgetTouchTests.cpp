// Touch behaviour of widgets: event sequences, hit tests under transforms, visibility and enabled
// state, swallowing, several fingers.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/EventListener.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClippingRectangleNode.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiFixture.h"
#include "engine/ui/Widget.h"

using namespace engine;
using uitest::UiTest;

namespace {

using Log = std::vector<std::string>;

// A touchable 100 × 40 widget centred at `position`.
Widget* addTouchable(Node* parent, const Vec2& position, int z = 0) {
    // Touch is switched on explicitly, as the tests also rely on plain widgets and layouts that
    // take no touches. With the position at its centre, the widget reaches 50 units to each side
    // and 20 up and down in its parent's space.
    Widget* w = Widget::create();
    w->setContentSize(Size(100, 40));
    w->setPosition(position);
    w->setTouchEnabled(true);
    parent->addChild(w, z);
    return w;
}

// One row of the gesture table. The touch starts inside the widget in every row, then follows
// `moves`, and `release` is where it is lifted or, with systemCancel, cancelled.
struct Gesture {
    const char* name;
    std::vector<Vec2> moves;
    Vec2 release;
    bool systemCancel;
    Log expected;
};

class WidgetTouch : public UiTest {
protected:
    // A listener behind everything that claims every touch, to see what the widgets let through.
    void addBackstop() {
        // Tied to the scene itself, so widgets placed in front of it are asked first and an entry
        // from here means that none of them swallowed the touch. The finger id in the entry tells
        // which one came through. Only the start is logged; later moves and lifts of a claimed
        // touch add nothing.
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this](Touch* t) {
            log.push_back("behind:began:" + std::to_string(t->getId()));
            return true;
        };
        events()->addEventListenerWithSceneGraphPriority(l, scene());
    }
};

}  // namespace

TEST_F(WidgetTouch, GesturesGiveTheExpectedEvents) {
    // The widget covers x 250 … 350, y 280 … 320.
    const Vec2 inside(300, 300), inside2(330, 310), outside(300, 400);
    // What counts is where the finger is at the end: a lift inside gives \"ended\" and then a
    // click, even after a trip outside, while a lift outside gives \"canceled\" and no click. A
    // cancel by the system gives no click either, although the finger is inside.
    const std::vector<Gesture> gestures = {
        {"tap", {}, inside, false, {"w:began", "w:ended", "w:click"}},
        {"slide inside", {inside2}, inside2, false, {"w:began", "w:moved", "w:ended", "w:click"}},
        {"drag off and release", {outside}, outside, false, {"w:began", "w:moved", "w:canceled"}},
        {"drag off and back",
         {outside, inside2},
         inside2,
         false,
         {"w:began", "w:moved", "w:moved", "w:ended", "w:click"}},
        {"lift outside at once", {}, outside, false, {"w:began", "w:canceled"}},
        {"cancelled by the system", {inside2}, inside2, true, {"w:began", "w:moved", "w:canceled"}},
    };
    Widget* w = addTouchable(scene(), Vec2(300, 300));
    record(w, "w");
    for (const Gesture& g : gestures) {
        // One widget and one recorder serve all rows, so the log has to be emptied, and each
        // gesture must leave the widget unpressed for the next row.
        log.clear();
        down(1, inside.x, inside.y);
        for (const Vec2& m : g.moves) move(1, m.x, m.y);
        if (g.systemCancel) {
            cancel(1, g.release.x, g.release.y);
        } else {
            up(1, g.release.x, g.release.y);
        }
        EXPECT_EQ(log, g.expected) << g.name;
        EXPECT_FALSE(w->isHighlighted()) << g.name;
        EXPECT_FALSE(w->isPressed()) << g.name;
    }
}

TEST_F(WidgetTouch, HighlightFollowsTheFinger) {
    Widget* w = addTouchable(scene(), Vec2(300, 300));
    down(1, 300, 300);
    EXPECT_TRUE(w->isHighlighted());
    // y 500 is far above the top edge at 320. The press goes on without the highlight, which is
    // why coming back can restore it.
    move(1, 300, 500);
    EXPECT_FALSE(w->isHighlighted());
    move(1, 340, 300);
    EXPECT_TRUE(w->isHighlighted());
    up(1, 340, 300);
    EXPECT_FALSE(w->isHighlighted());
}

TEST_F(WidgetTouch, HitTestFollowsTheWholeTransform) {
    struct Case {
        const char* name;
        std::function<void(Widget*, Node*)> setup;
        std::vector<Vec2> hits;
        std::vector<Vec2> misses;
    };
    // Declared outside the table because the lambda that uses it captures by reference and runs
    // later, in the loop.
    Mat4 shifted = Mat4::translation(200, 0);
    // Points are on screen, chosen close to the transformed edges. Scaled by 2 the box covers x
    // 200 … 400, so 390 hits and 410 misses. Under a parent scaled by 0.5 the centre moves to
    // (150, 150) and the right edge to 175, so 170 hits and 180 misses. At 45° clockwise the long
    // axis points down to the right; 30 units up to the right lies along the short axis, which
    // reaches only 20.
    const std::vector<Case> cases = {
        {"plain", [](Widget*, Node*) {}, {{251, 281}, {349, 319}}, {{245, 300}, {300, 325}}},
        {"scaled ×2", [](Widget* w, Node*) { w->setScale(2); }, {{390, 300}, {300, 335}}, {{410, 300}, {300, 345}}},
        {"scaled 0.5 × 2", [](Widget* w, Node*) { w->setScale(0.5f, 2.f); }, {{320, 335}}, {{330, 300}}},
        // Clockwise quarter turn: the 100 × 40 box stands 40 wide and 100 high.
        {"rotated 90°", [](Widget* w, Node*) { w->setRotation(90); }, {{300, 345}, {315, 260}}, {{345, 300}}},
        {"rotated 45°",
         [](Widget* w, Node*) { w->setRotation(45); },
         {{300 + 30 * std::cos(0.785f), 300 - 30 * std::sin(0.785f)}},
         {{300 + 30 * std::cos(0.785f), 300 + 30 * std::sin(0.785f)}}},
        {"flipped", [](Widget* w, Node*) { w->setScale(1, -1); }, {{300, 315}}, {{300, 325}}},
        {"additional transform",
         [&](Widget* w, Node*) { w->setAdditionalTransform(shifted); },
         {{500, 300}},
         {{300, 300}}},
        {"parent scaled", [](Widget*, Node* p) { p->setScale(0.5f); }, {{170, 150}}, {{180, 150}, {300, 300}}},
        {"parent moved", [](Widget*, Node* p) { p->setPosition(-100, 50); }, {{200, 350}}, {{300, 300}}},
        {"scaled to nothing", [](Widget* w, Node*) { w->setScale(0); }, {}, {{300, 300}}},
    };
    for (const Case& c : cases) {
        // A parent per case lets a case transform it without touching the scene, and removing it
        // at the end takes the widget along, so that it cannot catch the touches of the next case.
        Node* parent = Node::create();
        scene()->addChild(parent);
        Widget* w = addTouchable(parent, Vec2(300, 300));
        c.setup(w, parent);
        int id = 1;
        for (const Vec2& p : c.hits) {
            EXPECT_TRUE(w->hitTest(p)) << c.name << " at " << p.x << "," << p.y;
            log.clear();
            // Recording again for each point must still give a single \"w:began\", which holds
            // only if a new listener replaces the earlier one.
            record(w, "w");
            down(id, p.x, p.y);
            EXPECT_EQ(log, Log{"w:began"}) << c.name << ": a touch that hits begins";
            // The touch has to end before the next point is tried, because a widget that is still
            // pressed ignores further fingers. Each point also gets a fresh finger id.
            cancel(id++, p.x, p.y);
        }
        for (const Vec2& p : c.misses) {
            EXPECT_FALSE(w->hitTest(p)) << c.name << " at " << p.x << "," << p.y;
            log.clear();
            record(w, "w");
            down(id, p.x, p.y);
            EXPECT_TRUE(log.empty()) << c.name << ": a touch that misses is not taken";
            cancel(id++, p.x, p.y);
        }
        parent->removeFromParent();
    }
}

TEST_F(WidgetTouch, HiddenDisabledOrClippedWidgetsLetTouchesThrough) {
    struct Case {
        const char* name;
        std::function<void(Widget*, Widget*)> setup;  // the widget, its parent widget
    };
    const std::vector<Case> cases = {
        {"hidden", [](Widget* w, Widget*) { w->setVisible(false); }},
        {"parent hidden", [](Widget*, Widget* p) { p->setVisible(false); }},
        {"disabled", [](Widget* w, Widget*) { w->setEnabled(false); }},
        {"parent disabled", [](Widget*, Widget* p) { p->setEnabled(false); }},
        {"touch off", [](Widget* w, Widget*) { w->setTouchEnabled(false); }},
    };
    addBackstop();
    // The backstop's entry must be the only one: the widget stays silent and the touch goes on to
    // what lies behind. The parent widget is there so that its state can be tested as well as the
    // widget's own.
    for (const Case& c : cases) {
        Widget* parent = Widget::create();
        scene()->addChild(parent, 1);
        Widget* w = addTouchable(parent, Vec2(300, 300));
        c.setup(w, parent);
        log.clear();
        record(w, "w");
        down(1, 300, 300);
        EXPECT_EQ(log, Log{"behind:began:1"}) << c.name;
        // Frees finger 1, which the backstop has claimed, for the next case.
        up(1, 300, 300);
        parent->removeFromParent();
    }

    // Outside a clipping node's region and outside a clipping layout a widget is not there for touches.
    ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(0, 0, 280, 720));
    scene()->addChild(clip, 1);
    Widget* clipped = addTouchable(clip, Vec2(300, 300));
    Layout* layout = Layout::create();
    layout->setContentSize(Size(600, 300));
    layout->setClippingEnabled(true);
    // Same z order as the clipping node but added later, so the layout's widget is in front where
    // both can be touched. Both widgets cover x 250 … 350, y 280 … 320; the clips leave x up to
    // 280 of one and y up to 300 of the other.
    scene()->addChild(layout, 1);
    Widget* inLayout = addTouchable(layout, Vec2(300, 300));
    record(clipped, "clipped");
    record(inLayout, "inLayout");
    log.clear();
    down(1, 270, 300);  // inside both clips: the front one (the layout's widget) takes it
    down(2, 320, 310);  // outside both: right of the clipping node's region, above the layout
    down(3, 260, 310);  // inside the clipping node's region only
    EXPECT_EQ(log, (Log{"inLayout:began", "behind:began:2", "clipped:began"}));
    up(1, 270, 300);
    up(3, 260, 310);
    clip->setClippingEnabled(false);
    layout->setClippingEnabled(false);
    log.clear();
    // A new finger id, since finger 2 is still down on the backstop. The point is outside both
    // former clips, so a hit shows that clipping no longer limits touches.
    down(4, 320, 315);
    EXPECT_EQ(log, Log{"inLayout:began"}) << "without clipping the whole widget takes touches";
}

TEST_F(WidgetTouch, FrontWidgetSwallowsOverlappingTouchesUnlessToldNotTo) {
    Widget* back = addTouchable(scene(), Vec2(300, 300), 0);
    Widget* front = addTouchable(scene(), Vec2(340, 300), 1);  // overlaps x 290 … 350
    record(back, "back");
    record(front, "front");
    down(1, 320, 300);
    up(1, 320, 300);
    EXPECT_EQ(log, (Log{"front:began", "front:ended", "front:click"}));

    log.clear();
    // Without swallowing, the touch goes on to the back widget too. Both then follow the same
    // finger to the end, the front one first in each phase, and both get a click.
    front->setSwallowTouches(false);
    down(1, 320, 300);
    up(1, 320, 300);
    EXPECT_EQ(log, (Log{"front:began", "back:began", "front:ended", "front:click", "back:ended", "back:click"}));

    log.clear();
    // x 260 is left of the front widget's edge at 290.
    down(2, 260, 300);  // only the back one is there
    up(2, 260, 300);
    EXPECT_EQ(log, (Log{"back:began", "back:ended", "back:click"}));
}

TEST_F(WidgetTouch, TwoFingersPressTwoWidgetsAtOnce) {
    addBackstop();
    Widget* left = addTouchable(scene(), Vec2(200, 300), 1);
    Widget* right = addTouchable(scene(), Vec2(600, 300), 1);
    record(left, "left");
    record(right, "right");
    down(1, 200, 300);
    down(2, 600, 300);
    EXPECT_TRUE(left->isHighlighted());
    EXPECT_TRUE(right->isHighlighted());
    // The two presses are interleaved on purpose: finger 2 lifts while finger 1 is still moving,
    // and neither may change the other widget's events.
    move(1, 210, 300);
    up(2, 600, 300);
    move(1, 200, 600);  // finger 1 slides off its widget
    up(1, 200, 600);
    EXPECT_EQ(log, (Log{"left:began", "right:began", "left:moved", "right:ended", "right:click", "left:moved",
                        "left:canceled"}));

    // A second finger on a widget that is already pressed is taken and ignored: it reaches nothing.
    log.clear();
    down(1, 200, 300);
    // If the widget let this finger through, the backstop would log \"behind:began:2\". The
    // expected log has no such entry, nor any from the widget for finger 2.
    down(2, 230, 310);
    move(2, 240, 310);
    up(2, 240, 310);
    // Lifting finger 2 must not end the press that finger 1 holds.
    EXPECT_TRUE(left->isPressed());
    up(1, 200, 300);
    EXPECT_EQ(log, (Log{"left:began", "left:ended", "left:click"}));
}

TEST_F(WidgetTouch, HidingDisablingOrSwitchingOffTouchDuringAPressCancelsIt) {
    const std::vector<std::pair<const char*, std::function<void(Widget*)>>> interruptions = {
        {"hidden", [](Widget* w) { w->setVisible(false); }},
        {"disabled", [](Widget* w) { w->setEnabled(false); }},
        {"touch off", [](Widget* w) { w->setTouchEnabled(false); }},
    };
    for (const auto& [name, interrupt] : interruptions) {
        // A new widget each time, because the interruption leaves the previous one hidden,
        // disabled or without touch.
        Widget* w = addTouchable(scene(), Vec2(300, 300));
        record(w, "w");
        log.clear();
        down(1, 300, 300);
        interrupt(w);
        up(1, 300, 300);
        // One cancel and nothing more: the lift that follows inside the widget's area must not add
        // \"ended\" or a click.
        EXPECT_EQ(log, (Log{"w:began", "w:canceled"})) << name;
        EXPECT_FALSE(w->isHighlighted()) << name;
        w->removeFromParent();
    }
}

TEST_F(WidgetTouch, AHandlerMayRemoveItsWidget) {
    Widget* w = addTouchable(scene(), Vec2(300, 300));
    // ENDED is delivered before the click, so the widget leaves the scene while its touch is still
    // being handled. The handling has to go on with the removed widget, as the click is still
    // expected to arrive once.
    w->addTouchEventListener([&](Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED) w->removeFromParent();
    });
    int clicks = 0;
    w->addClickEventListener([&](Ref*) { ++clicks; });
    down(1, 300, 300);
    up(1, 300, 300);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(scene()->getChildren().empty());
}

TEST_F(WidgetTouch, TouchEventsReachTheAncestorWidgets) {
    // Notes what its descendants pass up. `child` must be set before the first touch, otherwise
    // the sender is compared with null and logged as \":other\".
    struct Interceptor : Widget {
        static Interceptor* create() { return createAutoreleased<Interceptor>(); }
        void interceptTouchEvent(TouchEventType type, Widget* sender, Touch*) override {
            seen.push_back(std::string(uitest::eventName(type)) + (sender == child ? ":child" : ":other"));
        }
        Widget* child = nullptr;
        Log seen;
    };
    Interceptor* outer = Interceptor::create();
    scene()->addChild(outer);
    Layout* middle = Layout::create();  // not touchable itself: it hands the events on
    outer->addChild(middle);
    outer->child = addTouchable(middle, Vec2(300, 300));
    down(1, 300, 300);
    move(1, 310, 300);
    up(1, 310, 300);
    EXPECT_EQ(outer->seen, (Log{"began:child", "moved:child", "ended:child"}));
    outer->seen.clear();
    // With propagation off on the sender, the events stop there and neither ancestor hears of
    // them, even though the child itself is still touched as before.
    outer->child->setPropagateTouchEvents(false);
    down(1, 300, 300);
    up(1, 300, 300);
    EXPECT_TRUE(outer->seen.empty());
}
