/*
 * Checks text labels from layout to pixels: line breaks, alignment, fallback glyphs, the shared
 * glyph atlas and the finished frame. Layout tests compare the content size and the quads a label
 * has built, without drawing. Rendering tests send one label through drawAlone() and read counters
 * or the returned image. Labels are autoreleased and live until TearDown() clears the pool, so raw
 * pointers are good within one test. Labels with the same font and size share an atlas, which is
 * why some tests pick a size of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/platform/GLView.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/FontAtlasCache.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/text/Label.h"
#include "support/TestSupport.h"

namespace engine {
namespace {

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Bounds {
    // Starts inside out, so the first vertex sets both ends. A label without quads keeps these
    // values, with the minimum above the maximum.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
};

// Takes all four corners of each quad, in the label's own coordinates; the node's position plays
// no part.
Bounds quadBounds(const Label* label) {
    Bounds b;
    for (const auto& q : label->getQuads()) {
        for (const V3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
            b.minX = std::min(b.minX, v->vertices.x);
            b.maxX = std::max(b.maxX, v->vertices.x);
            b.minY = std::min(b.minY, v->vertices.y);
            b.maxY = std::max(b.maxY, v->vertices.y);
        }
    }
    return b;
}

// Draws `node` alone on a black screen the way the frame loop does and returns the frame.
Image drawAlone(Node* node) {
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    Size frame = director->getOpenGLView()->getFrameSize();
    renderer->clearScreen(static_cast<int>(frame.width), static_cast<int>(frame.height), Color4F(0, 0, 0, 1));
    // Zeroes the counters so that the batches and vertices read afterwards belong to this frame
    // alone.
    renderer->resetStats();
    renderer->setProjection(director->getProjection());
    // Has to be in place during the visit and be popped again, or it would remain for the next
    // frame.
    renderer->pushVisitArea(Rect(Vec2::ZERO, director->getWinSize()));
    node->visit(renderer, Mat4::IDENTITY, 0);
    renderer->popVisitArea();
    // The frame is read back after this call, since earlier the label is not yet in it.
    renderer->render();
    Image image;
    director->getOpenGLView()->readFrame(image);
    return image;
}

class LabelTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running, so the tests can take the
        // GL context and the font for granted.
        ASSERT_TRUE(test::ensureHeadlessGL());
        ASSERT_TRUE(FontAtlasCache::isFontAvailable(kFont)) << "fonts-dejavu-core is needed";
    }
    void TearDown() override { AutoreleasePool::current().clear(); }

    // A zero box means no fixed size: the label takes the size of its text and breaks lines only
    // at line breaks.
    static Label* make(const std::string& text, float size = 30, const Size& box = Size::ZERO,
                       TextHAlignment h = TextHAlignment::LEFT, TextVAlignment v = TextVAlignment::TOP) {
        return Label::createWithTTF(text, kFont, size, box, h, v);
    }
    static float widthOf(const std::string& text, float size = 30) { return make(text, size)->getContentSize().width; }
};

TEST_F(LabelTest, SingleLineSizeFollowsTheFont) {
    Label* label = make("Hello", 40);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLineCount(), 1);
    EXPECT_EQ(label->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);
    // DejaVu Sans: line height is about 1.16 em.
    EXPECT_NEAR(label->getLineHeight(), 40 * 1.164f, 2.f);
    EXPECT_FLOAT_EQ(label->getContentSize().height, label->getLineHeight());
    EXPECT_GT(label->getContentSize().width, 40 * 2.f);
    EXPECT_LT(label->getContentSize().width, 40 * 3.5f);
    // Width grows with the text and with the size.
    EXPECT_NEAR(widthOf("HelloHello", 40), 2 * label->getContentSize().width, 2.f);
    // Glyph measures are rounded for each size, so double the size gives about double the width,
    // not exactly.
    EXPECT_NEAR(widthOf("Hello", 80), 2 * label->getContentSize().width, 3.f);
    // The drawn glyphs lie inside the content box (give or take antialiasing pixels).
    Bounds b = quadBounds(label);
    EXPECT_GE(b.minX, -1.f);
    EXPECT_LE(b.maxX, label->getContentSize().width + 1.f);
    EXPECT_GE(b.minY, -1.f);
    EXPECT_LE(b.maxY, label->getContentSize().height + 1.f);
}

TEST_F(LabelTest, LineCountAndWrappingTable) {
    // The box widths below are built from measured words, not from pixel figures, so the table
    // holds even if the font's measures shift a little.
    const float three = widthOf("three");  // the widest word
    const float oneTwo = widthOf("one two");
    const float longWord = widthOf("Donaudampfschifffahrt");
    struct Case {
        std::string text;
        float boxWidth;
        int lines;
    };
    // Empty text has no line at all, while a trailing line break opens a second, empty one. A word
    // too long for the box is split: at 0.6 of its width it needs 2 lines, at 0.4 it needs 3.
    const std::vector<Case> cases = {
        {"", 0, 0},
        {"one two three", 0, 1},
        {"one\ntwo", 0, 2},
        {"trailing newline\n", 0, 2},
        {"one two three", oneTwo + 1, 2},               // "one two" / "three"
        {"one two three", three + 1, 3},                // a word on each line
        {"one    two", three + 1, 2},                   // spaces at the break are dropped
        {"one two\nthree", oneTwo + 1, 2},              // explicit break, nothing to wrap
        {"Donaudampfschifffahrt", longWord * 0.6f, 2},  // inside a word that is too long
        {"Donaudampfschifffahrt", longWord * 0.4f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.boxWidth));
        // Height 0 leaves the height open, so it follows the number of lines.
        Label* label = make(c.text, 30, Size(c.boxWidth, 0));
        EXPECT_EQ(label->getLineCount(), c.lines);
        EXPECT_FLOAT_EQ(label->getContentSize().height, static_cast<float>(c.lines) * label->getLineHeight());
        if (c.boxWidth > 0) {
            // A fixed width is kept as it is, even when the lines are shorter.
            EXPECT_FLOAT_EQ(label->getContentSize().width, c.boxWidth);
            EXPECT_LE(quadBounds(label).maxX, c.boxWidth + 1.f);
        }
    }
}

TEST_F(LabelTest, MaxLineWidthWrapsToTheWidestLine) {
    Label* label = make("one two three four five six seven");
    const float unwrapped = label->getContentSize().width;
    label->setMaxLineWidth(unwrapped / 3);
    // Each line holds a third of the text's width at most, so there must be 3 lines or more.
    EXPECT_GE(label->getLineCount(), 3);
    // Unlike a fixed box, the limit is an upper bound: the content is as wide as its widest line.
    EXPECT_LE(label->getContentSize().width, unwrapped / 3);
    EXPECT_GT(label->getContentSize().width, unwrapped / 6);
    EXPECT_FLOAT_EQ(label->getContentSize().height, static_cast<float>(label->getLineCount()) * label->getLineHeight());
    // Zero lifts the limit and brings back the single line.
    label->setMaxLineWidth(0);
    EXPECT_EQ(label->getLineCount(), 1);
    EXPECT_FLOAT_EQ(label->getContentSize().width, unwrapped);
}

TEST_F(LabelTest, AlignmentInsideAFixedBox) {
    const Size box(400, 200);
    const float textWidth = widthOf("centred");
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        float centreX, centreY;  // expected centre of the drawn glyphs
    };
    Label* probe = make("centred");
    const float lineHeight = probe->getLineHeight();
    // The ink does not sit in the middle of its line box, so its offset is measured once and used
    // in each case.
    Bounds own = quadBounds(probe);
    const float glyphMidY = (own.minY + own.maxY) / 2;  // within a single line box
    // The y axis points up: for a box 200 high, the top line starts at 200 minus the line height,
    // the centred one at half of that, and the bottom one at 0.
    const std::vector<Case> cases = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, textWidth / 2, box.height - lineHeight + glyphMidY},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, box.width / 2, (box.height - lineHeight) / 2 + glyphMidY},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, box.width - textWidth / 2, glyphMidY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.h) * 10 + static_cast<int>(c.v));
        Label* label = make("centred", 30, box, c.h, c.v);
        EXPECT_EQ(label->getContentSize(), box);
        Bounds b = quadBounds(label);
        EXPECT_NEAR((b.minX + b.maxX) / 2, c.centreX, 2.f);
        EXPECT_NEAR((b.minY + b.maxY) / 2, c.centreY, 1.5f);
    }
}

TEST_F(LabelTest, CentredLinesAreCentredEachOnItsOwn) {
    Label* label = make("a\nmuch longer line", 30, Size(500, 0), TextHAlignment::CENTER);
    ASSERT_EQ(label->getLineCount(), 2);
    // The first quad is the "a" of the short top line: its centre is the box's centre.
    const auto& a = label->getQuads().front();
    // If the two lines were centred as one block, the "a" would start at the left edge of the long
    // line, far from 250.
    EXPECT_NEAR((a.tl.vertices.x + a.tr.vertices.x) / 2, 250.f, 3.f);
    // The lower line takes up the heights from 0 to one line height, so a larger y means the upper
    // line.
    EXPECT_GT(a.bl.vertices.y, label->getLineHeight());  // on the upper line
}

TEST_F(LabelTest, SettersRelayOutAtOnce) {
    Label* label = make("short");
    Size before = label->getContentSize();
    label->setString("a much longer text");
    EXPECT_GT(label->getContentSize().width, before.width);
    label->setFontSize(60);
    // The size went from 30 to 60 on a single line, so the height doubles.
    EXPECT_NEAR(label->getContentSize().height, 2 * before.height, 2.f);
    EXPECT_FLOAT_EQ(label->getFontSize(), 60);
    label->setDimensions(300, 250);
    EXPECT_EQ(label->getContentSize(), Size(300, 250));
    // Back to no box: the wrapping that came with the width of 300 is gone and the text is one
    // line again.
    label->setDimensions(0, 0);
    EXPECT_EQ(label->getLineCount(), 1);
    EXPECT_EQ(label->getString(), "a much longer text");
}

TEST_F(LabelTest, GermanAndAccentedTextDrawsEveryGlyph) {
    // The literals are split after an escape because a following "e" or "b" would be read as
    // another hex digit.
    Label* label = make(
        "Gr\xC3\xBC\xC3\x9F"
        "e \xC3\x84rger Ren\xC3\xA9"
        "e");
    EXPECT_EQ(label->getQuads().size(), 15u);  // every character but the two spaces
    Label* broken = make(
        "a\xFF"
        "b\xC3");
    // 0xFF cannot occur in UTF-8 and 0xC3 lacks its second byte at the end of the text; each
    // becomes one replacement character instead of ending the text.
    EXPECT_EQ(broken->getQuads().size(), 4u);  // two letters and two replacement characters
}

TEST_F(LabelTest, MissingGlyphDrawsAReplacementBox) {
    auto atlas = FontAtlasCache::getFontAtlas(kFont, 30);
    const GlyphInfo& han = atlas->getGlyph(U'\u6F22');  // DejaVu Sans has no CJK
    EXPECT_TRUE(han.missing);
    EXPECT_GT(han.width, 0);
    EXPECT_GT(han.height, 0);
    EXPECT_FALSE(atlas->getGlyph(U'A').missing);
    // The box is a frame: its border is inked, its middle is empty.
    const auto& bitmap = atlas->getBitmap();
    // The bitmap has one byte per pixel, stored row by row over the full width of the atlas.
    auto at = [&](int x, int y) { return bitmap[static_cast<size_t>(y * atlas->getWidth() + x)]; };
    EXPECT_EQ(at(han.x, han.y), 255);
    EXPECT_EQ(at(han.x + han.width / 2, han.y + han.height / 2), 0);

    Label* label = make("x\u6F22y");
    EXPECT_EQ(label->getQuads().size(), 3u);
    // The box also takes up room in the line, so the neighbouring letters do not run into it.
    EXPECT_GT(label->getContentSize().width, widthOf("xy") + 5);
}

TEST_F(LabelTest, MissingFontIsReportedOnceAndStillHasASize) {
    std::vector<std::string> lines;
    // The sink refers to the local `lines`, so it is removed before the checks; an ASSERT that
    // returned early would otherwise leave it pointing at a dead vector.
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    Label* first = Label::createWithTTF("Missing", "Fonts/NoSuchFont.ttf", 30);
    Label* second = Label::createWithTTF("Missing too", "Fonts/NoSuchFont.ttf", 20);
    setLogSink(nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two labels in different sizes ask for the same missing file, and the second request must
    // stay silent.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("NoSuchFont.ttf") != std::string::npos; }),
              1);
    EXPECT_GT(first->getContentSize().width, 30.f);
    EXPECT_GT(first->getContentSize().height, 20.f);
    // One quad for each of the 7 letters of "Missing", so the text still takes up its place on the
    // screen.
    EXPECT_EQ(first->getQuads().size(), 7u);
    EXPECT_FALSE(FontAtlasCache::isFontAvailable("Fonts/NoSuchFont.ttf"));
}

TEST_F(LabelTest, BoxFontWithoutAnyFontFile) {
    // What the fallback draws when not even the system font is there: boxes of a text's proportions.
    FontAtlas boxes(nullptr, 30);
    EXPECT_FALSE(boxes.hasFace());
    EXPECT_GE(boxes.getLineHeight(), 30.f);
    EXPECT_TRUE(boxes.getGlyph(U'A').missing);
    EXPECT_GT(boxes.getGlyph(U'A').advance, 10.f);
    EXPECT_GT(boxes.getGlyph(U' ').advance, 0.f);
    // A space moves the pen but has no box, so words stay apart in the fallback too.
    EXPECT_EQ(boxes.getGlyph(U' ').width, 0);
}

TEST_F(LabelTest, LongLabelIsOneDrawCall) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "The quick brown fox jumps over the lazy dog. \xC3\x84\xC3\x96\xC3\x9C ";
    Label* label = make(text, 24, Size(1200, 700));
    label->setPosition(640, 360);
    // Makes sure that the text is long enough for the single batch below to mean something.
    ASSERT_GT(label->getQuads().size(), 1000u);
    drawAlone(label);
    Renderer* renderer = Director::getInstance()->getRenderer();
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    // Each quad brings 4 vertices, so the count also shows that no glyph was dropped.
    EXPECT_EQ(renderer->getDrawnVertices(), label->getQuads().size() * 4);
}

TEST_F(LabelTest, DrawingAgainRasterisesAndUploadsNothing) {
    Label* label = make("Zeit: 12.34 \xE2\x82\xAC", 33);  // a size no other test uses
    label->setPosition(640, 360);
    // Read after the label is made and before it is drawn: laying out the text already rasterises
    // its glyphs. The counters are running totals, so the test compares differences.
    const uint64_t rasterised = FontAtlas::rasterisedGlyphCount();
    drawAlone(label);
    // Read after the first draw, since that is when new glyphs go to the texture.
    const uint64_t uploadsAfterFirst = FontAtlas::textureUploadCount();
    drawAlone(label);
    drawAlone(label);
    EXPECT_EQ(FontAtlas::rasterisedGlyphCount(), rasterised);
    EXPECT_EQ(FontAtlas::textureUploadCount(), uploadsAfterFirst);
    // A second label of the same font and size shares the glyphs.
    Label* again = make("12.34 Zeit", 33);
    drawAlone(again);
    EXPECT_EQ(FontAtlas::rasterisedGlyphCount(), rasterised);
    EXPECT_EQ(FontAtlas::textureUploadCount(), uploadsAfterFirst);
    // New glyphs are rasterised once and uploaded with the next draw.
    label->setString("Zeit: 99 qx");
    // "Zeit: " is already in the atlas, and the second '9' reuses the first, which leaves three
    // new glyphs.
    EXPECT_EQ(FontAtlas::rasterisedGlyphCount(), rasterised + 3);  // '9', 'q', 'x'
    drawAlone(label);
    // Three new glyphs cost one upload, not three.
    EXPECT_EQ(FontAtlas::textureUploadCount(), uploadsAfterFirst + 1);
}

TEST_F(LabelTest, AtlasGrowthKeepsEarlierLabelsRight) {
    Label* early = make("ab", 90);
    // The same font and size as `early`, so this is the atlas that the label draws from.
    auto atlas = FontAtlasCache::getFontAtlas(kFont, 90);
    const int heightBefore = atlas->getHeight();
    const float vBefore = early->getQuads().front().bl.v;
    std::string many;
    for (char32_t c = 0x400; c < 0x500; ++c) {  // Cyrillic
        // Encodes the character as two bytes of UTF-8: 0x400 gives 0xD0 and 0x80. That is valid
        // for the whole range used here, and the final 0 ends the C string.
        char utf8[3] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0};
        many += utf8;
    }
    // The label itself is not used; making it fills the atlas until it has to grow.
    make(many, 90);
    ASSERT_GT(atlas->getHeight(), heightBefore);
    drawAlone(early);  // notices the new atlas size and recomputes its texture coordinates
    const float vAfter = early->getQuads().front().bl.v;
    // The glyph keeps its pixel row while the height it is divided by grows: at twice the height,
    // v is halved.
    EXPECT_NEAR(vAfter, vBefore * static_cast<float>(heightBefore) / static_cast<float>(atlas->getHeight()), 1e-4f);
}

TEST_F(LabelTest, DrawsTintedGlyphsWhereTheQuadsAre) {
    Label* label = make("HHHH", 60);
    label->setPosition(640, 360);
    label->setTextColor(Color4B(255, 255, 255, 255));
    label->setColor(Color3B(255, 0, 0));  // node colour multiplies the text colour
    Image frame = drawAlone(label);
    // The figures 640 and 360 below assume this frame width, so a different one ends the test
    // here.
    ASSERT_EQ(frame.getWidth(), 1280);
    // Frame rows start at the top; the label is centred on (640, 360).
    const Size size = label->getContentSize();
    int inked = 0, stray = 0, greenOrBlue = 0;
    for (int y = 0; y < frame.getHeight(); ++y) {
        for (int x = 0; x < frame.getWidth(); ++x) {
            const uint8_t* p = &frame.getPixels()[static_cast<size_t>(y * frame.getWidth() + x) * 4];
            // Measures from the centre of the pixel, hence the 0.5, and allows one pixel beyond
            // the content box for antialiasing.
            bool inside = std::abs(static_cast<float>(x) + 0.5f - 640) <= size.width / 2 + 1 &&
                          std::abs(static_cast<float>(y) + 0.5f - 360) <= size.height / 2 + 1;
            if (p[0] > 128) (inside ? inked : stray)++;
            // A small threshold lets rounding in the blending pass; white text not tinted by the
            // node colour would go far beyond it.
            if (p[1] > 8 || p[2] > 8) greenOrBlue++;
        }
    }
    EXPECT_GT(inked, 1000);  // four 60-unit capitals
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(greenOrBlue, 0);

    label->setOpacity(0);
    frame = drawAlone(label);
    // Skips the fourth byte of each pixel, the alpha, because the screen was cleared to opaque
    // black; the colour bytes must be exactly 0.
    EXPECT_TRUE(std::all_of(frame.getPixels().begin(), frame.getPixels().end(),
                            [i = 0](uint8_t v) mutable { return (i++ % 4 == 3) || v == 0; }));
}

}  // namespace
}  // namespace engine
