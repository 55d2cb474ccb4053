// The sprite button: images from frames the screen holds, the size rules of the engine button, the
// press feedback with and without a pressed image.

#include "menu/SpriteButton.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UiFixture.h"

namespace {

using engine::Size;
using engine::SpriteFrame;

// Checks the button's images, sizes and press feedback on small single-colour frames made anew
// before each test. The normal frame is 80 by 40 and the pressed one 120 by 90, so a size taken
// from the wrong image shows up at once. Most checks read the button straight after create; the
// press test also puts two buttons into the scene and holds them with touches.
const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class SpriteButtonTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        normal = frame(80, 40, engine::Color4B(200, 40, 40, 255));
        // Larger than the normal frame in both directions, so that it would enlarge the touch area
        // if the button ever measured it.
        pressed = frame(120, 90, engine::Color4B(40, 200, 40, 255));
    }
    // A frame over a texture of its own (the button must not care where its frames come from).
    static SpriteFrame* frame(int width, int height, engine::Color4B colour) {
        engine::Texture2D* texture = uitest::makeTexture(width, height, colour);
        return SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, float(width), float(height)));
    }
    SpriteFrame* normal = nullptr;
    SpriteFrame* pressed = nullptr;
};

TEST_F(SpriteButtonTest, TheNormalFrameAloneMakesAnEnabledButtonOfItsSize) {
    SpriteButton* button = SpriteButton::create(normal, nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->isTouchEnabled());
    EXPECT_EQ(button->getContentSize(), Size(80, 40));
    EXPECT_EQ(button->getRendererNormal()->getTexture(), normal->getTexture());
    EXPECT_FALSE(button->hasPressedImage());
    EXPECT_FALSE(button->hasDisabledImage());
    // A pressed frame does not stand in for the normal one: create gives null instead of a button
    // without a resting image.
    EXPECT_EQ(SpriteButton::create(nullptr, pressed, nullptr), nullptr) << "the normal frame is required";
}

TEST_F(SpriteButtonTest, ThePressedAndDisabledFramesNeverChangeTheSize) {
    SpriteButton* button = SpriteButton::create(normal, pressed, pressed);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->hasPressedImage());
    EXPECT_TRUE(button->hasDisabledImage());
    EXPECT_EQ(button->getContentSize(), Size(80, 40)) << "the touch area follows the normal image";
    EXPECT_EQ(button->getRendererClicked()->getTexture(), pressed->getTexture());
}

TEST_F(SpriteButtonTest, TheSameFrameAsPressedImageShowsTheSameImageWhileHeld) {
    // Passing the normal frame a second time is how a screen turns the zoom off: the button then
    // counts as having a pressed image and swaps renderers instead of scaling.
    SpriteButton* same = SpriteButton::create(normal, normal);
    SpriteButton* plain = SpriteButton::create(normal);
    same->setPosition(300, 300);
    plain->setPosition(700, 300);
    scene()->addChild(same);
    scene()->addChild(plain);
    // Only this button is recorded, which is why the log below holds three entries although both
    // buttons are pressed and released.
    record(same, "same");

    // Two touch ids keep both buttons held at the same time. Their centres lie 400 units apart, so
    // neither 80 unit wide button can catch the other's touch.
    down(1, 300, 300);
    down(2, 700, 300);
    EXPECT_FALSE(same->getRendererNormal()->isVisible());
    EXPECT_TRUE(same->getRendererClicked()->isVisible());
    EXPECT_EQ(same->getRendererClicked()->getTexture(), normal->getTexture());
    EXPECT_FLOAT_EQ(same->getRendererClicked()->getScale(), 1.f);
    // Without a pressed image the engine's own feedback zooms the normal one.
    EXPECT_TRUE(plain->getRendererNormal()->isVisible());
    EXPECT_GT(plain->getRendererNormal()->getScale(), 1.f);
    up(1, 300, 300);
    up(2, 700, 300);
    EXPECT_TRUE(same->getRendererNormal()->isVisible());
    EXPECT_EQ(log, (std::vector<std::string>{"same:began", "same:ended", "same:click"}));
}

TEST_F(SpriteButtonTest, ATitleWiderThanTheImageDecidesTheNormalWidthAndTheTallerImageItsHeight) {
    SpriteButton* button = SpriteButton::create(normal);
    // The font is given by an absolute path, so the measured title depends on the fonts of the
    // machine that runs the test.
    button->setTitleFontName(kFont);
    button->setTitleFontSize(20);
    button->setTitleText("A title much wider than eighty");
    ASSERT_NE(button->getTitleRenderer(), nullptr);
    const Size title = button->getTitleRenderer()->getContentSize();
    // These two conditions make the case meaningful: the title must win in width and the image in
    // height. With a title 250 wide and 24 high, for example, the normal size would be 250 by 40.
    ASSERT_GT(title.width, 80.f);
    ASSERT_LT(title.height, 40.f);
    EXPECT_EQ(button->getNormalSize(), Size(title.width, 40.f));
    EXPECT_EQ(button->getContentSize(), Size(80, 40)) << "the image still gives the touch area";
}

}  // namespace
