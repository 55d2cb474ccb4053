/*
 * Shows twelve turning, pulsing cards and a marker that jumps to the finger, all in one layer
 * under a plain scene. The layer's init creates the nodes and then turns on touches and updates,
 * whose handlers use `_marker` and `_cards`. The cards' motion is computed from the total time, so
 * it does not depend on the frame rate.
 */
#include "demo/EngineDemo.h"

#include <cmath>
#include <vector>

#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace {

class DemoLayer : public engine::Layer {
public:
    static DemoLayer* create() { return engine::createAutoreleased<DemoLayer>(); }
    bool init() override {
        if (!Layer::init()) return false;
        auto size = engine::Director::getInstance()->getVisibleSize();
        addChild(engine::LayerColor::create(engine::Color4B(244, 236, 220, 255)), -1);
        for (int i = 0; i < 12; ++i) {
            // Red runs from 60 to 60 + 11 × 15 = 225 and blue from 200 down to 90, so both fit in
            // a byte; a fifteenth card would overflow red.
            auto* card = engine::LayerColor::create(
                engine::Color4B(static_cast<uint8_t>(60 + i * 15), 120, static_cast<uint8_t>(200 - i * 10), 255), 80,
                80);
            card->setIgnoreAnchorPointForPosition(false);
            card->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
            // Centres run from 0.1 to 0.87 of the width.
            card->setPosition(size.width * (0.1f + 0.07f * static_cast<float>(i)), size.height * 0.5f);
            addChild(card, i);
            _cards.push_back(card);
        }
        // A tap moves the marker to the finger: shows that touches arrive in design units.
        _marker = engine::LayerColor::create(engine::Color4B(40, 40, 40, 255), 30, 30);
        _marker->setIgnoreAnchorPointForPosition(false);
        _marker->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
        _marker->setPosition(size.width * 0.5f, size.height * 0.2f);
        addChild(_marker, 100);
        setTouchEnabled(true);
        scheduleUpdate();
        return true;
    }
    bool onTouchBegan(engine::Touch* touch) override {
        // The location is used directly as a position in this layer, which holds while the layer
        // itself is not moved or scaled.
        _marker->setPosition(touch->getLocation());
        return true;
    }
    void onTouchMoved(engine::Touch* touch) override { _marker->setPosition(touch->getLocation()); }
    void update(float dt) override {
        _time += dt;
        for (size_t i = 0; i < _cards.size(); ++i) {
            _cards[i]->setRotation(_time * 40.f * static_cast<float>(i + 1));
            float s = 1.f + 0.25f * std::sin(_time * 2.f + static_cast<float>(i));
            // The scale swings between 0.75 and 1.25. The negative y also mirrors the card, so
            // drawing has to cope with reversed winding.
            _cards[i]->setScale(s, -s);
        }
    }

private:
    std::vector<engine::Node*> _cards;
    engine::Node* _marker = nullptr;
    float _time = 0.f;
};

}  // namespace

engine::Scene* EngineDemo::scene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(DemoLayer::create());
    return scene;
}
