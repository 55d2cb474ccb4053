#include "startup/SplashScreen.h"

#include "app/AssetLoading.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/Player.h"
#include "level/ProceduralBackground.h"
#include "startup/GameApplication.h"

engine::Scene* SplashScreen::scene(std::function<engine::Scene*()> next) {
    engine::Scene* scene = engine::Scene::create();
    if (SplashScreen* layer = create(std::move(next))) scene->addChild(layer);
    return scene;
}

SplashScreen* SplashScreen::create(std::function<engine::Scene*()> next) {
    return engine::createAutoreleased<SplashScreen>(std::move(next));
}

bool SplashScreen::init(std::function<engine::Scene*()> next) {
    if (!Layer::init()) return false;
    _next = std::move(next);
    engine::Director* director = engine::Director::getInstance();
    engine::Size visible = director->getVisibleSize();

    addChild(engine::LayerColor::create(engine::Color4B(255, 255, 255, 255)), 0);

    // The sprite keeps the logo alive; the cache lets go of it once the splash is gone.
    engine::Sprite* logo = engine::Sprite::createWithTexture(loadTextureSafe(LOGO_PATH));
    director->getTextureCache()->removeTextureForKey(LOGO_PATH);
    if (!logo) return false;
    logo->setOpacity(0);
    logo->setPosition(visible.width * 0.5f, visible.height * 0.5f + 50.f);
    addChild(logo, 1);
    logo->runAction(engine::Sequence::create(engine::FadeIn::create(1.f), engine::DelayTime::create(1.5f),
                                             engine::FadeOut::create(1.f),
                                             engine::CallFunc::create([this] { redirect(); })));

    // The in-game sheet, the shared background and the player's pictures take a while to make: they are
    // made on the second update, once the first frame (white, the logo appearing) is on the screen, so
    // that the game shows itself at once. A callback scheduled during an update runs on the next one.
    scheduleOnce([this](float) { scheduleOnce([this](float dt) { initBackground(dt); }, 0.f, "initBackground"); }, 0.f,
                 "afterFirstFrame");
    return true;
}

void SplashScreen::redirect() {
    if (engine::Scene* menu = _next ? _next() : nullptr) {
        engine::Director::getInstance()->replaceSceneWithFade(menu, 0.5f, engine::Color3B(255, 255, 255));
    }
}

void SplashScreen::initBackground(float /*dt*/) {
    GameApplication::loadInGameSheet();
    ProceduralBackground::getOrCreateGlobalBackground(true);
    Player::preloadPictures();
}
