// The game's executable: parses the options and runs the application.

#include <cmath>
#include <cstdio>
#include <vector>

#include "demo/WidgetGallery.h"
#include "engine/base/Log.h"
#include "engine/input/Touch.h"
#include "engine/platform/Application.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

// A small scene of the engine until the game's own start-up takes over.
class DemoLayer : public engine::Layer {
public:
    static DemoLayer* create() { return engine::createAutoreleased<DemoLayer>(); }
    bool init() override {
        if (!Layer::init()) return false;
        auto size = engine::Director::getInstance()->getVisibleSize();
        addChild(engine::LayerColor::create(engine::Color4B(244, 236, 220, 255)), -1);
        for (int i = 0; i < 12; ++i) {
            auto* card = engine::LayerColor::create(engine::Color4B(static_cast<uint8_t>(60 + i * 15), 120,
                                                                    static_cast<uint8_t>(200 - i * 10), 255),
                                                    80, 80);
            card->setIgnoreAnchorPointForPosition(false);
            card->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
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
        _marker->setPosition(touch->getLocation());
        return true;
    }
    void onTouchMoved(engine::Touch* touch) override { _marker->setPosition(touch->getLocation()); }
    void update(float dt) override {
        _time += dt;
        for (size_t i = 0; i < _cards.size(); ++i) {
            _cards[i]->setRotation(_time * 40.f * static_cast<float>(i + 1));
            float s = 1.f + 0.25f * std::sin(_time * 2.f + static_cast<float>(i));
            _cards[i]->setScale(s, -s);
        }
    }

private:
    std::vector<engine::Node*> _cards;
    engine::Node* _marker = nullptr;
    float _time = 0.f;
};

// `--demo NAME` runs one of the samples under src/demo instead of the game; "" without it.
std::string demoName(const std::vector<std::string>& extra) {
    for (size_t i = 0; i + 1 < extra.size(); ++i) {
        if (extra[i] == "--demo") return extra[i + 1];
    }
    return "";
}

class InkstrideApplication : public engine::Application {
public:
    bool applicationDidFinishLaunching() override {
        auto* director = engine::Director::getInstance();
        auto* view = director->getOpenGLView();
        auto frame = view->getFrameSize();
        view->setDesignResolutionSize(1280.f, 1280.f / (frame.width / frame.height), engine::ResolutionPolicy::SHOW_ALL);
        if (demoName(getOptions().extra) == "widgets") {
            director->runWithScene(demo::WidgetGallery::createScene());
            return true;
        }
        auto* scene = engine::Scene::create();
        scene->addChild(DemoLayer::create());
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { engine::Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { engine::Director::getInstance()->startAnimation(); }
};

}  // namespace

int main(int argc, char** argv) {
    engine::RunOptions options;
    std::string error;
    if (!engine::parseRunOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return error == engine::runOptionsUsage() ? 0 : 2;
    }
    InkstrideApplication app;
    return app.run(options);
}
