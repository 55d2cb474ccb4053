// Buttons: images from files and frames, sizes under the unify-size and nine-slice switches, title,
// press feedback, and the hooks a subclass uses to set its images from frames.

#include <gtest/gtest.h>

#include "engine/render/SpriteFrame.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UiFixture.h"

using namespace engine;
using uitest::UiTest;

namespace {

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A button that takes its images straight from frames, as the game's sprite button does.
class FrameButton : public Button {
public:
    static FrameButton* create(SpriteFrame* normal, SpriteFrame* pressed) {
        auto* b = new FrameButton();
        if (b->init(normal, pressed)) {
            b->autorelease();
            return b;
        }
        delete b;
        return nullptr;
    }
    bool init(SpriteFrame* normal, SpriteFrame* pressed) {
        if (!Button::init() || !normal) return false;
        setupNormalTexture(normal, TextureResType::PLIST);
        if (pressed) setupPressedTexture(pressed, TextureResType::PLIST);
        return true;
    }
    bool pressedLoaded() const { return _pressedTextureLoaded; }
    bool normalLoaded() const { return _normalTextureLoaded; }
    TextureResType normalType() const { return _normalTexType; }
};

class ButtonTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        uitest::registerImage("test/button-normal.png", 64, 32);
        uitest::registerImage("test/button-pressed.png", 64, 32, Color4B(40, 200, 40, 255));
        uitest::registerImage("test/button-wide.png", 120, 20);
    }
};

}  // namespace

TEST_F(ButtonTest, ImagesFromFilesAndFromSheetFramesGiveTheSameButton) {
    Button* fromFile = Button::create("test/button-normal.png", "test/button-pressed.png");
    Button* fromFrame =
        Button::create("test/button-normal.png", "test/button-pressed.png", "", Widget::TextureResType::PLIST);
    for (Button* b : {fromFile, fromFrame}) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getContentSize(), Size(64, 32));
        EXPECT_TRUE(b->isTouchEnabled());
        EXPECT_NE(b->getRendererNormal()->getTexture(), nullptr);
        EXPECT_NE(b->getRendererClicked()->getTexture(), nullptr);
        EXPECT_EQ(b->getRendererDisabled()->getTexture(), nullptr);
    }
    // A missing image is logged and leaves the button without it.
    Button* missing = Button::create("test/no-such-image.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getContentSize(), Size::ZERO);
}

TEST_F(ButtonTest, PressShowsThePressedImageOrZoomsTheNormalOne) {
    Button* plain = Button::create("test/button-normal.png");
    Button* twoImages = Button::create("test/button-normal.png", "test/button-pressed.png");
    plain->setPosition(200, 200);
    twoImages->setPosition(600, 200);
    scene()->addChild(plain);
    scene()->addChild(twoImages);

    down(1, 200, 200);
    down(2, 600, 200);
    EXPECT_TRUE(plain->getRendererNormal()->isVisible());
    EXPECT_FLOAT_EQ(plain->getRendererNormal()->getScale(), 1.1f);
    EXPECT_FALSE(twoImages->getRendererNormal()->isVisible());
    EXPECT_TRUE(twoImages->getRendererClicked()->isVisible());
    EXPECT_FLOAT_EQ(twoImages->getRendererClicked()->getScale(), 1.f);
    // The touch area stays the normal image's, whatever the zoom.
    EXPECT_EQ(plain->getContentSize(), Size(64, 32));

    move(1, 200, 400);  // off the button: back to normal while the finger is outside
    EXPECT_FLOAT_EQ(plain->getRendererNormal()->getScale(), 1.f);
    up(1, 200, 400);
    up(2, 600, 200);
    EXPECT_TRUE(twoImages->getRendererNormal()->isVisible());
    EXPECT_FALSE(twoImages->getRendererClicked()->isVisible());

    // Disabled without a disabled image: the normal image, unzoomed, and no touches.
    plain->setEnabled(false);
    EXPECT_TRUE(plain->getRendererNormal()->isVisible());
    record(plain, "plain");
    down(3, 200, 200);
    up(3, 200, 200);
    EXPECT_TRUE(log.empty());
}

TEST_F(ButtonTest, SizeRulesOfTheUnifySizeAndNineSliceSwitches) {
    // A title wider than the 64 × 32 image.
    Button* b = Button::create("test/button-normal.png");
    b->setTitleFontName(kFont);
    b->setTitleFontSize(30);
    b->setTitleText("MMMMMMMM");
    ASSERT_NE(b->getTitleRenderer(), nullptr);
    const Size title = b->getTitleRenderer()->getContentSize();
    ASSERT_GT(title.width, 64.f);
    EXPECT_EQ(b->getContentSize(), Size(64, 32)) << "by default the normal image decides";
    EXPECT_EQ(b->getNormalSize(), Size(title.width, std::max(32.f, title.height)));

    b->setUnifySizeEnabled(true);
    EXPECT_EQ(b->getContentSize(), b->getNormalSize());
    EXPECT_EQ(b->getRendererNormal()->getContentSize(), b->getNormalSize()) << "images drawn at the unified size";

    b->setScale9Enabled(true);
    b->setContentSize(Size(300, 100));
    EXPECT_EQ(b->getContentSize(), Size(300, 100));
    EXPECT_EQ(b->getRendererNormal()->getContentSize(), Size(300, 100));
    EXPECT_EQ(b->getRendererNormal()->getQuads().size(), 9u);
    EXPECT_EQ(b->getTitleRenderer()->getPosition(), Vec2(150, 50));

    // Nine-slice on its own: the size set is kept, a new normal image does not change it.
    Button* sliced = Button::create("test/button-normal.png");
    sliced->setScale9Enabled(true);
    EXPECT_EQ(sliced->getContentSize(), Size(64, 32)) << "switching on keeps the current size";
    sliced->setContentSize(Size(300, 100));
    sliced->loadTextureNormal("test/button-wide.png");
    EXPECT_EQ(sliced->getContentSize(), Size(300, 100));
    sliced->setScale9Enabled(false);
    EXPECT_EQ(sliced->getContentSize(), Size(120, 20)) << "off again, the image decides";

    // Without nine-slice a size set by hand does not stick: the image decides.
    Button* plain = Button::create("test/button-normal.png");
    plain->setContentSize(Size(500, 500));
    EXPECT_EQ(plain->getContentSize(), Size(64, 32));
}

TEST_F(ButtonTest, TextButtonWithoutImagesIsAsBigAsItsTitle) {
    Button* b = Button::create();
    b->setTitleFontName(kFont);
    b->setTitleFontSize(30);
    b->setTitleText("Log out");
    b->setTitleColor(Color3B(10, 20, 30));
    ASSERT_NE(b->getTitleRenderer(), nullptr);
    const Size title = b->getTitleRenderer()->getContentSize();
    EXPECT_GT(title.width, 0.f);
    EXPECT_EQ(b->getContentSize(), title);
    EXPECT_EQ(b->getTitleText(), "Log out");
    EXPECT_EQ(b->getTitleRenderer()->getTextColor(), Color4B(10, 20, 30, 255));

    // It is pressed like any button: the title zooms.
    b->setPosition(400, 300);
    scene()->addChild(b);
    record(b, "b");
    down(1, 400, 300);
    EXPECT_FLOAT_EQ(b->getTitleRenderer()->getScale(), 1.1f);
    up(1, 400, 300);
    EXPECT_EQ(log, (std::vector<std::string>{"b:began", "b:ended", "b:click"}));

    // A bigger font makes a bigger button; another font file keeps text, size and colour.
    b->setTitleFontSize(60);
    EXPECT_GT(b->getContentSize().width, title.width * 1.5f);
    b->setTitleFontName("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    EXPECT_EQ(b->getTitleText(), "Log out");
    EXPECT_FLOAT_EQ(b->getTitleRenderer()->getFontSize(), 60.f);
    EXPECT_EQ(b->getTitleRenderer()->getTextColor(), Color4B(10, 20, 30, 255));
}

TEST_F(ButtonTest, ColourAndOpacityCascadeToImagesAndTitle) {
    Button* b = Button::create("test/button-normal.png");
    b->setTitleFontName(kFont);
    b->setTitleText("Go");
    b->setColor(Color3B(100, 200, 50));
    b->setOpacity(128);
    EXPECT_EQ(b->getRendererNormal()->getDisplayedColor(), Color3B(100, 200, 50));
    EXPECT_EQ(b->getTitleRenderer()->getDisplayedOpacity(), 128);
    // Internal renderers are not the game's children.
    EXPECT_TRUE(b->getChildren().empty());
    b->removeAllChildren();
    EXPECT_NE(b->getTitleRenderer()->getParent(), nullptr);
}

TEST_F(ButtonTest, ASubclassSetsItsImagesFromFrames) {
    Texture2D* sheet = uitest::makeTexture(128, 64, Color4B(10, 10, 200, 255));
    SpriteFrame* normal = SpriteFrame::createWithTexture(sheet, Rect(0, 0, 50, 30));
    SpriteFrame* other = SpriteFrame::createWithTexture(sheet, Rect(60, 0, 40, 40));

    FrameButton* one = FrameButton::create(normal, nullptr);
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->isEnabled());
    EXPECT_TRUE(one->normalLoaded());
    EXPECT_FALSE(one->pressedLoaded());
    EXPECT_EQ(one->normalType(), Widget::TextureResType::PLIST);
    EXPECT_EQ(one->getContentSize(), Size(50, 30));

    // The pressed image never changes the touch area.
    FrameButton* two = FrameButton::create(normal, other);
    EXPECT_TRUE(two->pressedLoaded());
    EXPECT_EQ(two->getContentSize(), Size(50, 30));
    EXPECT_EQ(FrameButton::create(nullptr, nullptr), nullptr);
}
