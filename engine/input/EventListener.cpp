/*
 * Creates the listeners and hands each to the autorelease pool, so one that is neither registered
 * nor retained is destroyed at the next clear.
 */
#include "engine/input/EventListener.h"

#include <algorithm>

#include "engine/input/Touch.h"

namespace engine {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() {
    // Claims still open here each hold a reference that the dispatcher took in touchBegan.
    for (Touch* t : _claimedTouches) t->release();
}

bool EventListenerTouchOneByOne::hasClaimed(const Touch* touch) const {
    return std::find(_claimedTouches.begin(), _claimedTouches.end(), touch) != _claimedTouches.end();
}

EventListenerMouse* EventListenerMouse::create() {
    auto* l = new EventListenerMouse();
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

}  // namespace engine
