// The cosmetics screens in the main menu: the shop bar (with the development interface only), the way
// category -> items -> preview, equipping, the way back that shows the equipped cosmetics again, the
// colours the shop screens take, and the animated background behind it all.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "MenuFixture.h"
#include "app/SpriteFrames.h"
#include "cosmetics/ShopItem.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "game/PlayerTrail.h"
#include "menu/MainScreen.h"
#include "menu/MenuBackgroundPlayer.h"
#include "menu/SpriteButton.h"

namespace {

using engine::Color3B;
using TouchEventType = engine::Widget::TouchEventType;

// The shipped configuration with the development interface on or off.
std::unique_ptr<GameConfiguration::Override> developmentInterface(bool on) {
    // The file is read in binary and whole, so apart from the one switched element the test runs
    // on the text as it is stored.
    std::ifstream in(engine::test::assetsDir() + "/" + GameConfiguration::FILE_NAME, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string off = "<DevelopmentUIEnabled>0</DevelopmentUIEnabled>";
    const size_t at = text.find(off);
    // A fatal assertion cannot be used in a function that returns a value, so a failed search is
    // only recorded here. The check below then keeps npos away from replace(), which would throw
    // for it.
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        text.replace(at, off.size(), on ? "<DevelopmentUIEnabled>1</DevelopmentUIEnabled>" : off);
    // The caller owns the override and decides through the pointer when it ends. The name
    // "test.xml" goes with text from memory; the file under the assets is not written to.
    auto override = std::make_unique<GameConfiguration::Override>(GameConfiguration::fromText(text, "test.xml"));
    EXPECT_TRUE(override->get()->isLoaded());
    return override;
}

// Runs its tests with the development interface on, since the shop bar depends on it. A test that
// needs it off ends this override itself and puts another in its place.
class MainMenuShop : public menutest::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // The override comes after the base set-up, so a menu made in a test body is built with
        // the shop bar.
        configuration = developmentInterface(true);
    }
    void TearDown() override {
        // The base class is taken down while this test's configuration is still in place; the
        // override goes last.
        MenuFixture::TearDown();
        configuration.reset();
    }
    // The tests compare these textures as pointers, which relies on loadTextureSafe() handing out
    // the same texture object for the same path.
    static engine::Texture2D* bodyTexture(const MainMenu* menu) {
        return menu->getBackgroundAnimation()->getPlayer()->getBodySprite()->getTexture();
    }
    static engine::Texture2D* colorTexture(const MainMenu* menu) {
        return menu->getBackgroundAnimation()->getPlayer()->getColorSprite()->getTexture();
    }
    std::unique_ptr<GameConfiguration::Override> configuration;
};

// Walks the whole way by real taps and tells three states apart: the default skin, a skin that is
// only previewed and a skin that is stored. After each step both the figure and the configuration
// show which one applies.
TEST_F(MainMenuShop, CategoryItemsPreviewEquipAndBackAgain) {
    MainMenu* menu = makeMenu();
    ASSERT_NE(menu, nullptr);
    GameConfiguration* config = GameConfiguration::get();
    engine::Texture2D* defaultBody = loadTextureSafe(config->getDefaultPlayerTexture());
    EXPECT_EQ(bodyTexture(menu), defaultBody);

    // The shop bar at the bottom left opens the categories.
    ASSERT_NE(menu->getShopBar(), nullptr);
    EXPECT_TRUE(menu->getShopBar()->isVisible());
    // Vec2::ZERO is the origin of the icon's own space, so this gives the world position of that
    // point, not of the icon's middle.
    const engine::Vec2 shopAt = menu->getShopIcon()->convertToWorldSpace(engine::Vec2::ZERO);
    EXPECT_LT(shopAt.x, 100.f);
    EXPECT_LT(shopAt.y, 100.f);
    // The shop button and the back button belong to the menu itself, and the code is expected to
    // change without a frame in between. The category button below sits on the screen it replaces,
    // so a frame is run before the new code is checked.
    tapNode(menu->getShopButton());
    ASSERT_EQ(menu->getMenuCode(), SHOP);
    ASSERT_NE(menu->getShop(), nullptr);
    EXPECT_FALSE(menu->getShopBar()->isVisible());
    EXPECT_FALSE(menu->getShopButton()->isTouchEnabled());
    EXPECT_TRUE(menu->getBackBar()->isVisible());
    EXPECT_EQ(menu->getShop()->getColor(), menu->getMenuColor());

    // Skins.
    tapNode(menu->getShop()->getCategoryButton(ProductCategory::PLAYER));
    frame();
    ASSERT_EQ(menu->getMenuCode(), SHOP_SCROLL);
    ASSERT_NE(menu->getShopScroll(), nullptr);
    EXPECT_EQ(menu->getShop(), nullptr);
    // This is a reference into the items screen, so it may be used only until the back button
    // closes that screen.
    const std::vector<ShopItem*>& items = menu->getShopScroll()->getItems();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items.size(), ShopContent::get()->getPlayerProducts().size());

    // Touching a card shows the skin on the figure at once; the store is unchanged.
    const ShopContent::Item previewed = items[1]->getRecord();
    // The tap lands on the card's origin and not on its equip button, so it previews without
    // storing.
    tap(items[1]->convertToWorldSpace(engine::Vec2::ZERO));
    EXPECT_EQ(bodyTexture(menu), loadTextureSafe(previewed.at("player")));
    EXPECT_EQ(colorTexture(menu), loadTextureSafe(previewed.at("color")));
    EXPECT_EQ(config->getPlayerItem().at("item_id"), "");

    // Equipping another stores it and shows it.
    const ShopContent::Item equipped = items[2]->getRecord();
    tapNode(items[2]->getEquipButton());
    EXPECT_EQ(config->getPlayerItem(), equipped);
    EXPECT_EQ(config->getCurrentPlayerAndPlayerColorTexture().at("player"), equipped.at("player"));
    EXPECT_EQ(bodyTexture(menu), loadTextureSafe(equipped.at("player")));

    // A last preview, then back twice: the figure shows the equipped skin again.
    tap(items[1]->convertToWorldSpace(engine::Vec2::ZERO));
    EXPECT_EQ(bodyTexture(menu), loadTextureSafe(previewed.at("player")));
    tapNode(menu->getBackButton());
    ASSERT_EQ(menu->getMenuCode(), SHOP);
    EXPECT_EQ(bodyTexture(menu), loadTextureSafe(previewed.at("player"))) << "the items lead back to the categories";
    tapNode(menu->getBackButton());
    ASSERT_EQ(menu->getMenuCode(), MAIN_SCREEN);
    EXPECT_EQ(bodyTexture(menu), loadTextureSafe(equipped.at("player")));
    EXPECT_EQ(colorTexture(menu), loadTextureSafe(equipped.at("color")));
    // The way out reverses what opening the shop did: the shop bar is visible and touchable again
    // and the back bar is hidden.
    EXPECT_TRUE(menu->getShopBar()->isVisible());
    EXPECT_TRUE(menu->getShopButton()->isTouchEnabled());
    EXPECT_FALSE(menu->getBackBar()->isVisible());
}

// Calls the menu's methods directly instead of tapping through the screens, because only the trail
// shown at the end matters here.
TEST_F(MainMenuShop, LeavingTheCategoriesUndoesATrailPreview) {
    MainMenu* menu = makeMenu();
    ASSERT_NE(menu, nullptr);
    menu->showShop();
    menu->showShopScroll(ProductCategory::TRAIL);
    const std::vector<ShopItem*>& items = menu->getShopScroll()->getItems();
    ASSERT_GE(items.size(), 2u);
    const std::string previewed = items.back()->getRecord().at("trail");
    // If the last trail were the default one, a preview and its undoing would look the same and
    // the test would prove nothing.
    ASSERT_NE(previewed, GameConfiguration::get()->getDefaultPlayerTrailTexture());
    tap(items.back()->convertToWorldSpace(engine::Vec2::ZERO));
    EXPECT_EQ(menu->getBackgroundAnimation()->getTrailTexture(), previewed);
    // The first call leads from the items to the categories, the second from there to the title
    // screen, where the preview is dropped.
    menu->backPressed(nullptr, TouchEventType::ENDED);
    menu->backPressed(nullptr, TouchEventType::ENDED);
    // Nothing was equipped in this test, so the trail that comes back is the default one.
    EXPECT_EQ(menu->getBackgroundAnimation()->getTrailTexture(),
              GameConfiguration::get()->getDefaultPlayerTrailTexture());
}

TEST_F(MainMenuShop, ShowingTheCategoriesTwiceKeepsTheFirstScreen) {
    MainMenu* menu = makeMenu();
    ASSERT_NE(menu, nullptr);
    menu->showShop();
    Shop* shop = menu->getShop();
    ASSERT_NE(shop, nullptr);
    menu->showShop();
    EXPECT_EQ(menu->getShop(), shop);
    // getShop() could still return the first screen while a second one had been added beside it,
    // so the children are counted as well.
    int shops = 0;
    for (const engine::Node* child : menu->getChildren()) shops += dynamic_cast<const Shop*>(child) ? 1 : 0;
    EXPECT_EQ(shops, 1);
    // Escape leads back like the back button.
    menu->keyPressed(engine::KeyCode::ESCAPE);
    frame();
    EXPECT_EQ(menu->getMenuCode(), MAIN_SCREEN);
}

TEST_F(MainMenuShop, TheShopScreensFollowTheMenuColour) {
    MainMenu* menu = makeMenu();
    ASSERT_NE(menu, nullptr);
    // A colour taken on the stage selection is not the menu colour the shop opens in.
    const Color3B before = menu->getMenuColor();
    menu->showStageScroll(1);
    menu->changeColor(Color3B(1, 200, 3));
    menu->showShop();
    EXPECT_EQ(menu->getShop()->getColor(), before);
    EXPECT_TRUE(menu->isBackgroundColorChangeable());

    // Every ninth re-entry of the figure recolours the menu, the shop screen with it.
    MenuBackgroundAnimation* animation = menu->getBackgroundAnimation();
    // The recolouring has to fall on the last of the nine calls. After an earlier one, the
    // following re-entries would give the figure new colours and the comparison with the menu
    // would no longer hold.
    for (int i = 0; i < 9; ++i) animation->resetPlayerPosition();
    EXPECT_EQ(menu->getMenuColor(), animation->getColor());
    EXPECT_EQ(menu->getShop()->getColor(), animation->getColor());

    menu->showShopScroll(ProductCategory::PARTICLE);
    const Color3B color(90, 80, 70);
    menu->changeColor(color);
    EXPECT_EQ(menu->getMenuColor(), color);
    ASSERT_NE(menu->getShopScroll()->getPageLabel(), nullptr);
    // The page label has the colour at once, while the cards and the bar buttons are checked after
    // a little more than a second.
    EXPECT_EQ(menu->getShopScroll()->getPageLabel()->getColor(), color);
    seconds(1.05f);
    for (const ShopItem* item : menu->getShopScroll()->getItems())
        EXPECT_EQ(item->getForegroundButton()->getColor(), color);
    // The four getters return different types, and the braced list needs a single one, hence the
    // casts to Node.
    for (const engine::Node* node : {static_cast<const engine::Node*>(menu->getShopButton()),
                                     static_cast<const engine::Node*>(menu->getShopIcon()),
                                     static_cast<const engine::Node*>(menu->getBackButton()),
                                     static_cast<const engine::Node*>(menu->getBackArrow())})
        EXPECT_EQ(node->getColor(), color);
}

TEST_F(MainMenuShop, WithoutTheDevelopmentInterfaceThereIsNoShopBar) {
    configuration.reset();  // overrides end in the reverse order of their making
    configuration = developmentInterface(false);
    MainMenu* menu = makeMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getShopBar(), nullptr);
    // Leaving the title screen and returning must not bring the shop bar in by another path.
    menu->showStageScroll(1);
    menu->showMainScreen();
    EXPECT_EQ(menu->getShopBar(), nullptr);
    // No shop icon anywhere in the menu.
    engine::SpriteFrame* icon = getSpriteFrameSafe("shopbutton.png");
    // A lambda cannot name itself when its type is deduced, so std::function holds it and it is
    // captured by reference for the recursion. The search walks the whole tree and ignores
    // visibility, so a hidden icon would be counted too.
    std::function<int(const engine::Node*)> icons = [&](const engine::Node* node) {
        const auto* sprite = dynamic_cast<const engine::Sprite*>(node);
        int found = sprite && sprite->isFrameDisplayed(icon) ? 1 : 0;
        for (const engine::Node* child : node->getChildren()) found += icons(child);
        return found;
    };
    EXPECT_EQ(icons(menu), 0);
    // The same search is repeated with the bar present. Without this, a search that finds nothing
    // at all would pass for a missing icon.
    configuration.reset();
    configuration = developmentInterface(true);
    MainMenu* withShop = makeMenu();
    ASSERT_NE(withShop, nullptr);
    EXPECT_EQ(icons(withShop), 1) << "the search finds the icon where there is one";
}

TEST_F(MainMenuShop, TheFigureWandersBehindTheScreensInTheEquippedSkin) {
    // The skin is stored before the menu is made, so the figure has to pick it up while it is
    // built. at() throws if there are fewer than four skins.
    GameConfiguration::get()->setPlayerItem(ShopContent::get()->getPlayerProducts().at(3));
    MainMenu* menu = makeMenu();
    ASSERT_NE(menu, nullptr);
    MenuBackgroundAnimation* animation = menu->getBackgroundAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getParent(), menu);
    EXPECT_EQ(animation->getLocalZOrder(), 2);
    // The figure moves behind the title screen because its order among the menu's children is
    // lower.
    EXPECT_LT(animation->getLocalZOrder(), menu->getMainScreen()->getLocalZOrder());
    EXPECT_EQ(bodyTexture(menu), loadTextureSafe(ShopContent::get()->getPlayerProducts().at(3).at("player")));
    // The menu starts in the figure's colour.
    EXPECT_EQ(menu->getMenuColor(), animation->getColor());
    const engine::Vec2 start = animation->getPlayer()->getPosition();
    frame();
    // The figure covers 400 units a second. At sixty frames a second that is about 6.67 units for
    // the one frame, measured as a straight line from the start.
    EXPECT_NEAR(animation->getPlayer()->getPosition().distance(start), 400.f * menutest::FRAME, 1e-3f);
    // The stage selection fixes the background to the stage's colour.
    menu->showStageScroll(2);
    // Pages count from one and stages from zero, so page 2 takes the colour of stage 1.
    EXPECT_EQ(animation->getColor(), GameConfiguration::get()->getStageColor(1));
    EXPECT_FALSE(animation->isColorChangeable());
    EXPECT_EQ(animation->getPlayer()->getColor(), GameConfiguration::get()->getStageColor(1));
}

}  // namespace
