// The launch keeps the equipped cosmetics in step with the shipped catalogue before anything shows
// the character.

#include <gtest/gtest.h>

#include "app/GameConfiguration.h"
#include "cosmetics/ShopContent.h"
#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/UserDefault.h"
#include "startup/GameApplication.h"
#include "support/TestSupport.h"

namespace {

// Covers two kinds of stale item: a skin whose id is gone from the catalogue, which falls back to
// the default, and a trail whose id is still listed but whose stored texture path is outdated,
// which is refreshed from the catalogue. Both are equipped before the launch, because the launch
// is what corrects them.
TEST(Startup, EquippedItemsTheCatalogueNoLongerListsGiveWayToTheDefaults) {
    ASSERT_TRUE(engine::test::ensureHeadlessGL());
    engine::UserDefault::setDataDirectory(engine::test::makeTempDir("startup-cosmetics"));
    engine::UserDefault::destroyInstance();
    GameConfiguration* configuration = GameConfiguration::get();
    configuration->setPlayerItem({{"item_id", "skin_withdrawn"},
                                  {"name", "Gone"},
                                  {"description", ""},
                                  {"player", "Textures/Player/Players/withdrawn.png"},
                                  {"color", "Textures/Player/Colors/withdrawn.png"}});
    const ShopContent::Item* listed = ShopContent::get()->findItem(ProductCategory::TRAIL, "trail_ink");
    ASSERT_NE(listed, nullptr);
    // This is a copy, so changing its path leaves the catalogue's entry intact, and that entry
    // serves as the expected value after the launch.
    ShopContent::Item stale = *listed;
    stale["trail"] = "Textures/Player/Trails/renamed-since.png";
    configuration->setPlayerTrailItem(stale);

    GameApplication application;
    ASSERT_TRUE(application.applicationDidFinishLaunching());
    // An empty id marks the default skin, and the texture in use has to follow it.
    EXPECT_EQ(configuration->getPlayerItem().at("item_id"), "");
    EXPECT_EQ(configuration->getCurrentPlayerAndPlayerColorTexture().at("player"),
              configuration->getDefaultPlayerTexture());
    EXPECT_EQ(configuration->getPlayerTrailItem(), *listed);
    EXPECT_EQ(configuration->getCurrentPlayerTrailTexture(), listed->at("trail"));

    // Detached while the application still exists, because the configuration lives on after it.
    configuration->setPreRenderBackgroundListener(nullptr);
    engine::Director* director = engine::Director::getInstance();
    director->replaceScene(engine::Scene::create());
    director->mainLoop();
    engine::AutoreleasePool::current().clear();
    engine::UserDefault::destroyInstance();
}

}  // namespace
