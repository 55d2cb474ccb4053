// The cosmetics screens on their own, with a host that writes down what they ask of the menu: the
// category cards, the paged item cards with their page label, previews by category, equipping, the
// error texture for a picture that is gone, and colour changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "cosmetics/Shop.h"
#include "cosmetics/ShopContent.h"
#include "cosmetics/ShopHost.h"
#include "cosmetics/ShopItem.h"
#include "cosmetics/ShopScroll.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/system/MessageBox.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "menu/ItemGrid.h"
#include "menu/MenuFixture.h"
#include "menu/SpriteButton.h"
#include "support/DrawIntoTarget.h"

namespace {

using engine::Color3B;
using engine::Vec2;

// Stands in for the menu. Each override turns its call into one line of text and applies nothing,
// so a single comparison with `calls` checks the kind of request, its arguments, the order and the
// number of requests.
class RecordingHost : public ShopHost {
public:
    void showShopScroll(ProductCategory category) override { calls.push_back("open " + name(category)); }
    void changePlayerTexture(const std::string& player, const std::string& color) override {
        calls.push_back("skin " + player + " " + color);
    }
    void changePlayerTrailTexture(const std::string& trail) override { calls.push_back("trail " + trail); }
    void changePlayerParticleTexture(const std::string& particle) override { calls.push_back("particle " + particle); }
    // Whatever is neither PLAYER nor TRAIL comes out as "particles". The category test builds its
    // expected text with this same function, so it checks which category arrives and not the
    // wording.
    static std::string name(ProductCategory category) {
        return category == ProductCategory::PLAYER  ? "players"
               : category == ProductCategory::TRAIL ? "trails"
                                                    : "particles";
    }
    std::vector<std::string> calls;
};

// The order matters to the tests: with nothing stored, entry 0 is the card expected to be in use,
// and entries 1 and 2 (fish, bird) are spelled out in the expected host calls.
const char* const kSkins[] = {"default", "fish", "bird", "ladybug", "cat", "rocket", "plane", "turtle", "owl", "ufo"};

// `skins` skins of the shipped art (the last one's body file missing when `lastMissing`), two trails,
// one particle texture.
std::string catalogue(int skins, bool lastMissing = false) {
    std::string players;
    for (int i = 0; i < skins; ++i) {
        // The art repeats after ten skins while the ids go on: skin 10 would be "skin10" with the
        // art of "default".
        const std::string art = kSkins[i % 10];
        // Only the body path changes. With two skins and `lastMissing`, skin 1 gets
        // Players/gone.png but keeps Colors/fish.png, so one of its two pictures can still be
        // loaded.
        const std::string body = lastMissing && i == skins - 1 ? "gone" : art;
        players += "<Product><ItemID>skin" + std::to_string(i) + "</ItemID><Name>" + art +
                   "</Name><Description/><Player>Textures/Player/Players/" + body +
                   ".png</Player><Color>Textures/Player/Colors/" + art + ".png</Color></Product>";
    }
    return "<Shop><Players>" + players +
           "</Players><Trails>"
           "<Product><ItemID>t0</ItemID><Name>a</Name><Description/><Trail>Textures/Player/Trails/default.png</Trail></"
           "Product>"
           "<Product><ItemID>t1</ItemID><Name>b</Name><Description/><Trail>Textures/Player/Trails/bubbles.png</Trail></"
           "Product>"
           "</Trails><Particles>"
           "<Product><ItemID>p0</ItemID><Name>c</Name><Description/><Particle>Textures/Player/Particles/stars.png</"
           "Particle></Product>"
           "</Particles></Shop>";
}

// Owns the two things a shop screen leans on: the host, handed to the screens as a plain pointer,
// and the catalogue override. Both are members, so they last through the test body and the
// tear-down.
class ShopScreens : public menutest::MenuFixture {
protected:
    void useCatalogue(const std::string& text) {
        // The new override is built before the assignment destroys the old one, which would then
        // put back the catalogue it had replaced. A test that changes catalogues must therefore
        // reset `content` first.
        content = std::make_unique<ShopContent::Override>(ShopContent::fromText(text, "test.xml"));
        // A failed assertion here leaves only this helper; the calling test carries on and meets
        // its own checks.
        ASSERT_TRUE(content->get()->getProblems().empty());
    }
    void TearDown() override {
        // The base goes first, so the test's catalogue is still in place while the screens are
        // taken down. Reversing the two lines would swap the catalogue underneath them.
        menutest::MenuFixture::TearDown();
        content.reset();
    }
    ShopScroll* makeScroll(ProductCategory category, const Color3B& color = Color3B(40, 50, 60)) {
        ShopScroll* scroll = ShopScroll::create(&host, category, color);
        // A null scroll is handed back as it is, so that the test can report it with its own
        // ASSERT_NE.
        if (scroll) root()->addChild(scroll);
        return scroll;
    }
    // The middle of an item's card on the screen.
    static Vec2 cardOnScreen(const ShopItem* item) { return item->convertToWorldSpace(Vec2::ZERO); }

    RecordingHost host;
    std::unique_ptr<ShopContent::Override> content;
};

TEST_F(ShopScreens, CategoryCardsOpenTheirItemsOnTheNextFrame) {
    Shop* shop = Shop::create(&host, Color3B(9, 8, 7));
    ASSERT_NE(shop, nullptr);
    root()->addChild(shop);
    const float w = screenSize.width, h = screenSize.height;
    const struct {
        ProductCategory category;
        // The cards stand at a quarter, a half and three quarters of the width: on a screen 1000
        // wide, at 250, 500 and 750.
        float x;
        const char* caption;
    } cases[] = {{ProductCategory::PLAYER, w / 2.f - w / 4.f, "players"},
                 {ProductCategory::TRAIL, w / 2.f, "trails"},
                 {ProductCategory::PARTICLE, w / 2.f + w / 4.f, "particles"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        SpriteButton* button = shop->getCategoryButton(c.category);
        const Vec2 middle = button->convertToWorldSpace(
            Vec2(button->getContentSize().width / 2.f, button->getContentSize().height / 2.f));
        EXPECT_NEAR(middle.x, c.x, 0.5f);
        EXPECT_NEAR(middle.y, h / 2.f, 0.5f);
        ASSERT_NE(shop->getCategoryCaption(c.category), nullptr);
        EXPECT_EQ(shop->getCategoryCaption(c.category)->getString(),
                  LanguageManager::getInstance()->getStringForKey(c.caption));
        EXPECT_EQ(button->getColor(), Color3B(9, 8, 7));

        // Without this the request of the previous category would still be in the list and the
        // comparison below would see two entries.
        host.calls.clear();
        tap(middle);
        EXPECT_TRUE(host.calls.empty()) << "the screen went while its button handled the touch";
        // Opening is put off to the next frame, so one frame has to run before the request can be
        // seen.
        frames(1);
        EXPECT_EQ(host.calls, std::vector<std::string>{"open " + RecordingHost::name(c.category)});
    }
    // A touch that begins on a card and ends elsewhere opens nothing.
    host.calls.clear();
    input()->touchBegan(4, Vec2(w / 2.f, h / 2.f));
    input()->touchEnded(4, Vec2(w / 2.f, 20.f));
    // The frame is needed for the check to mean anything: since opening is deferred, the list
    // would be empty at this point even if the touch had counted.
    frames(1);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ShopScreens, CategoryCardsTakeANewColourOverASecond) {
    Shop* shop = Shop::create(&host, Color3B::WHITE);
    ASSERT_NE(shop, nullptr);
    root()->addChild(shop);
    shop->changeColor(Color3B(200, 10, 20));
    // The screen reports the new colour at once, while its buttons, icons and captions are still
    // on their way to it.
    EXPECT_EQ(shop->getColor(), Color3B(200, 10, 20));
    seconds(0.5f);
    // Halfway through, the test asks only that the target is not reached yet; it does not fix the
    // tint in between.
    EXPECT_NE(shop->getCategoryIcon(ProductCategory::TRAIL)->getColor(), Color3B(200, 10, 20));
    // Makes 1.1 seconds in total, a little more than the fade takes, so that the rounding of frame
    // times cannot leave it just short of its end.
    seconds(0.6f);
    for (ProductCategory category : {ProductCategory::PLAYER, ProductCategory::TRAIL, ProductCategory::PARTICLE}) {
        EXPECT_EQ(shop->getCategoryButton(category)->getColor(), Color3B(200, 10, 20));
        EXPECT_EQ(shop->getCategoryIcon(category)->getColor(), Color3B(200, 10, 20));
        EXPECT_EQ(shop->getCategoryCaption(category)->getColor(), Color3B(200, 10, 20));
    }
}

TEST_F(ShopScreens, NineItemsFillOnePageAndStartASecond) {
    useCatalogue(catalogue(9));
    ShopScroll* scroll = makeScroll(ProductCategory::PLAYER);
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(scroll->getItems().size(), 9u);
    ASSERT_NE(scroll->getPageLabel(), nullptr);
    EXPECT_EQ(scroll->getPageLabel()->getString(), "1 / 2");
    const float w = screenSize.width, h = screenSize.height;
    // Four columns 250 apart, placed evenly about the middle of the screen. The two rows are 300
    // apart and centred 30 above the middle, since (180 - 120) / 2 = 30.
    const float columns[] = {w / 2.f - 375.f, w / 2.f - 125.f, w / 2.f + 125.f, w / 2.f + 375.f};
    const float rows[] = {h / 2.f + 180.f, h / 2.f - 120.f};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // Items fill a row from the left before the next row starts: item 5 has column 5 % 4 = 1
        // and row 5 / 4 = 1, so it belongs at w / 2 - 125, h / 2 - 120.
        const Vec2 at = cardOnScreen(scroll->getItems()[static_cast<size_t>(i)]);
        EXPECT_NEAR(at.x, columns[i % 4], 0.01f);
        EXPECT_NEAR(at.y, rows[i / 4], 0.01f);
    }
    // The ninth: first column of the top row, one screen to the right.
    const Vec2 ninth = cardOnScreen(scroll->getItems()[8]);
    EXPECT_NEAR(ninth.x, w + columns[0], 0.01f);
    EXPECT_NEAR(ninth.y, rows[0], 0.01f);

    // A swipe to the left turns the page, and the label follows at the end of the touch.
    swipe(Vec2(w / 2.f, 40.f), -200.f);
    EXPECT_EQ(scroll->getGrid()->getCurrentPage(), 1);
    EXPECT_EQ(scroll->getPageLabel()->getString(), "2 / 2");
    // Page number and label are checked straight after the swipe, but the positions only after
    // this second, which gives the cards time to slide to rest.
    seconds(1.f);
    EXPECT_NEAR(cardOnScreen(scroll->getItems()[8]).x, columns[0], 0.5f);
    swipe(Vec2(w / 2.f, 40.f), 200.f);
    EXPECT_EQ(scroll->getPageLabel()->getString(), "1 / 2");
    // This is the default colour of makeScroll; it has to survive both changes of the label's
    // text.
    EXPECT_EQ(scroll->getPageLabel()->getColor(), Color3B(40, 50, 60));
}

TEST_F(ShopScreens, TouchingACardPreviewsItsItemAndStoresNothing) {
    useCatalogue(catalogue(2));
    const struct {
        ProductCategory category;
        std::string call;
    } cases[] = {
        {ProductCategory::PLAYER, "skin Textures/Player/Players/fish.png Textures/Player/Colors/fish.png"},
        {ProductCategory::TRAIL, "trail Textures/Player/Trails/bubbles.png"},
        {ProductCategory::PARTICLE, "particle Textures/Player/Particles/stars.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ShopScroll* scroll = makeScroll(c.category);
        ASSERT_NE(scroll, nullptr);
        host.calls.clear();
        // The last item of each category is the one named in `cases`: the second skin (fish), the
        // second trail (bubbles) and the only particle texture (stars).
        const ShopItem* item = scroll->getItems().back();
        tap(cardOnScreen(item));
        EXPECT_EQ(host.calls, std::vector<std::string>{c.call});
        // The grid never selects a shop card.
        EXPECT_EQ(scroll->getGrid()->getSelectedItem(), nullptr);
        // Takes this category's cards off the screen, so that the next tap can reach only the
        // scroll made in the next pass.
        scroll->removeFromParent();
    }
    // Read after all three previews, so that a record stored by any one of them would show up
    // here.
    GameConfiguration* configuration = GameConfiguration::get();
    EXPECT_EQ(configuration->getPlayerItem().at("item_id"), "");
    EXPECT_EQ(configuration->getPlayerTrailItem().at("item_id"), "");
    EXPECT_EQ(configuration->getPlayerParticleItem().at("item_id"), "");
}

TEST_F(ShopScreens, TheEquipButtonStoresTheItemAndMovesTheMark) {
    useCatalogue(catalogue(3));
    ShopScroll* scroll = makeScroll(ProductCategory::PLAYER);
    ASSERT_NE(scroll, nullptr);
    LanguageManager* language = LanguageManager::getInstance();
    const std::vector<ShopItem*>& items = scroll->getItems();
    // Nothing stored: the card of the default textures is the one in use.
    EXPECT_TRUE(items[0]->isEquipped());
    EXPECT_EQ(items[0]->getEquipButton()->getTitleText(), language->getStringForKey("shop_equipped"));
    EXPECT_EQ(items[2]->getEquipButton()->getTitleText(), language->getStringForKey("shop_equip"));

    tapNode(items[2]->getEquipButton());
    // The whole stored record must equal the card's own. The check after it goes one step further
    // and asks which texture path the configuration derives from that record.
    EXPECT_EQ(GameConfiguration::get()->getPlayerItem(), items[2]->getRecord());
    EXPECT_EQ(GameConfiguration::get()->getCurrentPlayerAndPlayerColorTexture().at("player"),
              "Textures/Player/Players/bird.png");
    // Exactly one entry: the tap on the button must not also count as a touch on the card, which
    // would add a preview line with the same text.
    EXPECT_EQ(host.calls,
              std::vector<std::string>{"skin Textures/Player/Players/bird.png Textures/Player/Colors/bird.png"});
    EXPECT_EQ(items[2]->getEquipButton()->getTitleText(), language->getStringForKey("shop_equipped"));
    EXPECT_EQ(items[0]->getEquipButton()->getTitleText(), language->getStringForKey("shop_equip"));
    EXPECT_FALSE(items[0]->isEquipped());

    // The card in use cannot be equipped again.
    host.calls.clear();
    tapNode(items[2]->getEquipButton());
    // A preview would write a "skin" line too, so an empty list rules out both a second equipping
    // and a touch that falls through to the card.
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ShopScreens, APictureWhoseFileIsGoneShowsTheErrorTexture) {
    useCatalogue(catalogue(2, true));
    ShopScroll* scroll = makeScroll(ProductCategory::PLAYER);
    ASSERT_NE(scroll, nullptr);
    const ShopItem* broken = scroll->getItems()[1];
    // The body comes first and the colour second. The checks below index both, so the size is
    // asserted before them.
    ASSERT_EQ(broken->getPictures().size(), 2u);
    // The textures are compared by pointer, which relies on every load of the error path giving
    // the same object.
    engine::Texture2D* error = loadTextureSafe(ERROR_TEXTURE_PATH);
    EXPECT_EQ(broken->getPictures()[0]->getTexture(), error);
    EXPECT_NE(broken->getPictures()[1]->getTexture(), error);
    EXPECT_NE(scroll->getItems()[0]->getPictures()[0]->getTexture(), error);
    // An assertion and not an expectation, because back() on an empty list is undefined.
    ASSERT_FALSE(engine::shownMessageBoxes().empty());
    EXPECT_NE(engine::shownMessageBoxes().back().text.find("gone.png"), std::string::npos);
}

// The largest difference of any channel between two drawings of the same size.
int largestDifference(const testsupport::TargetPixels& a, const testsupport::TargetPixels& b) {
    // Stays 0 when the drawings agree, and also when both are blank. That is why the caller first
    // asserts that the middle pixel of one of them was drawn.
    int largest = 0;
    for (size_t i = 0; i < a.data.size() && i < b.data.size(); ++i)
        largest = std::max(largest, std::abs(a.data[i] - b.data[i]));
    return largest;
}

// A skin's picture drawn alone, untinted, magnified as on a large screen.
testsupport::TargetPixels drawnAlone(engine::Sprite* sprite) {
    // The fractional position and the scale keep texels from landing exactly on pixels, so
    // filtering blends neighbours. A picture packed too close to another would then show the
    // other's colours along its edge.
    sprite->setPosition(64.3f, 63.6f);
    sprite->setScale(1.25f);
    return testsupport::drawIntoTarget(sprite, 128);
}

TEST_F(ShopScreens, ThePicturesOfAPageShareATextureAndShowTheirFiles) {
    useCatalogue(catalogue(8));
    ShopScroll* scroll = makeScroll(ProductCategory::PLAYER);
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(scroll->getItems().size(), 8u);
    // All sixteen pictures, a body and a colour for each of eight skins, are held against this one
    // pointer.
    engine::Texture2D* shared = scroll->getItems()[0]->getPictures()[0]->getTexture();
    for (size_t i = 0; i < scroll->getItems().size(); ++i) {
        const ShopItem* item = scroll->getItems()[i];
        SCOPED_TRACE(item->getRecord().at("player"));
        ASSERT_EQ(item->getPictures().size(), 2u);
        const char* const keys[] = {"player", "color"};
        for (size_t p = 0; p < 2; ++p) {
            const engine::Sprite* picture = item->getPictures()[p];
            EXPECT_EQ(picture->getTexture(), shared);
            const engine::Texture2D* file = loadTextureSafe(item->getRecord().at(keys[p]));
            // The picture must report the size of its own file, not that of the larger texture it
            // is packed in.
            EXPECT_EQ(picture->getContentSize(), file->getContentSize());
            // Read back: the packed picture and its file draw the same pixels.
            const testsupport::TargetPixels packed =
                drawnAlone(engine::Sprite::createWithTexture(picture->getTexture(), picture->getTextureRect()));
            const testsupport::TargetPixels own =
                drawnAlone(engine::Sprite::createWithTexture(loadTextureSafe(item->getRecord().at(keys[p]))));
            // Two empty drawings would agree perfectly, so this proves that there is something to
            // compare.
            ASSERT_TRUE(own.drawn(64, 64));
            // One step of difference is allowed for rounding, as the two are sampled at different
            // texture coordinates.
            EXPECT_LE(largestDifference(packed, own), 1);
        }
    }
    // A missing file raises a message box, as the error texture test shows, so none here means
    // that the comparison did not run on replacement pictures.
    EXPECT_TRUE(engine::shownMessageBoxes().empty());
}

TEST_F(ShopScreens, AFullPageOfSkinsDrawsInAsManyCallsAsOneSkin) {
    // Every card's parts draw in the batches of their kind, however many cards the page shows.
    unsigned calls[2] = {};
    const int skins[2] = {1, 8};
    for (int i = 0; i < 2; ++i) {
        content.reset();  // the old override gives back the catalogue it replaced
        useCatalogue(catalogue(skins[i]));
        ShopScroll* scroll = makeScroll(ProductCategory::PLAYER);
        ASSERT_NE(scroll, nullptr);
        ASSERT_EQ(scroll->getItems().size(), static_cast<size_t>(skins[i]));
        // A target that holds the whole screen, so that no card is left out of the drawing.
        calls[i] =
            testsupport::drawIntoTarget(scroll, static_cast<int>(std::max(screenSize.width, screenSize.height)) + 1)
                .drawCalls;
        // The first scroll must be gone before the second catalogue is put in place and its own
        // scroll is added.
        scroll->removeFromParent();
    }
    // Guards the comparison below, which two drawings of nothing would also pass with 0 calls
    // each.
    EXPECT_GT(calls[0], 2u);
    EXPECT_EQ(calls[1], calls[0]);
}

TEST_F(ShopScreens, AColourChangeTintsEveryCardAndThePageLabel) {
    // Nine skins put one card on the second page, so the tint is also checked on a card that is
    // off the screen.
    useCatalogue(catalogue(9));
    ShopScroll* scroll = makeScroll(ProductCategory::PLAYER, Color3B::WHITE);
    ASSERT_NE(scroll, nullptr);
    const Color3B red(220, 30, 30);
    scroll->changeColor(red);
    // The label takes the colour immediately, whereas the cards are checked only after the fade
    // has had its time.
    EXPECT_EQ(scroll->getPageLabel()->getColor(), red);
    seconds(1.1f);
    for (const ShopItem* item : scroll->getItems()) {
        EXPECT_EQ(item->getForegroundButton()->getColor(), red);
        for (const engine::Sprite* picture : item->getPictures()) EXPECT_EQ(picture->getColor(), red);
        EXPECT_EQ(item->getEquipButton()->getTitleColor(), red);
    }
}

TEST_F(ShopScreens, ACategoryWithoutItemsSaysSo) {
    useCatalogue("<Shop><Players/><Trails/><Particles/></Shop>");
    ShopScroll* scroll = makeScroll(ProductCategory::TRAIL);
    ASSERT_NE(scroll, nullptr);
    // With nothing to show no grid is made, and the label that otherwise holds the page number
    // carries the message instead.
    EXPECT_EQ(scroll->getGrid(), nullptr);
    EXPECT_TRUE(scroll->getItems().empty());
    ASSERT_NE(scroll->getPageLabel(), nullptr);
    EXPECT_EQ(scroll->getPageLabel()->getString(), LanguageManager::getInstance()->getStringForKey("shop_empty"));
    // Neither the tap nor the colour change may count on a grid being there. For the tap, getting
    // through without a crash is the whole check.
    tap(Vec2(screenSize.width / 2.f, screenSize.height / 2.f));
    scroll->changeColor(Color3B(1, 2, 3));
    EXPECT_EQ(scroll->getPageLabel()->getColor(), Color3B(1, 2, 3));
}

}  // namespace
