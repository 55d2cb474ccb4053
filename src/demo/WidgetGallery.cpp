/*
 * Lays out one screen of the engine's widgets in four columns, to be looked at and tried by hand.
 * The set-up first finds a font, loads the sprite sheets and registers generated capsule images,
 * because the columns refer to these by name. Each column function then takes its centre x and
 * adds its nodes to the layer. Touch listeners write to the shared status line, while the list and
 * the slider write to captions of their own. Once all columns exist, the per-frame update moves
 * the bar and the two spinners that they left in members.
 */
#include "demo/WidgetGallery.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/particles/ParticleSystem.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/system/FileUtils.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClippingRectangleNode.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/Slider.h"

using namespace engine;

namespace demo {

namespace {

const Color3B kInk(60, 58, 70);
const Color3B kBlue(70, 130, 190);
const Color3B kOrange(230, 130, 50);
const Color3B kGreen(90, 170, 90);
const Color3B kRed(210, 80, 80);
const Color3B kPurple(140, 100, 190);
const char* const kListBackground = "Textures/Tileable/listviewbg.png";

// The game's font (copied into the assets by scripts/setup), else the system's copy of the same file.
std::string galleryFont() {
    // The paths are tried in order, so a font among the assets wins over the system's copy.
    for (const char* path : {"Fonts/Comfortaa-Bold.ttf", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"}) {
        if (FileUtils::getInstance()->isFileExist(path)) return path;
    }
    // With neither file present the asset path is returned all the same: the result is never
    // empty, but it does not promise that the file exists.
    return "Fonts/Comfortaa-Bold.ttf";
}

// A capsule of w × h pixels with a darker rim, premultiplied; registered under `name` so that widgets
// load it like a file.
void registerCapsule(const std::string& name, int w, int h, Color3B fill) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 4));
    // The ends are half circles, so the radius is half the height. The width must be at least the
    // height, or the limits of the clamp below would cross.
    const float r = static_cast<float>(h) * 0.5f;
    const Color3B rim(static_cast<uint8_t>(fill.r * 0.6f), static_cast<uint8_t>(fill.g * 0.6f),
                      static_cast<uint8_t>(fill.b * 0.6f));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // The nearest point on the line between the two end centres. For 220 × 56 the radius
            // is 28 and cx stays within 28 to 192: pixels between these measure straight up or
            // down, those beyond measure to an end's centre, which rounds it.
            float cx = std::clamp(px, r, static_cast<float>(w) - r);
            float d = std::hypot(px - cx, py - r) - r;  // signed distance to the outline
            // Smooths the outline over one pixel: alpha is 1 at d = -0.5, a half on the outline
            // and 0 at d = 0.5.
            float alpha = std::clamp(0.5f - d, 0.f, 1.f);
            // The rim colour fades in between 4.5 and 3.5 pixels inside the outline, which leaves
            // a rim about four pixels wide with a soft inner edge.
            float rimMix = std::clamp(d + 4.5f, 0.f, 1.f);
            uint8_t* p = &pixels[static_cast<size_t>((y * w + x) * 4)];
            // Colour is multiplied by alpha here, which is what the premultiplied flag set on the
            // texture below declares; the two must change together. The differences to the rim are
            // negative, as in 42 - 70 for blue's red channel, and stay correct because bytes are
            // subtracted as ints.
            p[0] = static_cast<uint8_t>((fill.r + (rim.r - fill.r) * rimMix) * alpha);
            p[1] = static_cast<uint8_t>((fill.g + (rim.g - fill.g) * rimMix) * alpha);
            p[2] = static_cast<uint8_t>((fill.b + (rim.b - fill.b) * rimMix) * alpha);
            p[3] = static_cast<uint8_t>(255 * alpha);
        }
    }
    Texture2D* texture =
        Texture2D::createWithData(pixels.data(), pixels.size(), Texture2D::PixelFormat::RGBA8888, w, h);
    // Without a texture nothing is registered, and the name stays unknown to the cache.
    if (!texture) return;
    texture->setPremultipliedAlpha(true);
    Director::getInstance()->getTextureCache()->addTexture(texture, name);
}

// Tints a button's images but not its title (a tinted button tints its title as well).
void tintImages(Button* button, const Color3B& color) {
    // The casts give the list a single element type, since the renderers' own types need not
    // match.
    for (Node* image :
         {static_cast<Node*>(button->getRendererNormal()), static_cast<Node*>(button->getRendererClicked()),
          static_cast<Node*>(button->getRendererDisabled())}) {
        image->setColor(color);
    }
}

const char* touchName(Widget::TouchEventType type) {
    switch (type) {
        case Widget::TouchEventType::BEGAN:
            return "began";
        case Widget::TouchEventType::MOVED:
            return "moved";
        case Widget::TouchEventType::ENDED:
            return "ended";
        case Widget::TouchEventType::CANCELED:
            return "canceled";
    }
    // Reached only for a value outside the four cases; the empty text can still be joined to a
    // message.
    return "";
}

}  // namespace

Scene* WidgetGallery::createScene() {
    Scene* scene = Scene::create();
    // If the gallery cannot be created, the caller still gets a scene, only an empty one.
    if (WidgetGallery* gallery = create()) scene->addChild(gallery);
    return scene;
}

WidgetGallery* WidgetGallery::create() { return createAutoreleased<WidgetGallery>(); }

bool WidgetGallery::init() {
    if (!Layer::init()) return false;
    _font = galleryFont();
    // The start-up has loaded the in-game sheet (in the texture variant the GPU reads best).
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    // One frame stands for the whole sheet: if it is known, the plist is not loaded a second time.
    if (!frames->getSpriteFrameByName("restartlevelbutton.png"))
        frames->addSpriteFramesWithFile("UserInterface/ingame.plist");
    frames->addSpriteFramesWithFile("UserInterface/menu.plist");
    // These names are not files on disk. They must be in the texture cache before addButtons asks
    // for them.
    registerCapsule("gallery/capsule-normal.png", 220, 56, kBlue);
    registerCapsule("gallery/capsule-pressed.png", 220, 56, Color3B(40, 90, 150));
    registerCapsule("gallery/capsule-disabled.png", 220, 56, Color3B(170, 170, 170));

    addChild(LayerColor::create(Color4B(242, 235, 220, 255)), -1);
    Label* title = Label::createWithTTF("Widget gallery", _font, 40);
    title->setTextColor(Color4B(kInk, 255));
    title->setPosition(640, 685);
    addChild(title);
    // Created before the columns, because their listeners write to it through showEvent without a
    // null check.
    _status = addCaption("Touch a widget: its events show here.", 640, 22);

    addButtons(170);
    addImagesAndLayouts(490);
    addList(810);
    addBarsAndClipping(1120);
    // Comes after the columns, since update uses the bar and both spinners without checking them.
    scheduleUpdate();
    return true;
}

void WidgetGallery::addHeading(const std::string& text, float x, float y) {
    Label* heading = Label::createWithTTF(text, _font, 26);
    heading->setTextColor(Color4B(kInk, 255));
    heading->setPosition(x, y);
    addChild(heading);
}

Label* WidgetGallery::addCaption(const std::string& text, float x, float y, Node* parent) {
    Label* caption = Label::createWithTTF(text, _font, 17);
    caption->setTextColor(Color4B(kInk, 255));
    // With a parent given, the position counts in that parent's coordinates, otherwise in the
    // layer's. The z-order of 5 keeps the caption above siblings added at the default order.
    caption->setPosition(x, y);
    (parent ? parent : this)->addChild(caption, 5);
    return caption;
}

void WidgetGallery::showEvent(const std::string& text) { _status->setString(text); }

void WidgetGallery::addButtons(float x) {
    addHeading("Buttons", x, 630);
    // Makes one listener per widget. The name is copied into it, because it runs long after this
    // function has returned; `this` is held as a plain pointer, so the listener must not be called
    // once the gallery is gone.
    auto report = [this](const std::string& name) {
        return [this, name](Ref*, Widget::TouchEventType type) { showEvent(name + ": " + touchName(type)); };
    };

    // Sheet frames, tinted: no pressed image (the press zooms), and the same frame as pressed image.
    const std::vector<std::pair<const char*, Color3B>> icons = {
        {"restartlevelbutton.png", kOrange}, {"nextlevelbutton.png", kGreen}, {"refreshbutton.png", kPurple}};
    // Offsets of -90, 0 and 90 centre the three icons on the column: at x = 170 they stand at 80,
    // 170 and 260.
    for (size_t i = 0; i < icons.size(); ++i) {
        Button* b = Button::create(icons[i].first, "", "", Widget::TextureResType::PLIST);
        b->setColor(icons[i].second);
        b->setScale(0.6f);
        b->setPosition(x - 90 + 90 * static_cast<float>(i), 560);
        b->addTouchEventListener(report(std::string("sheet button ") + icons[i].first));
        addChild(b);
    }
    addCaption("frames of the sprite sheet, tinted", x, 512);

    Button* states =
        Button::create("gallery/capsule-normal.png", "gallery/capsule-pressed.png", "gallery/capsule-disabled.png");
    states->setTitleFontName(_font);
    states->setTitleFontSize(22);
    states->setTitleText("Pressed image");
    states->setPosition(x, 465);
    states->addTouchEventListener(report("\"Pressed image\""));
    addChild(states);

    Button* disabled =
        Button::create("gallery/capsule-normal.png", "gallery/capsule-pressed.png", "gallery/capsule-disabled.png");
    disabled->setTitleFontName(_font);
    disabled->setTitleFontSize(22);
    disabled->setTitleText("Disabled");
    disabled->setEnabled(false);
    disabled->setPosition(x, 400);
    addChild(disabled);

    // Created without images, so the title is all there is to see of it.
    Button* text = Button::create();
    text->setTitleFontName(_font);
    text->setTitleFontSize(26);
    text->setTitleColor(kRed);
    text->setTitleText("Text button");
    text->setPosition(x, 340);
    text->addTouchEventListener(report("\"Text button\""));
    addChild(text);

    Button* sliced = Button::create(kListBackground);
    sliced->setScale9Enabled(true);
    // The middle region starts at (16, 16) and is 16 × 16. It stretches to fill the button, while
    // the corners keep their size.
    sliced->setCapInsets(Rect(16, 16, 16, 16));
    sliced->setContentSize(Size(280, 64));
    tintImages(sliced, kBlue);
    sliced->setTitleColor(kInk);
    sliced->setTitleFontName(_font);
    sliced->setTitleFontSize(20);
    sliced->setTitleText("Nine-slice 280 x 64");
    sliced->setPosition(x, 270);
    sliced->addTouchEventListener(report("\"Nine-slice\""));
    addChild(sliced);

    Button* unified = Button::create("gallery/capsule-normal.png", "gallery/capsule-pressed.png");
    unified->setTitleFontName(_font);
    unified->setTitleFontSize(20);
    unified->setTitleText("Unify size: the title's width");
    unified->setUnifySizeEnabled(true);
    unified->setPosition(x, 195);
    unified->addTouchEventListener(report("\"Unify size\""));
    addChild(unified);
    addCaption("press and drag off to cancel", x, 150);
}

void WidgetGallery::addImagesAndLayouts(float x) {
    addHeading("Images and layouts", x, 630);
    ImageView* fromFile = ImageView::create("UserInterface/others/levellockedicon.png");
    fromFile->setColor(kPurple);
    fromFile->setScale(0.7f);
    fromFile->setPosition(x - 60, 560);
    addChild(fromFile);
    ImageView* fromFrame = ImageView::create("starfull.png", Widget::TextureResType::PLIST);
    fromFrame->setScale(0.8f);
    fromFrame->setPosition(x + 60, 560);
    addChild(fromFrame);
    addCaption("image views: a file, a sheet frame", x, 505);

    Layout* solid = Layout::create();
    solid->setContentSize(Size(260, 70));
    solid->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    solid->setBackGroundColor(kGreen);
    // A layout is placed by its lower left corner, so half of its width of 260 is taken off to
    // centre it: at x = 490 it covers 360 to 620.
    solid->setPosition(x - 130, 410);
    addChild(solid);
    // Given in the layout's own coordinates: (130, 35) is the middle of 260 × 70.
    addCaption("layout with a solid colour", 130, 35, solid);

    // Children larger than the layout, turning: only the layout's rectangle shows them.
    Layout* clipping = Layout::create();
    clipping->setContentSize(Size(260, 90));
    clipping->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    clipping->setBackGroundColor(Color3B(250, 250, 245));
    clipping->setClippingEnabled(true);
    clipping->setPosition(x - 130, 290);
    addChild(clipping);
    Node* spinner = Node::create();
    // The middle of the 260 × 90 layout, so that the bars turn about its centre.
    spinner->setPosition(130, 45);
    clipping->addChild(spinner);
    for (int i = 0; i < 3; ++i) {
        // At 400 units a bar is longer than the layout's diagonal of about 275, so both ends are
        // cut off at every angle. Turned by 0, 60 and 120 degrees, the three bars form an even
        // six-armed star.
        LayerColor* bar = LayerColor::create(Color4B(i == 1 ? kOrange : kBlue, 255), 400, 14);
        bar->setIgnoreAnchorPointForPosition(false);
        bar->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        bar->setRotation(60.f * static_cast<float>(i));
        spinner->addChild(bar);
    }
    _spinningInLayout = spinner;
    addCaption("clipping layout", x, 270);

    const std::vector<Size> sizes = {Size(60, 60), Size(130, 50), Size(50, 110)};
    // The boxes take 60 + 130 + 50 = 240 and two gaps of 20 make it 280, so starting 140 left of
    // the centre balances the row. At x = 490 the left edges are 350, 430 and 580, and the last
    // box ends at 630.
    float left = x - 140;
    for (size_t i = 0; i < sizes.size(); ++i) {
        Scale9Sprite* box = Scale9Sprite::create(kListBackground, Rect(16, 16, 16, 16));
        // All three boxes use the same image, so after one failure the others are not tried.
        if (!box) break;
        box->setPreferredSize(sizes[i]);
        box->setColor(i == 1 ? kOrange : kRed);
        // Anchored at the middle of the left edge: `left` can advance by whole widths, and boxes
        // of different heights share one centre line.
        box->setAnchorPoint(Vec2(0, 0.5f));
        box->setPosition(left, 180);
        left += sizes[i].width + 20;
        addChild(box);
    }
    addCaption("one nine-slice image, three sizes", x, 105);
}

void WidgetGallery::addList(float x) {
    addHeading("List view", x, 630);
    ListView* list = ListView::create();
    list->setContentSize(Size(280, 470));
    list->setPosition(x - 140, 120);
    list->setBackGroundImage(kListBackground);
    list->setBackGroundImageScale9Enabled(true);
    list->setBackGroundImageCapInsets(Rect(16, 16, 16, 16));
    list->setBounceEnabled(true);
    list->setItemsMargin(6);
    list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    const Color3B rowColors[] = {kBlue, kOrange, kGreen, kPurple};
    // Twenty rows of 52 with 19 margins of 6 need 1154 units, while the list shows 470, so about
    // 684 remain to scroll. Twelve percent of that is roughly 82 units, which falls inside the
    // second row (58 to 110); the lower edge, near 552, cuts the tenth. Changing the row height,
    // margin or count moves these cuts.
    for (int i = 0; i < 20; ++i) {
        Button* row = Button::create(kListBackground);
        row->setScale9Enabled(true);
        row->setCapInsets(Rect(16, 16, 16, 16));
        row->setContentSize(Size(256, 52));
        // The four colours repeat, so row 5 is blue again like row 1.
        tintImages(row, rowColors[i % 4]);
        row->setTitleColor(kInk);
        row->setTitleFontName(_font);
        row->setTitleFontSize(20);
        row->setTitleText("Row " + std::to_string(i + 1));
        // The index is captured by value, so each row reports its own number after the loop has
        // ended.
        row->addTouchEventListener([this, i](Ref*, Widget::TouchEventType type) {
            showEvent("row " + std::to_string(i + 1) + ": " + touchName(type));
        });
        list->pushBackCustomItem(row);
    }
    // Start part-way down, so that rows are cut at both edges.
    list->jumpToPercentVertical(12);
    addChild(list);
    // Kept in a member because the scroll listener replaces its text; it has to exist before that
    // listener is added.
    _listCaption = addCaption("drag it; it bounces at the ends", x, 95);
    list->addScrollEventListener([this](Ref* sender, ListView::ScrollEventType type) {
        // The cast relies on the listener being attached to this list and nothing else.
        auto* l = static_cast<ListView*>(sender);
        if (type == ListView::ScrollEventType::SCROLLING_BEGAN) _listCaption->setString("scrolling");
        if (type == ListView::ScrollEventType::SCROLLING_ENDED) {
            _listCaption->setString("stopped " + std::to_string(static_cast<int>(std::lround(l->getScrollOffset()))) +
                                    " units down");
        }
    });
}

void WidgetGallery::addBarsAndClipping(float x) {
    addHeading("Bars and clipping", x, 630);
    // Starts empty; update sets its percentage from then on.
    _animatedBar = LoadingBar::create("UserInterface/others/boostbar.png", 0.f);
    _animatedBar->setScale(0.7f);
    _animatedBar->setColor(kOrange);
    _animatedBar->setPosition(x, 570);
    addChild(_animatedBar);
    LoadingBar* fromRight = LoadingBar::create("UserInterface/others/boostbar.png", 40.f);
    fromRight->setDirection(LoadingBar::Direction::RIGHT);
    fromRight->setScale(0.5f);
    fromRight->setColor(kGreen);
    fromRight->setPosition(x, 505);
    addChild(fromRight);
    addCaption("loading bars, left and right", x, 470);

    Slider* slider =
        Slider::create("UserInterface/others/zoomsliderbackground.png", "UserInterface/others/zoomsliderthumb.png");
    slider->loadProgressBarTexture("UserInterface/others/zoomsliderprogress.png");
    slider->setScale(0.6f);
    slider->setColor(kBlue);
    slider->setPercent(30);
    slider->setPosition(x, 430);
    addChild(slider);
    // The text repeats the 30 set on the slider above, because the listener that keeps the two in
    // step is attached only afterwards. Change both together.
    _sliderCaption = addCaption("slider: 30 %", x, 400);
    slider->addEventListener([this](Ref* sender, Slider::EventType type) {
        if (type == Slider::EventType::ON_PERCENTAGE_CHANGED) {
            _sliderCaption->setString("slider: " + std::to_string(static_cast<Slider*>(sender)->getPercent()) + " %");
        }
    });

    // A clipping node under a moved and scaled parent, with a second one nested in it.
    Node* holder = Node::create();
    // Children are placed around the holder's origin, so the 240 × 110 area is centred here.
    // Scaled by 0.9 and 0.8 it covers 216 × 88 on the layer, a case in which the clip rectangle
    // must follow its parent's transform.
    holder->setPosition(x, 300);
    holder->setScale(0.9f, 0.8f);
    addChild(holder);
    LayerColor* frame = LayerColor::create(Color4B(250, 250, 245, 255), 240, 110);
    frame->setPosition(-120, -55);
    holder->addChild(frame);
    // The same rectangle as the pale frame, so the clip's edge can be checked against the frame's
    // edge. The frame is a sibling and is not clipped itself.
    ClippingRectangleNode* outer = ClippingRectangleNode::create(Rect(-120, -55, 240, 110));
    holder->addChild(outer);
    Node* spinner = Node::create();
    outer->addChild(spinner);
    for (int i = 0; i < 4; ++i) {
        // The anchor at the left end makes each arm turn about the centre. Its 300 units exceed
        // the 132 from the centre to a corner, so the clip always cuts it. Opposite arms share a
        // colour: red at 0 and 180 degrees, purple at 90 and 270.
        LayerColor* arm = LayerColor::create(Color4B(i % 2 ? kPurple : kRed, 255), 300, 16);
        arm->setIgnoreAnchorPointForPosition(false);
        arm->setAnchorPoint(Vec2(0, 0.5f));
        arm->setRotation(90.f * static_cast<float>(i));
        spinner->addChild(arm);
    }
    // Spans 30 to 110 across and -40 to 40 up, wholly inside the outer rectangle. It is a child of
    // the outer clip rather than of the spinner, so it stays still, and its order of 1 draws it
    // over the arms.
    ClippingRectangleNode* inner = ClippingRectangleNode::create(Rect(30, -40, 80, 80));
    outer->addChild(inner, 1);
    // Covers -50 to 150 across and -100 to 100 up, more than the inner rectangle on every side.
    // What shows is therefore a square cut out by the clip, not the patch's own edges.
    LayerColor* patch = LayerColor::create(Color4B(kGreen, 255), 200, 200);
    patch->setPosition(-50, -100);
    inner->addChild(patch);
    _spinningInClip = spinner;
    addCaption("nested clipping nodes", x, 238);

    ParticleSystem* sparks = ParticleSystem::createWithTotalParticles(160);
    // The particles are optional: without them the rest of the column is still built.
    if (sparks) {
        // A fixed seed makes the random variations repeat from run to run.
        sparks->setRandomSeed(7);
        sparks->setDuration(ParticleConfig::DURATION_INFINITY);
        // At 90 a second and a longest life of 1.4 + 0.3 = 1.7 seconds, about 153 particles are
        // alive at once, which fits the 160 allotted. Raise that total along with the rate or the
        // life.
        sparks->setEmissionRate(90);
        sparks->setLife(1.4f);
        sparks->setLifeVar(0.3f);
        sparks->setAngle(90);
        sparks->setAngleVar(22);
        // Going straight up at 150 against a gravity of 160, a spark peaks after about 0.94
        // seconds, some 70 units above the emitter, and is falling again when its life ends.
        sparks->setSpeed(150);
        sparks->setSpeedVar(30);
        sparks->setGravity(Vec2(0, -160));
        sparks->setPosVar(Vec2(20, 0));
        sparks->setStartSize(20);
        sparks->setStartSizeVar(6);
        sparks->setEndSize(6);
        sparks->setStartColor(Color4F(1.f, 0.65f, 0.2f, 1.f));
        sparks->setStartColorVar(Color4F(0.f, 0.15f, 0.1f, 0.f));
        // Alpha ends at 0, so sparks fade out instead of vanishing abruptly.
        sparks->setEndColor(Color4F(0.9f, 0.2f, 0.1f, 0.f));
        sparks->setPosition(x, 75);
        addChild(sparks);
    }
    addCaption("particle system", x, 45);
}

void WidgetGallery::update(float dt) {
    _time += dt;
    // The bar fills over four seconds, empties at once and fills again.
    _animatedBar->setPercent(std::fmod(_time * 25.f, 100.f));
    // Angles come from the total time rather than from steps added per frame, so they cannot
    // drift. The layout's bars take 12 seconds for a turn; the clipped arms take 8, the other way
    // round.
    _spinningInLayout->setRotation(_time * 30.f);
    _spinningInClip->setRotation(_time * -45.f);
}

}  // namespace demo
