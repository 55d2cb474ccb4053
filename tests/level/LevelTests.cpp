/*
 * Builds levels from small SVG texts and checks how Level::create arranges the parsed pieces, cuts
 * obstacles out of the track's surface and draws the static part into a texture. A parser is
 * filled first and handed to create, which takes its objects into the scene and can add messages
 * to it. Several tests compare pixels: the pre-render with a fresh drawing of the static node, and
 * the folded frame with separately drawn layers. The procedural background is one object shared by
 * all levels, so tests that change its mode put it back.
 */
#include "level/Level.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/AssetLoading.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "level/Finish.h"
#include "level/LevelFixture.h"
#include "level/LevelParser.h"
#include "level/ProceduralBackground.h"
#include "level/SurfaceFold.h"
#include "level/TexturedPolygon.h"
#include "level/Track.h"
#include "support/DrawIntoTarget.h"

using engine::Vec2;

namespace {

class LevelTest : public LevelFixture {
protected:
    LevelParser parse(const std::string& body) {
        // The height of 1000 maps a path point x,y to x,1000 - y, so the square of kTrack lands on
        // itself.
        return LevelParser(&world, LevelParser::Text{"Levels/test.svg", svgDocument(body, "1000")}, 4);
    }
    // Adds up signed areas, three vertices to a triangle: 0,0 1,0 0,1 gives +0.5 and the opposite
    // turning -0.5. A triangle wound the wrong way therefore lowers the sum, and overlapping ones
    // raise it.
    static double surfaceArea(const TexturedPolygon* surface) {
        double area = 0;
        const auto& v = surface->getVertices();
        // Written as i + 2 < size because size - 2 would wrap round for an empty list.
        for (size_t i = 0; i + 2 < v.size(); i += 3)
            area +=
                0.5 * ((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y));
        return area;
    }
};

// A square with sides of 1000; kSecondTrack lies well clear of it, from x = 2000 on.
const std::string kTrack = pathGroup("M 0,0 L 1000,0 L 1000,1000 L 0,1000 Z");
const std::string kSecondTrack = pathGroup("M 2000,0 L 3000,0 L 3000,1000 Z");
// Squares with sides of 200 and 100, both inside kTrack. The second one ends 0.001 away from its
// start, so it has five points in the file but counts as four edges in the wall line test.
const std::string kObstacles =
    "<g><entity type=\"obstacle\"/><path d=\"M 100,100 L 300,100 L 300,300 L 100,300\"/>"
    "<path d=\"M 500,500 L 600,500 L 600,600 L 500,600 L 500,500.001\"/></g>";

TEST_F(LevelTest, ArrangesThePiecesOfTheFile) {
    LevelParser parser = parse(kTrack + kSecondTrack + kObstacles + gameElement(kFullGame));
    Level* level = Level::create(&world, parser);
    ASSERT_NE(level, nullptr);

    const auto& children = level->getChildren();
    ASSERT_EQ(children.size(), 5u);  // static node, two obstacles, finish, static sprite
    EXPECT_EQ(children[0], level->getStaticNode());
    EXPECT_EQ(children[1], parser.getObstacles()[0]);
    EXPECT_EQ(children[2], parser.getObstacles()[1]);
    EXPECT_EQ(children[3], parser.getFinish());
    EXPECT_EQ(children[3]->getLocalZOrder(), 1);
    EXPECT_EQ(children[4], level->getStaticSprite());
    EXPECT_EQ(level->getFinish(), parser.getFinish());

    // The static node holds the shared background and the first track only.
    const auto& statics = level->getStaticNode()->getChildren();
    ASSERT_EQ(statics.size(), 2u);
    EXPECT_EQ(statics[0], level->getProceduralBackground());
    // Asking for the global background again must return the object the level already shows, not a
    // second one.
    EXPECT_EQ(level->getProceduralBackground(), ProceduralBackground::getOrCreateGlobalBackground(false));
    EXPECT_EQ(statics[1], parser.getTracks()[0]);
    EXPECT_EQ(statics[1]->getLocalZOrder(), 1);
    // Only the first track is put into the scene. The second keeps its body in the world, as the
    // count below shows, but has no parent and is not drawn.
    EXPECT_EQ(parser.getTracks()[1]->getParent(), nullptr);
    EXPECT_EQ(world.GetBodyCount(), 5);  // both tracks' loops, two obstacles, the finish
}

TEST_F(LevelTest, TrackSurfaceHasEveryObstacleAsAHole) {
    LevelParser parser = parse(kTrack + kObstacles);
    Level* level = Level::create(&world, parser);
    TexturedPolygon* surface = level->getTrack()->getSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->getParent(), level->getTrack());
    // 1000000 - 40000 - 10000 = 950000. A missing hole, a hole cut twice or a triangle turned the
    // wrong way would all change the sum.
    EXPECT_NEAR(surfaceArea(surface), 1000.0 * 1000 - 200 * 200 - 100 * 100, 1e-3);
    EXPECT_TRUE(parser.getMessages().empty());
}

TEST_F(LevelTest, EveryWallHasALineOverTheSurface) {
    LevelParser parser = parse(kTrack + kObstacles);
    Level* level = Level::create(&world, parser);
    const Track* track = level->getTrack();
    const TexturedPolygon* lines = track->getWallLines();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->getParent(), track);
    // The higher order draws the lines after the surface, so that it does not cover them.
    EXPECT_GT(lines->getLocalZOrder(), track->getSurface()->getLocalZOrder());
    EXPECT_EQ(lines->getTexture(), loadTextureSafe(Track::WALL_LINE_TEXTURE));
    // The track's four edges and each obstacle's four, two triangles an edge; each band as long as its
    // edge and half the width more at either end.
    EXPECT_EQ(lines->getTriangleCount(), 24u);
    // Absolute values this time, so the direction in which the bands are wound plays no part.
    double area = 0;
    const auto& v = lines->getVertices();
    for (size_t i = 0; i + 2 < v.size(); i += 3)
        area += std::fabs(
            0.5 * ((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y)));
    const double w = Track::WALL_LINE_WIDTH;
    // A band over an edge of length L is L + w long and w wide, so its area is w * L + w * w. The
    // edges add up to 4 * 1000, 4 * 200 and 4 * 100, and the 12 of them give the second term.
    // Overlaps at the corners count twice because whole triangles are summed.
    EXPECT_NEAR(area, w * (4000 + 800 + 400) + 12 * w * w, 1e-2);
}

// The obstacle covers the square in which the track's triangle lies, so the cut leaves nothing.
TEST_F(LevelTest, SurfaceCutAwayCompletelyIsReported) {
    LevelParser parser = parse(pathGroup("M 100,100 L 200,100 L 200,200") +
                               pathGroup("M 0,0 L 1000,0 L 1000,1000 L 0,1000", "obstacle"));
    Level::create(&world, parser);
    // Read after create, because it is the cutting that reports this and adds it to the parser's
    // messages.
    EXPECT_THAT(parser.getMessages(), ::testing::ElementsAre(::testing::HasSubstr("nothing of the track's surface")));
}

// Without a track getTrack is null, so callers have to check it, yet the background is still
// pre-rendered and the finish is still taken over.
TEST_F(LevelTest, LevelWithoutTracksShowsOnlyTheBackground) {
    LevelParser parser = parse(gameElement(kFullGame));
    Level* level = Level::create(&world, parser);
    EXPECT_EQ(level->getTrack(), nullptr);
    EXPECT_EQ(level->getStaticNode()->getChildrenCount(), 1u);
    ASSERT_NE(level->getStaticSprite(), nullptr);
    EXPECT_NE(level->getFinish(), nullptr);
}

TEST_F(LevelTest, PreRenderCoversThePlayAreaAndLeavesTheStaticNodeAsItWas) {
    LevelParser parser = parse(kTrack);
    Level* level = Level::create(&world, parser);
    engine::Sprite* sprite = level->getStaticSprite();
    ASSERT_NE(sprite, nullptr);
    const int r = sprite->getTexture()->getPixelsWide();
    EXPECT_EQ(r, 1024);  // the test surface is 720 pixels high
    EXPECT_EQ(sprite->getTexture()->getPixelFormat(), engine::Texture2D::PixelFormat::RGB565);
    // 1024 texels stand for 11250 world units, so one texel covers about 10.99 of them, and the
    // sprite is enlarged by that factor.
    const float k = 11250.f / 1024.f;
    EXPECT_FLOAT_EQ(sprite->getScaleX(), k);
    // The negative scale mirrors the picture vertically, while the size stays the same as across.
    EXPECT_FLOAT_EQ(sprite->getScaleY(), -k);
    // With blending off the picture replaces what is behind it, which suits a format without an
    // alpha channel.
    EXPECT_EQ(sprite->getBlendFunc(), engine::BlendFunc::DISABLE);
    EXPECT_EQ(sprite->getPosition(), Vec2(0, 0));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // Drawing the node into the texture needs another position and scale, so create has to restore
    // both, or the live node would appear shrunken and displaced.
    EXPECT_EQ(level->getStaticNode()->getPosition(), Vec2(0, 0));
    EXPECT_EQ(level->getStaticNode()->getScale(), 1.f);
}

// The level's static node drawn whole into a fresh target placed as the pre-render places it: RGBA
// rows of the same size as the pre-render's.
std::vector<uint8_t> staticNodeDrawnWhole(Level* level) {
    const int r = level->getStaticRenderTarget()->getPixelsWide();
    const float k = Level::STATIC_AREA_SIZE / static_cast<float>(r);
    engine::Node* node = level->getStaticNode();
    // Shrinks the static area to the target's r texels and moves the world's origin to its centre.
    // For r = 1024 that is 512,512.
    node->setScale(1.f / k);
    node->setPosition(static_cast<float>(r / 2), static_cast<float>(r / 2));
    engine::RenderTexture* target = engine::RenderTexture::create(r, r, engine::Texture2D::PixelFormat::RGB565);
    target->beginWithClear(0, 0, 0, 0);
    node->visit();
    target->end();
    // The visit only queues the drawing, so the renderer has to run before the pixels are read.
    engine::Director::getInstance()->getRenderer()->render();
    // Puts back position 0,0 and scale 1, the state the level leaves its static node in.
    node->setPosition(0.f, 0.f);
    node->setScale(1.f);
    return target->readPixels();
}

size_t differingTexels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Buffers of different sizes count as wholly different: 8 bytes against none gives 2. This
    // also keeps the loop from reading past the shorter one.
    if (a.size() != b.size()) return std::max(a.size(), b.size()) / 4;
    size_t differing = 0;
    // Compares four bytes at a time, so a texel counts once however many of its channels differ.
    for (size_t i = 0; i < a.size(); i += 4) differing += std::memcmp(&a[i], &b[i], 4) != 0;
    return differing;
}

TEST_F(LevelTest, PreRenderIsTheStaticNodeDrawnWholeInEitherDotMode) {
    // The background under the track comes from a picture kept between levels: each level, in each dot
    // mode and with the background hidden, must still show its own track over the background as it is
    // drawn now.
    ProceduralBackground* background = ProceduralBackground::getOrCreateGlobalBackground(false);
    // The background outlives this test, so its mode is remembered here and set again at the end.
    const bool wasLive = background->isRenderWholeBackground();
    // The order matters. The same track comes with and without obstacles, in both dot modes and
    // with the background hidden, and a track elsewhere comes last, so a picture kept from an
    // earlier level would show up as differing texels.
    const struct {
        bool liveDots, hidden;
        std::string body;
    } levels[] = {{false, false, kTrack},
                  {false, false, kTrack + kObstacles},
                  {true, false, kTrack},
                  {false, true, kTrack},
                  {false, false, kSecondTrack}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.body);
        // Mode and visibility have to be set before create, because the pre-render is drawn during
        // that call.
        background->setRenderWholeBackground(l.liveDots);
        background->setVisible(!l.hidden);
        LevelParser parser = parse(l.body);
        Level* level = Level::create(&world, parser);
        ASSERT_NE(level->getStaticRenderTarget(), nullptr);
        const std::vector<uint8_t> preRender = level->getStaticRenderTarget()->readPixels();
        EXPECT_EQ(differingTexels(preRender, staticNodeDrawnWhole(level)), 0u);
        // Whatever create hides while it draws in parts must be as it was afterwards; a background
        // hidden by the caller has to stay hidden.
        EXPECT_EQ(background->isVisible(), !l.hidden);
        EXPECT_TRUE(level->getTrack()->isVisible());
    }
    background->setVisible(true);
    background->setRenderWholeBackground(wasLive);
}

// A frame of the live nodes draws the paper and dots with the surface's swatch in them and the ground
// over them (level/SurfaceFold.h): it must look as the layers drawn one over another do, in either dot
// mode, at the track's walls, in its holes and outside it, seen close up and from afar.
TEST_F(LevelTest, FoldedFrameLooksLikeTheLayersDrawnOneOverAnother) {
    ProceduralBackground* background = ProceduralBackground::getOrCreateGlobalBackground(false);
    const bool wasLive = background->isRenderWholeBackground();
    LevelParser parser = parse(kTrack + kObstacles);
    Level* level = Level::create(&world, parser);
    // Shows the live nodes and not the pre-rendered sprite, since the fold only concerns the
    // former.
    level->setLevelRenderMode(false);
    SurfaceFold* fold = level->getSurfaceFold();
    ASSERT_NE(fold, nullptr);
    const struct {
        const char* name;
        float scale;
        Vec2 centre;  // the world point at the target's centre
    } views[] = {{"a corner and a hole", 0.5f, Vec2(60, 60)},
                 {"the small hole", 2.f, Vec2(550, 550)},
                 {"the whole track and around it", 0.05f, Vec2(500, 500)},
                 {"a wall, turned", 1.f, Vec2(1000, 400)}};
    constexpr int size = 128;
    for (const bool live : {false, true}) {
        background->setRenderWholeBackground(live);
        for (const auto& v : views) {
            SCOPED_TRACE(std::string(v.name) + (live ? ", live dots" : ", pre-rendered dots"));
            level->setScale(v.scale);
            level->setRotation(v.scale == 1.f ? 30.f : 0.f);
            // Without rotation a world point p lands at position + p * scale, so this puts the
            // centre at 64,64. For the view with scale 0.05 the position is 64 - 25 = 39, and the
            // 128 pixels span 2560 units.
            level->setPosition(size / 2.f - v.centre.x * v.scale, size / 2.f - v.centre.y * v.scale);
            // Both drawings share the same transform and mode and differ only in the fold, so any
            // difference between them comes from it.
            fold->setEnabled(false);
            const testsupport::TargetPixels layers = testsupport::drawIntoTarget(level, size);
            fold->setEnabled(true);
            const testsupport::TargetPixels folded = testsupport::drawIntoTarget(level, size);
            // Holds the largest difference in a single channel of any pixel, so one bad pixel
            // cannot be averaged away.
            int worst = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    for (int ch = 0; ch < 4; ++ch)
                        worst = std::max(worst, std::abs(folded.at(x, y)[ch] - layers.at(x, y)[ch]));
            // A rounding of the blend less or more, and the tinted live dots' colours rounded once more.
            EXPECT_LE(worst, 4);
            // The fold may not cost more draw calls than the plain layers.
            EXPECT_LE(folded.drawCalls, layers.drawCalls);
            EXPECT_TRUE(level->getTrack()->getSurface()->isVisible()) << "put back after the frame";
        }
    }
    background->setRenderWholeBackground(wasLive);
}

TEST_F(LevelTest, ANewLevelDrawsIntoThePreRenderOfALevelThatIsGoneUnlessItIsStillShown) {
    for (const bool stillShown : {false, true}) {
        SCOPED_TRACE(stillShown ? "its picture still shown" : "nothing shows it");
        engine::RenderTexture* gone = nullptr;
        engine::Sprite* shownSprite = nullptr;
        std::vector<uint8_t> shownPixels;
        {
            LevelParser parser = parse(kTrack + kObstacles);
            Level* old = Level::create(&world, parser);
            gone = old->getStaticRenderTarget();
            ASSERT_NE(gone, nullptr);
            // Keeps the target alive after its level, so that comparing pointers later really
            // compares objects and not an address that was used again. This reference must not
            // stop the reuse, as the first round shows.
            gone->retain();
            if (stillShown) {
                shownSprite = old->getStaticSprite();
                // It is the surviving sprite, still using the picture, that must keep the new
                // level from drawing over it.
                shownSprite->retain();
                shownPixels = gone->readPixels();
            }
        }
        // Pooled objects are released only when the pool is cleared, so without this the old level
        // would still exist when the new one is created.
        engine::AutoreleasePool::current().clear();  // the level goes

        LevelParser parser = parse(kSecondTrack);
        Level* level = Level::create(&world, parser);
        ASSERT_NE(level->getStaticRenderTarget(), nullptr);
        // The same target when nothing shows it, another one when the sprite is still there.
        EXPECT_EQ(level->getStaticRenderTarget() == gone, !stillShown);
        // Nothing of the gone level's track is left in the new pre-render, and what is still shown
        // stays as it was.
        EXPECT_EQ(differingTexels(level->getStaticRenderTarget()->readPixels(), staticNodeDrawnWhole(level)), 0u);
        if (shownSprite) {
            EXPECT_EQ(differingTexels(gone->readPixels(), shownPixels), 0u);
            shownSprite->release();
        }
        // Gives back the test's own reference; clearing the pool then ends this round's level too,
        // so the next round starts without one.
        gone->release();
        engine::AutoreleasePool::current().clear();
    }
}

// Exactly one of the two is visible at a time: the live node after create and after false, the
// sprite after true.
TEST_F(LevelTest, RenderModesRoundTrip) {
    LevelParser parser = parse(kTrack);
    Level* level = Level::create(&world, parser);
    EXPECT_TRUE(level->getStaticNode()->isVisible());
    EXPECT_FALSE(level->getStaticSprite()->isVisible());
    level->setLevelRenderMode(true);
    EXPECT_FALSE(level->getStaticNode()->isVisible());
    EXPECT_TRUE(level->getStaticSprite()->isVisible());
    level->setLevelRenderMode(false);
    EXPECT_TRUE(level->getStaticNode()->isVisible());
    EXPECT_FALSE(level->getStaticSprite()->isVisible());
}

// A node has one parent, so creating the second level takes the background away from the first.
// The older level is left with only its track and should no longer be expected to show a
// background.
TEST_F(LevelTest, ANewLevelTakesTheSharedBackgroundFromTheOldOne) {
    LevelParser first = parse(kTrack);
    Level* a = Level::create(&world, first);
    LevelParser second = parse(kTrack);
    Level* b = Level::create(&world, second);
    EXPECT_EQ(a->getProceduralBackground(), b->getProceduralBackground());
    EXPECT_EQ(b->getProceduralBackground()->getParent(), b->getStaticNode());
    EXPECT_EQ(a->getStaticNode()->getChildrenCount(), 1u);
}

}  // namespace
