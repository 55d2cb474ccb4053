#pragma once
// What the widget tests share: a running scene with a GL context (widgets load textures), textures
// made in memory and registered under file names, touches by finger id, and a recorder of widget
// touch events.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "support/TestSupport.h"

namespace uitest {

// An opaque texture of one colour, or with a border of `border` pixels in another colour.
inline engine::Texture2D* makeTexture(int width, int height, engine::Color4B fill,
                                      engine::Color4B borderColor = engine::Color4B::WHITE, int border = 0) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool edge = x < border || y < border || x >= width - border || y >= height - border;
            engine::Color4B c = edge ? borderColor : fill;
            uint8_t* p = &pixels[static_cast<size_t>((y * width + x) * 4)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    engine::Texture2D* texture = engine::Texture2D::createWithData(
        pixels.data(), pixels.size(), engine::Texture2D::PixelFormat::RGBA8888, width, height);
    texture->setPremultipliedAlpha(true);
    return texture;
}

// Makes `name` loadable as a LOCAL image (the texture cache answers it) and as a PLIST frame.
inline engine::Texture2D* registerImage(const std::string& name, int width, int height,
                                        engine::Color4B fill = engine::Color4B(200, 40, 40, 255)) {
    engine::Texture2D* texture = makeTexture(width, height, fill);
    engine::Director::getInstance()->getTextureCache()->addTexture(texture, name);
    engine::SpriteFrameCache::getInstance()->addSpriteFrame(
        engine::SpriteFrame::createWithTexture(
            texture, engine::Rect(0, 0, static_cast<float>(width), static_cast<float>(height))),
        name);
    return texture;
}

using TouchEventType = engine::Widget::TouchEventType;

inline const char* eventName(TouchEventType type) {
    switch (type) {
        case TouchEventType::BEGAN:
            return "began";
        case TouchEventType::MOVED:
            return "moved";
        case TouchEventType::ENDED:
            return "ended";
        case TouchEventType::CANCELED:
            return "canceled";
    }
    return "?";
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::test::ensureHeadlessGL());
        engine::Director* director = engine::Director::getInstance();
        _scene = engine::Scene::create();
        director->runWithScene(_scene);
        director->replaceScene(_scene);
        director->mainLoop();  // makes it the running scene
        ASSERT_EQ(director->getRunningScene(), _scene);
    }
    void TearDown() override {
        events()->cancelAllTouches();
        _scene->removeAllChildren();
    }

    engine::Scene* scene() const { return _scene; }
    engine::EventDispatcher* events() const { return engine::Director::getInstance()->getEventDispatcher(); }
    void down(int id, float x, float y) { events()->touchBegan(id, engine::Vec2(x, y)); }
    void move(int id, float x, float y) { events()->touchMoved(id, engine::Vec2(x, y)); }
    void up(int id, float x, float y) { events()->touchEnded(id, engine::Vec2(x, y)); }
    void cancel(int id, float x, float y) { events()->touchCancelled(id, engine::Vec2(x, y)); }

    // Writes "name:event" for every touch event and "name:click" for every click of the widget.
    void record(engine::Widget* widget, const std::string& name) {
        widget->addTouchEventListener(
            [this, name](engine::Ref*, TouchEventType type) { log.push_back(name + ":" + eventName(type)); });
        widget->addClickEventListener([this, name](engine::Ref*) { log.push_back(name + ":click"); });
    }

    std::vector<std::string> log;

private:
    engine::Scene* _scene = nullptr;
};

}  // namespace uitest
