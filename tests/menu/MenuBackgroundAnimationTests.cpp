// The wandering figure behind the menus: its motion, re-entries from each edge at a seeded generator,
// the pause before an exit counts, the menu recoloured on every ninth re-entry, the trail list bounded,
// and the cosmetics it shows.

#include "menu/MenuBackgroundAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/scene/Sprite.h"
#include "game/PlayerTrail.h"
#include "menu/MenuBackgroundPlayer.h"
#include "menu/MenuFixture.h"

namespace {

using engine::Color3B;
using engine::Vec2;

// Takes the place of the menu and notes the colours it is given, in order. The length of the list
// tells how often the figure has recoloured the menu.
class RecordingMenu : public MenuColorOwner {
public:
    void changeColor(const Color3B& color) override { colors.push_back(color); }
    std::vector<Color3B> colors;
};

// Runs the animation without a menu around it, so that re-entries and colours can be counted
// exactly.
class MenuBackground : public menutest::MenuFixture {
protected:
    MenuBackgroundAnimation* make() {
        MenuBackgroundAnimation* animation = MenuBackgroundAnimation::create(&menu);
        // Under the root the layer is updated by the frames a test runs. If create() fails,
        // nothing is added and the null reaches the assertion in the test.
        if (animation) root()->addChild(animation);
        return animation;
    }
    // Seeds whose first draw of the generator picks `side` (the re-entry draws the side first).
    static std::vector<long> seedsForSide(int side, size_t count) {
        std::vector<long> seeds;
        // Tries seeds from 1 upwards until enough are found; about one in four fits. The side has
        // to be from 0 to 3, as any other value would keep the loop running for ever.
        for (long seed = 1; seeds.size() < count; ++seed) {
            engine::seedRandom(seed);
            // This has to match the way the animation picks its side. If a re-entry drew another
            // number first, or divided differently, the seeds would lead to other edges.
            if (lrand48() % 4 == side) seeds.push_back(seed);
        }
        return seeds;
    }
    // The animation gets the address of this object, so it has to last as long as the animation
    // may report a colour.
    RecordingMenu menu;
};

// Steps a player by hand, without a layer or a scene, so its motion can be checked against exact
// numbers.
TEST(MenuBackgroundPlayerMotion, MovesAlongItsDirectionAndPointsItsXAxisThere) {
    // There is no fixture here to set up the graphics, and the player's sprites need textures.
    ASSERT_TRUE(engine::test::ensureHeadlessGL());
    struct Case {
        Vec2 direction;
        float rotation;  // clockwise degrees
    };
    // The square root of one half makes the diagonal direction one unit long, so the player is no
    // faster on it than along an axis.
    const float half = std::sqrt(0.5f);
    // Rotation runs clockwise while angles of directions run counterclockwise, hence the opposite
    // signs: straight up is 90 degrees and gives -90, and up to the left is 135 and gives -135.
    const Case cases[] = {{{1.f, 0.f}, 0.f}, {{0.f, 1.f}, -90.f}, {{0.f, -1.f}, 90.f}, {{-half, half}, -135.f}};
    for (const Case& c : cases) {
        MenuBackgroundPlayer* player = MenuBackgroundPlayer::create(Color3B(1, 2, 3));
        ASSERT_NE(player, nullptr);
        player->setPosition(100.f, 50.f);
        player->setMovementDirection(c.direction);
        // A quarter of a second at 400 units a second makes 100 units, the factor in the two
        // checks below.
        player->update(0.25f);
        EXPECT_NEAR(player->getPosition().x, 100.f + c.direction.x * 100.f, 1e-3f);
        EXPECT_NEAR(player->getPosition().y, 50.f + c.direction.y * 100.f, 1e-3f);
        EXPECT_NEAR(player->getRotation(), c.rotation, 1e-3f);
        EXPECT_EQ(player->getColor(), Color3B(1, 2, 3));
        EXPECT_FLOAT_EQ(player->getRotationSpeed(), 2.8f);
    }
    // The players were given no parent and were not retained here, so clearing the pool lets go of
    // them before the next test.
    engine::AutoreleasePool::current().clear();
}

TEST_F(MenuBackground, ReentersFromEachEdgeHeadingForTheMiddle) {
    MenuBackgroundAnimation* animation = make();
    ASSERT_NE(animation, nullptr);
    const float w = screenSize.width, h = screenSize.height;
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        for (long seed : seedsForSide(side, 4)) {
            // Finding the seeds has already drawn from the generator, so it is seeded again right
            // before the re-entry.
            engine::seedRandom(seed);
            const size_t trails = animation->getTrails().size();
            animation->resetPlayerPosition();
            EXPECT_EQ(animation->getEntrySide(), side);
            const Vec2 p = animation->getPlayer()->getPosition();
            // 100 to 200 units outside the chosen edge, anywhere along it.
            switch (side) {
                case 0:
                    EXPECT_TRUE(p.x >= -200.f && p.x < -100.f && p.y >= 0.f && p.y < h) << p.x << ", " << p.y;
                    break;
                case 1:
                    EXPECT_TRUE(p.x >= w + 100.f && p.x < w + 200.f && p.y >= 0.f && p.y < h) << p.x << ", " << p.y;
                    break;
                case 2:
                    EXPECT_TRUE(p.y >= -200.f && p.y < -100.f && p.x >= 0.f && p.x < w) << p.x << ", " << p.y;
                    break;
                case 3:
                    EXPECT_TRUE(p.y >= h + 100.f && p.y < h + 200.f && p.x >= 0.f && p.x < w) << p.x << ", " << p.y;
                    break;
            }
            // Heading for a point of the middle line (y = h / 2) inside the screen.
            const Vec2 d = animation->getPlayer()->getMovementDirection();
            EXPECT_NEAR(d.length(), 1.f, 1e-4f);
            if (std::fabs(d.y) > 1e-6f) {
                // Follows the heading to the height of the middle line. For example, from y = -150
                // with h = 720 and d.y = 0.8, t is 510 / 0.8 = 637.5. A negative t would mean that
                // the figure moves away, and x then tells whether it crosses the line inside the
                // screen.
                const float t = (h / 2.f - p.y) / d.y;
                EXPECT_GT(t, 0.f);
                const float x = p.x + t * d.x;
                EXPECT_TRUE(x > 0.f && x < w) << x;
            } else {
                // A level heading cannot be divided by its y part. It can reach a point of the
                // middle line only if it starts on that line, and the sign of the product shows
                // that it points towards the centre.
                EXPECT_NEAR(p.y, h / 2.f, 1e-3f);
                EXPECT_GT(d.x * (w / 2.f - p.x), 0.f);
            }
            // A new colour for the figure and a new trail in it; the old trail stays.
            EXPECT_EQ(animation->getPlayer()->getColor(), animation->getColor());
            EXPECT_EQ(animation->getTrails().size(), trails + 1);
            // New trails are added at the end of the list, so the current one is the last.
            EXPECT_EQ(animation->getCurrentTrail(), animation->getTrails().back());
            EXPECT_EQ(animation->getCurrentTrail()->getColor(), animation->getColor());
        }
    }
}

TEST_F(MenuBackground, EveryNinthReentryRecoloursTheMenu) {
    MenuBackgroundAnimation* animation = make();
    ASSERT_NE(animation, nullptr);
    // The first re-entry, made while the layer is built, recolours the menu at once.
    ASSERT_EQ(menu.colors.size(), 1u);
    EXPECT_EQ(menu.colors[0], animation->getColor());
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // Eight re-entries leave the count as it was and the ninth adds one. In round 1 the list
        // stays at one colour and then has two; after round 3 it has four.
        for (int i = 0; i < 8; ++i) animation->resetPlayerPosition();
        EXPECT_EQ(menu.colors.size(), static_cast<size_t>(round));
        animation->resetPlayerPosition();
        ASSERT_EQ(menu.colors.size(), static_cast<size_t>(round + 1));
        EXPECT_EQ(menu.colors.back(), animation->getColor());
    }
}

TEST_F(MenuBackground, WithoutRecolouringReentriesKeepTheColour) {
    MenuBackgroundAnimation* animation = make();
    ASSERT_NE(animation, nullptr);
    animation->setColorChangeable(false);
    EXPECT_FALSE(animation->isColorChangeable());
    const Color3B color = animation->getColor();
    // Twenty re-entries would otherwise include two recolourings, so a list that still holds one
    // colour shows that the setting works.
    for (int i = 0; i < 20; ++i) animation->resetPlayerPosition();
    EXPECT_EQ(menu.colors.size(), 1u);
    EXPECT_EQ(animation->getColor(), color);
    EXPECT_EQ(animation->getPlayer()->getColor(), color);
    EXPECT_EQ(animation->getCurrentTrail()->getColor(), color);
}

// Holds the figure outside for longer than the pause and finds the frame in which the re-entry
// happens, to show that leaving the screen alone is not enough.
TEST_F(MenuBackground, AnExitCountsOnlyASecondAfterTheReentry) {
    MenuBackgroundAnimation* animation = make();
    ASSERT_NE(animation, nullptr);
    EXPECT_FALSE(animation->isResetAllowed());
    const size_t trails = animation->getTrails().size();
    // Far outside and heading away: only the time decides.
    auto keepOutside = [&] {
        animation->getPlayer()->setPosition(-2000.f, screenSize.height / 2.f);
        animation->getPlayer()->setMovementDirection(Vec2(-1.f, 0.f));
    };
    for (int i = 0; i < 57; ++i) {  // 0.95 s
        keepOutside();
        frames(1);
    }
    EXPECT_EQ(animation->getTrails().size(), trails);
    EXPECT_FALSE(animation->isResetAllowed());
    int reentryFrame = -1;
    // The numbering goes on from the 57 frames already run, so i = 0 is frame 58. The loop ends at
    // the re-entry or after frame 67, and -1 then says that there was none.
    for (int i = 0; i < 10 && reentryFrame < 0; ++i) {
        keepOutside();
        frames(1);
        // A re-entry is recognised by the one new trail it adds.
        if (animation->getTrails().size() == trails + 1) reentryFrame = 58 + i;
    }
    ASSERT_GT(reentryFrame, 0) << "no re-entry after a second outside";
    EXPECT_LE(reentryFrame, 63);  // a second and the frame that notices it, give or take rounding
    EXPECT_FALSE(animation->isResetAllowed());
    // The figure comes back at least 100 units outside an edge, so right after the re-entry it is
    // still off the screen, and it begins by going straight.
    const Vec2 p = animation->getPlayer()->getPosition();
    EXPECT_TRUE(p.x < 0.f || p.x > screenSize.width || p.y < 0.f || p.y > screenSize.height);
    EXPECT_EQ(animation->getTurnDirection(), 0.f);
    // And it is back on the screen (400 units a second) before it may leave again.
    frames(60);
    const Vec2 q = animation->getPlayer()->getPosition();
    EXPECT_TRUE(q.x >= 0.f && q.x <= screenSize.width && q.y >= 0.f && q.y <= screenSize.height) << q.x << ", " << q.y;
}

// Measures the turn made in single frames over ten seconds and sorts the frames into turning and
// straight ones. The phases are random, so it asks just that both kinds occur.
TEST_F(MenuBackground, TurnsAtItsRotationSpeedAndStaysWithinPhases) {
    MenuBackgroundAnimation* animation = make();
    ASSERT_NE(animation, nullptr);
    int turning = 0, straight = 0;
    for (int i = 0; i < 600; ++i) {
        const Vec2 before = animation->getPlayer()->getMovementDirection();
        const float turn = animation->getTurnDirection();
        const PlayerTrail* trail = animation->getCurrentTrail();
        frames(1);
        // Frames with a re-entry or a change of phase are skipped, because the turn noted before
        // them no longer describes the whole step.
        if (animation->getCurrentTrail() != trail) continue;  // a re-entry: a new heading
        if (animation->getTurnDirection() != turn) continue;  // a new phase
        const Vec2 now = animation->getPlayer()->getMovementDirection();
        // The cross and dot product together give the signed angle between both headings, positive
        // for a counterclockwise turn, without trouble at the jump from 180 to -180 degrees.
        const float angle = std::atan2(before.cross(now), before.dot(now));
        if (std::fabs(angle) < 1e-6f && turn == 0.f) {
            ++straight;
        } else if (std::fabs(angle - turn * 2.8f * menutest::FRAME) < 1e-4f) {
            ++turning;
        } else if (std::fabs(angle) > 0.5f) {
            ADD_FAILURE() << "the figure turned by " << angle << " at frame " << i;
        }
    }
    // Ten seconds of random phases hold both kinds.
    EXPECT_GT(turning, 0);
    EXPECT_GT(straight, 0);
}

TEST_F(MenuBackground, AtMostTwentyTrailsStayListed) {
    MenuBackgroundAnimation* animation = make();
    ASSERT_NE(animation, nullptr);
    while (animation->getTrails().size() < 21) animation->resetPlayerPosition();
    PlayerTrail* oldest = animation->getTrails().front();
    // The test keeps its own reference, because it still looks at the trail after the layer has
    // removed it. The release at the end gives it back.
    oldest->retain();
    // The list was allowed to grow to 21 during the re-entries; the limit is applied when a frame
    // runs.
    frames(1);
    EXPECT_EQ(animation->getTrails().size(), 20u);
    EXPECT_NE(animation->getTrails().front(), oldest);
    // It fades out over 4 s and is gone from the layer after them.
    EXPECT_EQ(oldest->getParent(), animation);
    // 250 frames are about 4.17 seconds, just longer than the fade.
    frames(250);
    EXPECT_EQ(oldest->getParent(), nullptr);
    oldest->release();
}

TEST_F(MenuBackground, OwnColourFadesTheTrailsAndStartsOneInIt) {
    MenuBackgroundAnimation* animation = make();
    ASSERT_NE(animation, nullptr);
    for (int i = 0; i < 3; ++i) animation->resetPlayerPosition();
    // The list is copied because setColor() drops these trails from the layer's own list, which
    // then holds the new one alone.
    std::vector<PlayerTrail*> old = animation->getTrails();
    animation->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(animation->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(animation->getPlayer()->getColor(), Color3B(10, 20, 30));
    ASSERT_EQ(animation->getTrails().size(), 1u);
    EXPECT_EQ(animation->getCurrentTrail()->getColor(), Color3B(10, 20, 30));
    // Being off the list does not mean being gone: the old trails have a running action that fades
    // them out.
    for (PlayerTrail* trail : old) EXPECT_GT(trail->getNumberOfRunningActions(), 0u);
}

TEST_F(MenuBackground, ShowsTheEquippedCosmeticsAndPreviews) {
    // The skin and the trail are stored before the layer is created, as it takes them from the
    // configuration while it is built.
    GameConfiguration::get()->setPlayerItem({{"item_id", "skin_finn"},
                                             {"name", "Finn"},
                                             {"description", ""},
                                             {"player", "Textures/Player/Players/fish.png"},
                                             {"color", "Textures/Player/Colors/fish.png"}});
    GameConfiguration::get()->setPlayerTrailItem(
        {{"item_id", "t"}, {"name", ""}, {"description", ""}, {"trail", "Textures/Player/Trails/bubbles.png"}});
    MenuBackgroundAnimation* animation = make();
    ASSERT_NE(animation, nullptr);
    MenuBackgroundPlayer* player = animation->getPlayer();
    EXPECT_EQ(player->getBodySprite()->getTexture(), loadTextureSafe("Textures/Player/Players/fish.png"));
    EXPECT_EQ(player->getColorSprite()->getTexture(), loadTextureSafe("Textures/Player/Colors/fish.png"));
    EXPECT_FLOAT_EQ(player->getBodySprite()->getScale(), 0.6f);
    EXPECT_EQ(animation->getTrailTexture(), "Textures/Player/Trails/bubbles.png");

    // A preview changes the pictures on the same player object, so the pointer taken above can
    // still be used.
    animation->changePlayerTexture("Textures/Player/Players/owl.png", "Textures/Player/Colors/owl.png");
    EXPECT_EQ(player->getBodySprite()->getTexture(), loadTextureSafe("Textures/Player/Players/owl.png"));
    EXPECT_EQ(player->getColorSprite()->getTexture(), loadTextureSafe("Textures/Player/Colors/owl.png"));

    // The colour is copied first, since changing the texture replaces the current trail. The new
    // one has to keep the colour of the old.
    const Color3B trailColor = animation->getCurrentTrail()->getColor();
    animation->changePlayerTrailTexture("Textures/Player/Trails/default.png");
    EXPECT_EQ(animation->getTrailTexture(), "Textures/Player/Trails/default.png");
    ASSERT_EQ(animation->getTrails().size(), 1u);
    EXPECT_EQ(animation->getCurrentTrail()->getColor(), trailColor);

    // A skin whose files are gone shows the error texture.
    animation->changePlayerTexture("Textures/Player/Players/gone.png", "Textures/Player/Colors/gone.png");
    EXPECT_EQ(player->getBodySprite()->getTexture(), loadTextureSafe(ERROR_TEXTURE_PATH));
    EXPECT_EQ(player->getColorSprite()->getTexture(), loadTextureSafe(ERROR_TEXTURE_PATH));
    // Nothing is compared after this call. It has to be accepted, and half a second of frames has
    // to run after it.
    animation->changePlayerParticleTexture("Textures/Player/Particles/stars.png");  // no particles in the menu
    frames(30);
}

}  // namespace
