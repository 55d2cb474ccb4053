/*
 * Checks reference counting, drawing order and running state through the public node interface.
 * The counting tests empty the autorelease pool, note the number of live objects and then follow
 * it as references come and go. The drawing tests give each recording node a pointer to one shared
 * list, visit the root and compare the list with the expected order. The lifecycle test drives the
 * shared director frame by frame, so the scene it leaves running stays behind after it.
 */
#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Records the order in which nodes draw.
class DrawRecorder : public Node {
public:
    // Stores the log as a bare pointer, so the vector must still exist whenever the node is drawn.
    // The node itself is autoreleased and needs a parent or a retain to outlive the next pool
    // clear.
    static DrawRecorder* create(std::vector<std::string>* log, const std::string& name) {
        auto* n = createAutoreleased<DrawRecorder>();
        n->_log = log;
        n->setName(name);
        return n;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override { _log->push_back(getName()); }

private:
    std::vector<std::string>* _log = nullptr;
};

}  // namespace

TEST(Ref, AutoreleasePoolReleasesAtClear) {
    // Drops what earlier code left in the pool. Otherwise the second clear would free those
    // objects too and the count would end below the expected figures.
    AutoreleasePool::current().clear();
    int64_t before = Ref::liveObjects();
    Node* kept = Node::create();
    Node* dropped = Node::create();
    kept->retain();
    EXPECT_EQ(Ref::liveObjects(), before + 2);
    // The pool gives up its reference to both nodes: `kept` goes from 2 to 1 and lives, `dropped`
    // goes from 1 to 0 and is freed.
    AutoreleasePool::current().clear();
    EXPECT_EQ(Ref::liveObjects(), before + 1);  // only the retained one survives
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(Ref::liveObjects(), before);
    (void)dropped;
}

TEST(Ref, ParentOwnsChildrenAndFreesThem) {
    AutoreleasePool::current().clear();
    int64_t before = Ref::liveObjects();
    Node* parent = Node::create();
    parent->retain();
    Node* child = Node::create();
    parent->addChild(child);
    Node* grandChild = Node::create();
    child->addChild(grandChild);
    // From here the parent's reference is what keeps `child` alive, hence the count of 1.
    // Releasing the parent then frees three nodes in a chain.
    AutoreleasePool::current().clear();
    EXPECT_EQ(child->getReferenceCount(), 1u);
    EXPECT_EQ(child->getParent(), parent);
    parent->release();
    EXPECT_EQ(Ref::liveObjects(), before);
}

TEST(Ref, RemoveFromParentReleasesTheChild) {
    AutoreleasePool::current().clear();
    Node* parent = Node::create();
    Node* child = Node::create();
    child->setName("c");
    parent->addChild(child);
    // Without this reference `child` would be freed by removeFromParent() and the checks after it
    // would read a dead object. The count goes from 2 (parent and test) to 1.
    child->retain();
    parent->retain();
    AutoreleasePool::current().clear();
    EXPECT_EQ(parent->getChildByName("c"), child);
    child->removeFromParent();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(parent->getChildByName("c"), nullptr);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    child->release();
    parent->release();
}

TEST(ZOrder, ChildrenDrawByLocalZThenInsertion) {
    std::vector<std::string> order;
    Node* root = DrawRecorder::create(&order, "root");
    root->addChild(DrawRecorder::create(&order, "a"), 1);
    root->addChild(DrawRecorder::create(&order, "b"), -1);
    root->addChild(DrawRecorder::create(&order, "c"), 1);
    root->addChild(DrawRecorder::create(&order, "d"), 0);
    root->addChild(DrawRecorder::create(&order, "e"), -1);
    root->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
    // Negative z before the parent, the rest after it, equal z in order of insertion.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "e", "root", "d", "a", "c"}));
}

TEST(ZOrder, ReorderMovesBehindEqualSiblings) {
    std::vector<std::string> order;
    Node* root = DrawRecorder::create(&order, "root");
    Node* a = DrawRecorder::create(&order, "a");
    root->addChild(a, 2);
    root->addChild(DrawRecorder::create(&order, "b"), 2);
    root->addChild(DrawRecorder::create(&order, "c"), 3);
    root->reorderChild(a, 2);  // same z, but now the latest arrival among the 2s
    root->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"root", "b", "a", "c"}));
    order.clear();
    // Moves `a` from 2 past `c` at 3, so the next visit has to sort again.
    a->setLocalZOrder(5);
    root->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"root", "b", "c", "a"}));
}

TEST(ZOrder, InvisibleNodeSkipsItsSubtree) {
    std::vector<std::string> order;
    Node* root = DrawRecorder::create(&order, "root");
    Node* hidden = DrawRecorder::create(&order, "hidden");
    // `under` stays visible itself; it is missing from the log because its parent is hidden.
    hidden->addChild(DrawRecorder::create(&order, "under"));
    root->addChild(hidden);
    hidden->setVisible(false);
    root->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"root"}));
}

TEST(Lifecycle, RunningStateFollowsTheScene) {
    Scene* scene = Scene::create();
    Node* child = Node::create();
    child->retain();  // outlives its scene below
    scene->addChild(child);
    EXPECT_FALSE(child->isRunning());
    Director::getInstance()->replaceScene(scene);  // runs at once when nothing runs yet
    Director::getInstance()->mainLoop();
    EXPECT_TRUE(child->isRunning());
    Node* late = Node::create();
    // Joining a parent that already runs starts the node at once, with no frame in between.
    child->addChild(late);
    EXPECT_TRUE(late->isRunning());
    // The pool still holds `late`, so it can be asked for its state after the parent lets go.
    late->removeFromParent();
    EXPECT_FALSE(late->isRunning());
    // Replacing takes effect in the next frame.
    Scene* next = Scene::create();
    Director::getInstance()->replaceScene(next);
    EXPECT_TRUE(child->isRunning());
    Director::getInstance()->mainLoop();
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(Director::getInstance()->getRunningScene(), next);
    child->release();
}

// The test build keeps assertions (a programmer error stops at once there); a release build, where
// they are gone, refuses the same mistake quietly.
TEST(Assertions, ANullChildIsAProgrammersErrorThatReleaseBuildsRefuseQuietly) {
    Node* parent = Node::create();
#ifdef NDEBUG
    parent->addChild(nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
#else
    // The statement runs in a child process that must die with this text on its error output; the
    // test process itself carries on.
    EXPECT_DEATH(parent->addChild(nullptr), "addChild: null child");
#endif
    AutoreleasePool::current().clear();
}
