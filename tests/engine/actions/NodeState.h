/*
 * Takes a snapshot of a node's properties, puts one onto a node and compares two of them, so that
 * a test can check a whole node with one comparison. A test applies a start state, runs an action,
 * reads the node back and compares it with a changed copy of the start.
 */
#pragma once
// Everything an action can change on a node, compared exactly (end values must not drift).

#include <ostream>

#include "engine/base/Math.h"
#include "engine/scene/Node.h"

namespace enginetest {

struct NodeState {
    // Start values away from zero tell a relative change from an absolute one: moving by (100,
    // -50) ends at (110, -30).
    engine::Vec2 position{10.f, 20.f};
    float scaleX = 1.f;
    float scaleY = 1.f;
    float rotation = 30.f;
    uint8_t opacity = 200;
    engine::Color3B color{0, 100, 255};
    bool visible = true;

    static NodeState of(const engine::Node* node) {
        NodeState s;
        s.position = node->getPosition();
        s.scaleX = node->getScaleX();
        s.scaleY = node->getScaleY();
        s.rotation = node->getRotation();
        s.opacity = node->getOpacity();
        s.color = node->getColor();
        s.visible = node->isVisible();
        return s;
    }

    void applyTo(engine::Node* node) const {
        node->setPosition(position);
        node->setScaleX(scaleX);
        node->setScaleY(scaleY);
        node->setRotation(rotation);
        node->setOpacity(opacity);
        node->setColor(color);
        node->setVisible(visible);
    }

    template <typename Change>
    NodeState with(Change change) const {
        // Changes a copy, so one constant start state can serve many cases.
        NodeState copy = *this;
        change(copy);
        return copy;
    }

    // A new property has to be added here and in of, applyTo and PrintTo, or a change to it goes
    // unnoticed.
    bool operator==(const NodeState& o) const {
        return position == o.position && scaleX == o.scaleX && scaleY == o.scaleY && rotation == o.rotation &&
               opacity == o.opacity && color == o.color && visible == o.visible;
    }
};

// The int casts matter: a uint8_t would be written as a character.
inline void PrintTo(const NodeState& s, std::ostream* os) {
    *os << "{position (" << s.position.x << ", " << s.position.y << "), scale (" << s.scaleX << ", " << s.scaleY
        << "), rotation " << s.rotation << ", opacity " << int(s.opacity) << ", colour (" << int(s.color.r) << ", "
        << int(s.color.g) << ", " << int(s.color.b) << "), " << (s.visible ? "visible" : "hidden") << "}";
}

}  // namespace enginetest
