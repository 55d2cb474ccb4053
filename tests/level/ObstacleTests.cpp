#include "level/Obstacle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "app/AssetLoading.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/system/FileUtils.h"
#include "level/BodyKind.h"
#include "level/Finish.h"
#include "level/LevelFixture.h"
#include "level/Outline.h"
#include "level/Track.h"
#include "support/DrawIntoTarget.h"

using engine::Vec2;
using ::testing::ElementsAre;

namespace {

// The cleaning written out pass by pass: erase in place, test the same index again, restart passes.
std::vector<Vec2> referenceCleanPath(std::vector<Vec2> path) {
    auto close = [](const Vec2& a, const Vec2& b) {
        float dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy < b2_linearSlop * b2_linearSlop;
    };
    while (path.size() >= 2) {
        bool removed = false;
        for (size_t i = 0; i + 1 < path.size();) {
            if (close(path[i], path[i + 1])) {
                path.erase(path.begin() + static_cast<long>(i));
                removed = true;
            } else {
                ++i;
            }
        }
        if (path.size() >= 2 && close(path.front(), path.back())) {
            path.pop_back();
            continue;
        }
        if (!removed) break;
    }
    return path;
}

TEST(CreateCleanPath, DesignCases) {
    // The first point is dropped: the second lies within 0.005 of it.
    EXPECT_THAT(Obstacle::createCleanPath({{0, 0}, {0.001f, 0}, {10, 0}, {10, 10}}),
                ElementsAre(Vec2(0.001f, 0), Vec2(10, 0), Vec2(10, 10)));
    // An explicitly closed ring loses its repeated last point.
    EXPECT_THAT(Obstacle::createCleanPath({{0, 0}, {10, 0}, {10, 10}, {0, 0}}),
                ElementsAre(Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)));
    // A run of three points 0.003 apart collapses to its last point, though the first and the last
    // are 0.006 apart.
    EXPECT_THAT(Obstacle::createCleanPath({{0, 0}, {0.003f, 0}, {0.006f, 0}}), ElementsAre(Vec2(0.006f, 0)));
    EXPECT_THAT(Obstacle::createCleanPath({{0, 0}, {0.003f, 0}, {0.006f, 0}, {10, 0}, {10, 10}}),
                ElementsAre(Vec2(0.006f, 0), Vec2(10, 0), Vec2(10, 10)));
}

TEST(CreateCleanPath, EdgeCases) {
    EXPECT_TRUE(Obstacle::createCleanPath({}).empty());
    EXPECT_THAT(Obstacle::createCleanPath({{1, 2}}), ElementsAre(Vec2(1, 2)));
    EXPECT_THAT(Obstacle::createCleanPath({{1, 2}, {1, 2}}), ElementsAre(Vec2(1, 2)));
    // Points creeping back to the start are dropped from the end, one pass after another.
    EXPECT_THAT(Obstacle::createCleanPath({{0, 0}, {10, 0}, {10, 10}, {0, 0.004f}, {0, 0.002f}}),
                ElementsAre(Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)));
    // A drop in one pass brings two points together that only the next pass compares.
    EXPECT_THAT(Obstacle::createCleanPath({{-10, 0}, {0, 0}, {0.0045f, 0.0045f}, {0.004f, 0.001f}, {10, 0}, {10, 10}}),
                ElementsAre(Vec2(-10, 0), Vec2(0.004f, 0.001f), Vec2(10, 0), Vec2(10, 10)));
}

TEST(CreateCleanPath, AgreesWithTheDesignsAlgorithmOnRandomOutlines) {
    std::mt19937 rng(7);
    // Steps around the threshold, so that many passes happen; then longer steps, so that in most
    // outlines only a few points go, in the first pass or from the end.
    std::uniform_real_distribution<float> shortStep(-0.006f, 0.006f), longStep(-0.02f, 0.02f);
    for (int round = 0; round < 800; ++round) {
        auto& step = round < 400 ? shortStep : longStep;
        std::vector<Vec2> path;
        Vec2 p(0, 0);
        size_t n = 2 + rng() % 60;
        for (size_t i = 0; i < n; ++i) {
            path.push_back(p);
            p += Vec2(step(rng), step(rng));
            if (rng() % 7 == 0) p = path[rng() % path.size()];
        }
        std::vector<Vec2> clean = Obstacle::createCleanPath(path);
        ASSERT_EQ(clean, referenceCleanPath(path)) << "round " << round;
        for (size_t i = 0; i + 1 < clean.size(); ++i) {
            float dx = clean[i].x - clean[i + 1].x, dy = clean[i].y - clean[i + 1].y;
            EXPECT_GE(dx * dx + dy * dy, b2_linearSlop * b2_linearSlop);
        }
    }
}

// --- bodies and contacts ----------------------------------------------------------------------------

class ContactRecorder : public b2ContactListener {
public:
    void BeginContact(b2Contact* contact) override {
        int a = getBodyKind(contact->GetFixtureA()->GetBody());
        int b = getBodyKind(contact->GetFixtureB()->GetBody());
        // What the game's contact handler reads: the other body when one of them is the player.
        if (a == BODY_KIND_PLAYER)
            kinds.push_back(b);
        else if (b == BODY_KIND_PLAYER)
            kinds.push_back(a);
    }
    std::vector<int> kinds;
};

class BodyTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        world.SetContactListener(&recorder);
    }
    // A sensor circle like the player's, moved by hand.
    b2Body* addPlayer(Vec2 position, float radius) {
        b2BodyDef definition;
        definition.type = b2_dynamicBody;
        definition.position.Set(position.x, position.y);
        b2Body* body = world.CreateBody(&definition);
        setBodyKind(body, BODY_KIND_PLAYER);
        b2CircleShape circle;
        circle.m_radius = radius;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.isSensor = true;
        fixture.density = 10.f;
        body->CreateFixture(&fixture);
        return body;
    }
    void step() { world.Step(1.f / 60.f, 8, 3); }

    ContactRecorder recorder;
    const std::vector<Vec2> square{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
};

TEST_F(BodyTest, WallsAreStaticChainLoopsOfTheCleanPath) {
    Track* track = Track::create(&world, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0.001f}});
    ASSERT_NE(track, nullptr);
    b2Body* body = track->getBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), b2_staticBody);
    EXPECT_EQ(getBodyKind(body), BODY_KIND_WALL);
    EXPECT_EQ(track->getBodyKindValue(), BODY_KIND_WALL);
    ASSERT_EQ(track->getCleanPath().size(), 4u);
    const b2Fixture* fixture = body->GetFixtureList();
    ASSERT_NE(fixture, nullptr);
    ASSERT_EQ(fixture->GetType(), b2Shape::e_chain);
    const auto* chain = static_cast<const b2ChainShape*>(fixture->GetShape());
    EXPECT_EQ(chain->m_count, 5);  // a loop repeats its first vertex
    EXPECT_FALSE(fixture->IsSensor());
}

TEST_F(BodyTest, PlayerTouchingAWallReportsKindOne) {
    Obstacle::create(&world, square);
    b2Body* player = addPlayer({500, 500}, 20);
    step();
    EXPECT_TRUE(recorder.kinds.empty()) << "inside the outline nothing touches";
    player->SetTransform(b2Vec2(1010, 500), 0);
    step();
    EXPECT_THAT(recorder.kinds, ElementsAre(BODY_KIND_WALL));
}

TEST_F(BodyTest, PlayerTouchingTheFinishCircleReportsKindTwo) {
    Finish* finish = Finish::create(&world, {2000, 2000});
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->getCenterOfCircle(), Vec2(2000, 2000));
    EXPECT_EQ(getBodyKind(finish->getBody()), BODY_KIND_FINISH);
    b2Body* player = addPlayer({2000 + Finish::RADIUS + 21, 2000}, 20);
    step();
    EXPECT_TRUE(recorder.kinds.empty());
    // Anywhere within 200 units of the centre, the centre included.
    player->SetTransform(b2Vec2(2000 + Finish::RADIUS + 19, 2000), 0);
    step();
    EXPECT_THAT(recorder.kinds, ElementsAre(BODY_KIND_FINISH));
    b2Body* second = addPlayer({2000, 2000}, 1);
    (void)second;
    step();
    EXPECT_THAT(recorder.kinds, ElementsAre(BODY_KIND_FINISH, BODY_KIND_FINISH));
}

TEST_F(BodyTest, BodiesOutliveTheirNodesWithoutDanglingUserData) {
    b2Body* wall = Track::create(&world, square)->getBody();
    b2Body* finish = Finish::create(&world, {0, 0})->getBody();
    engine::AutoreleasePool::current().clear();  // the nodes are gone, the bodies stay
    EXPECT_EQ(world.GetBodyCount(), 2);
    EXPECT_EQ(getBodyKind(wall), BODY_KIND_WALL);
    EXPECT_EQ(getBodyKind(finish), BODY_KIND_FINISH);
    addPlayer({0, 100}, 5);  // on the wall and within the finish circle
    step();
    EXPECT_THAT(recorder.kinds, ::testing::UnorderedElementsAre(BODY_KIND_WALL, BODY_KIND_FINISH));
}

TEST_F(BodyTest, OutlinesThatCannotFormALoopMakeNoBody) {
    EXPECT_EQ(Obstacle::create(&world, {{0, 0}, {10, 0}}), nullptr);
    EXPECT_EQ(Track::create(&world, {{0, 0}, {10, 0}, {10, 0.001f}, {0.002f, 0}}), nullptr);
    EXPECT_EQ(Obstacle::create(&world, {}), nullptr);
    EXPECT_EQ(world.GetBodyCount(), 0);
}

namespace {
// Whether p lies in the triangle (a, b, c), either winding, edges included.
bool inTriangle(const Vec2& p, const engine::Vec3& a, const engine::Vec3& b, const engine::Vec3& c) {
    auto side = [&](const engine::Vec3& u, const engine::Vec3& w) {
        return (w.x - u.x) * (p.y - u.y) - (w.y - u.y) * (p.x - u.x);
    };
    const float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}
bool covered(const std::vector<engine::Vec3>& triangles, const Vec2& p) {
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        if (inTriangle(p, triangles[i], triangles[i + 1], triangles[i + 2])) return true;
    return false;
}
}  // namespace

TEST(OutlineBand, CoversEveryEdgeAndCornerToHalfTheWidthAndNothingFurther) {
    const std::vector<Vec2> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const std::vector<engine::Vec3> band = outlineBandTriangles({square}, 6.f);
    ASSERT_EQ(band.size(), 4u * 6u);
    struct Case {
        Vec2 point;
        bool inside;
    };
    const Case cases[] = {
        {{50, 0}, true},      {{50, 2.9f}, true},     {{50, -2.9f}, true},      {{50, 3.1f}, false},
        {{50, -3.1f}, false}, {{100, 50}, true},      {{102.9f, 50}, true},     {{103.1f, 50}, false},
        {{50, 50}, false},    {{-2.9f, -2.9f}, true}, {{102.9f, 102.9f}, true}, {{-3.1f, -3.1f}, false},
        {{0, 100}, true},     {{50, 97.1f}, true},    {{50, 96.9f}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(covered(band, c.point), c.inside) << c.point.x << ", " << c.point.y;
    for (const engine::Vec3& p : band) EXPECT_EQ(p.z, 0.f);
}

TEST(OutlineBand, DegenerateOutlinesAndWidthsGiveNoTriangles) {
    const std::vector<Vec2> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    EXPECT_TRUE(outlineBandTriangles({}, 6.f).empty());
    EXPECT_TRUE(outlineBandTriangles({{}}, 6.f).empty());
    EXPECT_TRUE(outlineBandTriangles({{{5, 5}}}, 6.f).empty());
    EXPECT_TRUE(outlineBandTriangles({square}, 0.f).empty());
    EXPECT_TRUE(outlineBandTriangles({square}, -1.f).empty());
    EXPECT_TRUE(outlineBandTriangles({square}, std::nanf("")).empty());
    // A repeated point is an edge of no length: left out; two points are two edges (there and back).
    EXPECT_EQ(outlineBandTriangles({{{0, 0}, {100, 0}, {100, 0}, {100, 100}}}, 6.f).size(), 3u * 6u);
    EXPECT_EQ(outlineBandTriangles({{{0, 0}, {100, 0}}}, 6.f).size(), 2u * 6u);
    // Several outlines: the bands of all of them.
    EXPECT_EQ(outlineBandTriangles({square, square}, 6.f).size(), 8u * 6u);
}

TEST(ChainLoop, RefusesWhatTheEngineWouldAssertOn) {
    EXPECT_TRUE(Obstacle::isValidChainLoop({{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_FALSE(Obstacle::isValidChainLoop({{0, 0}, {1, 0}}));
    EXPECT_FALSE(Obstacle::isValidChainLoop({{0, 0}, {1, 0}, {1, 0.001f}}));
    EXPECT_FALSE(Obstacle::isValidChainLoop({{0, 0}, {1, 0}, {0, 1}, {0.001f, 0}}));  // last to first
    // Exactly the slop apart is not enough: the engine wants more.
    EXPECT_FALSE(Obstacle::isValidChainLoop({{0, 0}, {b2_linearSlop, 0}, {0, 1}}));
    // Points far from the others, but not finite.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Obstacle::isValidChainLoop({{0, 0}, {1, 0}, {inf, 1}}));
    EXPECT_FALSE(Obstacle::isValidChainLoop({{0, 0}, {1, 0}, {1, -inf}}));
    EXPECT_FALSE(Obstacle::isValidChainLoop({{0, 0}, {1, 0}, {nan, 1}}));
}

TEST(ChainLoop, TheCleaningTellsItAsTheCheckOfItsResultDoes) {
    const float slop = b2_linearSlop, inf = std::numeric_limits<float>::infinity(),
                nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<Vec2> outline;
        bool valid;
    };
    const Case cases[] = {
        {{{0, 0}, {1, 0}, {0, 1}}, true},
        {{{0, 0}, {1, 0}, {1, 0.001f}}, false},        // two points left
        {{{0, 0}, {slop, 0}, {0, 1}}, false},          // kept at exactly the slop: the engine wants more
        {{{0, 0}, {1, 0}, {0, 1}, {0, slop}}, false},  // the last exactly the slop from the first
        // Exactly the slop to a point that goes later: the edge left is longer.
        {{{0, 0}, {slop, 0}, {slop, 0.001f}, {0, 1}}, true},
        {{{0, 0}, {1, 0}, {inf, 1}}, false},
        {{{0, 0}, {1, 0}, {1, -inf}}, false},
        {{{0, 0}, {1, 0}, {nan, 1}}, false},
        {{{0, 0}, {0, 0.001f}, {nan, 1}, {1, 0}}, false},
        // Finite points so far apart that their squared distance is infinite in floats.
        {{{-3e38f, 0}, {3e38f, 0}, {0, 3e38f}}, true},
    };
    for (const Case& c : cases) {
        bool valid = !c.valid;
        const std::vector<Vec2> clean = cleanOutline(c.outline, valid);
        EXPECT_EQ(valid, c.valid) << c.outline.size() << " points, the first " << c.outline[0].x;
        EXPECT_EQ(valid, isValidChainLoop(clean));
        EXPECT_EQ(clean.size(), cleanOutline(c.outline).size());
    }
}

TEST_F(BodyTest, SetPositionMovesTheBody) {
    Obstacle* obstacle = Obstacle::create(&world, square);
    obstacle->setPosition(Vec2(5, 7));
    EXPECT_EQ(obstacle->getPosition(), Vec2(5, 7));
    EXPECT_EQ(obstacle->getBody()->GetPosition(), b2Vec2(5, 7));
    EXPECT_EQ(obstacle->getBody()->GetAngle(), 0.f);
}

}  // namespace

namespace {

TEST_F(BodyTest, FinishThatNeverEnteredASceneLeavesNothingBehind) {
    engine::Texture2D* texture = loadTextureSafe(Finish::TEXTURE);  // into the texture cache
    ASSERT_NE(texture, nullptr);
    const engine::Rect whole(Vec2::ZERO, texture->getContentSize());
    Finish::create(&world, {0, 0})->setPicture(texture, whole);
    engine::AutoreleasePool::current().clear();
    const int64_t before = engine::Ref::liveObjects();
    Finish::create(&world, {500, 0})->setPicture(texture, whole);
    engine::AutoreleasePool::current().clear();
    EXPECT_EQ(engine::Ref::liveObjects(), before) << "the rotating picture outlived its finish";
}

TEST_F(BodyTest, AFinishGivenNoPictureShowsItsOwnFileOnceItEntersAScene) {
    Finish* finish = Finish::create(&world, {300, 400});
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->getSprite(), nullptr) << "reading a level makes no picture";
    EXPECT_EQ(finish->getCenterOfCircle(), Vec2(300, 400));
    finish->onEnter();
    engine::Sprite* sprite = finish->getSprite();
    ASSERT_NE(sprite, nullptr);
    engine::Texture2D* own = loadTextureSafe(Finish::TEXTURE);
    EXPECT_EQ(sprite->getTexture(), own);
    EXPECT_EQ(sprite->getTextureRect(), engine::Rect(Vec2::ZERO, own->getContentSize()));
    EXPECT_EQ(sprite->getPosition(), Vec2(300, 400));
    EXPECT_FLOAT_EQ(sprite->getCornerCut(), Finish::CORNER_CUT);
    finish->onExit();

    // A picture given before it enters stays; a second one replaces it in the same sprite.
    Finish* given = Finish::create(&world, {0, 0});
    engine::Texture2D* other = testsupport::solidTexture(0, 255, 0, 16);
    given->setPicture(other, engine::Rect(4, 4, 8, 8));
    given->onEnter();
    ASSERT_NE(given->getSprite(), nullptr);
    EXPECT_EQ(given->getSprite()->getTexture(), other);
    EXPECT_EQ(given->getSprite()->getTextureRect(), engine::Rect(4, 4, 8, 8));
    engine::Sprite* first = given->getSprite();
    given->setPicture(own, engine::Rect(Vec2::ZERO, own->getContentSize()));
    EXPECT_EQ(given->getSprite(), first);
    EXPECT_EQ(first->getTexture(), own);
    EXPECT_EQ(given->getChildrenCount(), 1u);
    given->onExit();
}

TEST(FinishPicture, TheCornerCutLeavesOutNoTexelThatShows) {
    ASSERT_TRUE(engine::test::ensureHeadlessGL());
    engine::Image image;
    ASSERT_TRUE(image.initWithFile(engine::FileUtils::getInstance()->fullPathForFilename(Finish::TEXTURE)));
    const int w = image.getWidth(), h = image.getHeight();
    const std::vector<uint8_t>& pixels = image.getPixels();
    // Every texel with alpha, widened by the texel that linear filtering reaches around it, lies
    // inside the octagon: s + t >= cut at each corner (s, t: 0..1 across the picture from the corner).
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (pixels[static_cast<size_t>((y * w + x) * 4 + 3)] == 0) continue;
            const float s = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            const float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            const float reach = 1.f / static_cast<float>(w) + 1.f / static_cast<float>(h);
            const float nearest = std::min({s + t, (1 - s) + t, s + (1 - t), (1 - s) + (1 - t)});
            ASSERT_GE(nearest - reach, Finish::CORNER_CUT) << x << ", " << y;
        }
    }

    // Drawn turned and minified, the cut picture gives the pixels of the whole quad.
    engine::Texture2D* texture = loadTextureSafe(Finish::TEXTURE);
    ASSERT_NE(texture, nullptr);
    testsupport::TargetPixels drawn[2];
    for (int cut = 0; cut < 2; ++cut) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
        sprite->setPosition(80, 80);
        sprite->setScale(0.36f);
        sprite->setRotation(17.f);
        if (cut) sprite->setCornerCut(Finish::CORNER_CUT);
        drawn[cut] = testsupport::drawIntoTarget(sprite, 160);
    }
    EXPECT_EQ(drawn[1].vertices, 12u);  // the octagon: three quads
    int differing = 0;
    for (size_t i = 0; i < drawn[0].data.size(); ++i) {
        if (std::abs(drawn[0].data[i] - drawn[1].data[i]) > 1) ++differing;
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
