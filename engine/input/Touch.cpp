/*
 * Creates autoreleased touches whose current, previous and start locations begin equal, giving
 * zero delta.
 */
#include "engine/input/Touch.h"

namespace engine {

Touch* Touch::create(int id, const Vec2& location) {
    Touch* t = new Touch();
    t->_id = id;
    t->_location = t->_previousLocation = t->_startLocation = location;
    t->autorelease();
    return t;
}

}  // namespace engine
