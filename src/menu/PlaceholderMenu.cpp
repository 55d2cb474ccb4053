/*
 * Makes a scene holding one layer that is covered by an opaque sheet of a single colour.
 */
#include "menu/PlaceholderMenu.h"

#include "engine/scene/Scene.h"

engine::Scene* PlaceholderMenu::scene() {
    engine::Scene* scene = engine::Scene::create();
    // When the layer cannot be made, the scene is still returned, just empty.
    if (PlaceholderMenu* layer = create()) scene->addChild(layer);
    return scene;
}

PlaceholderMenu* PlaceholderMenu::create() { return engine::createAutoreleased<PlaceholderMenu>(); }

bool PlaceholderMenu::init() {
    if (!Layer::init()) return false;
    setName("placeholderMenu");
    addChild(engine::LayerColor::create(engine::Color4B(244, 236, 220, 255)), 0);
    return true;
}
