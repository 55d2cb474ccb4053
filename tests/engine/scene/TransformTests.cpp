/*
 * Checks how a node's position, anchor, rotation, scale and additional transform combine, by
 * converting points from node space to world space. Most tests use a single node without a parent,
 * so the world result is the node's own transform. The nested test adds a parent and checks that
 * converting there and back returns the starting point.
 */
#include <gtest/gtest.h>

#include "engine/scene/Node.h"

using namespace engine;

namespace {
// Compares with a tolerance because rotations go through floating-point sines and cosines, which
// seldom give exact whole numbers.
void expectNear(const Vec2& actual, const Vec2& expected, float eps = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, eps) << "x";
    EXPECT_NEAR(actual.y, expected.y, eps) << "y";
}
}  // namespace

TEST(Transform, AnchorPositionsTheContentAroundThePosition) {
    Node* n = Node::create();
    n->setContentSize(Size(100, 50));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(200, 100);
    // The anchor lies at (50, 25) inside the content and lands on the position, so the corner is
    // at 200 - 50 = 150 and 100 - 25 = 75.
    expectNear(n->convertToWorldSpace(Vec2(0, 0)), Vec2(150, 75));
    expectNear(n->convertToWorldSpace(Vec2(100, 50)), Vec2(250, 125));
    Rect box = n->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 150);
    EXPECT_FLOAT_EQ(box.size.width, 100);
}

TEST(Transform, RotationIsClockwiseInDegrees) {
    Node* n = Node::create();
    n->setRotation(90);
    // A point to the right of the origin goes down (clockwise on a y-up screen).
    expectNear(n->convertToWorldSpace(Vec2(10, 0)), Vec2(0, -10));
    n->setRotation(-90);
    expectNear(n->convertToWorldSpace(Vec2(10, 0)), Vec2(0, 10));
}

TEST(Transform, RotationAndScaleAreAboutTheAnchor) {
    Node* n = Node::create();
    n->setContentSize(Size(20, 20));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(100, 100);
    n->setRotation(180);
    n->setScale(2.f);
    expectNear(n->convertToWorldSpace(Vec2(10, 10)), Vec2(100, 100));  // the anchor stays put
    // The point is 10 to the right of the anchor; scaled it is 20, turned by 180 degrees it is
    // -20, so x is 100 - 20 = 80.
    expectNear(n->convertToWorldSpace(Vec2(20, 10)), Vec2(80, 100));   // doubled and turned around
}

TEST(Transform, NegativeScaleMirrors) {
    Node* n = Node::create();
    n->setPosition(50, 0);
    n->setScale(1.f, -2.f);
    expectNear(n->convertToWorldSpace(Vec2(3, 4)), Vec2(53, -8));
    // Replaces the x factor and keeps -2 for y: x becomes 50 - 3 = 47 while y stays at -8.
    n->setScaleX(-1.f);
    expectNear(n->convertToWorldSpace(Vec2(3, 4)), Vec2(47, -8));
}

TEST(Transform, AdditionalTransformAppliesInTheNodesOwnSpace) {
    Node* n = Node::create();
    n->setPosition(100, 0);
    n->setScale(2.f);
    n->setAdditionalTransform(Mat4::translation(5, 0));
    // Translate(position) * Scale * Additional: the extra 5 units are scaled too.
    expectNear(n->convertToWorldSpace(Vec2(0, 0)), Vec2(110, 0));
    n->clearAdditionalTransform();
    expectNear(n->convertToWorldSpace(Vec2(0, 0)), Vec2(100, 0));
}

TEST(Transform, ConversionsRoundTripThroughNestedParents) {
    Node* root = Node::create();
    root->setPosition(30, 40);
    root->setRotation(30);
    Node* child = Node::create();
    child->setPosition(10, -5);
    // Uneven, mirrored scale together with rotation on both levels makes the order of the steps
    // matter, so an inverse built in the wrong order would miss the starting point.
    child->setScale(1.5f, -0.5f);
    child->setRotation(-70);
    child->setContentSize(Size(40, 40));
    child->setAnchorPoint(Vec2(0.25f, 0.75f));
    root->addChild(child);
    Vec2 local(12.5f, -3.f);
    Vec2 world = child->convertToWorldSpace(local);
    expectNear(child->convertToNodeSpace(world), local);
    expectNear(child->convertToNodeSpaceAR(child->convertToWorldSpaceAR(local)), local);
    // World = parent's transform of the child's transform.
    expectNear(world, root->convertToWorldSpace(child->getNodeToParentTransform().transformPoint(local)));
}

TEST(Transform, IgnoringTheAnchorPlacesTheCorner) {
    Node* n = Node::create();
    n->setContentSize(Size(100, 100));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setIgnoreAnchorPointForPosition(true);
    n->setPosition(10, 10);
    expectNear(n->convertToWorldSpace(Vec2(0, 0)), Vec2(10, 10));
    n->setRotation(90);  // but it still turns about its centre
    // The centre lies at 10 + 50 = 60 on both axes and must not move under the rotation.
    expectNear(n->convertToWorldSpace(Vec2(50, 50)), Vec2(60, 60));
}
