// Settings, progress, equipped cosmetics and the account, as a fresh install and later launches see them.

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/GameConfiguration.h"
#include "app/SoundManager.h"
#include "engine/system/UserDefault.h"

namespace {

// Exercises GameConfiguration on the fixture's configuration file and the store that
// FreshStoreTest provides. Tests write through config() and read back either through the same
// object or through reopen(), which flushes the shared UserDefault and loads a second one from the
// store file. The second way proves that a value reached the disk under its exact key and not just
// memory. A test that needs another configuration opens a second GameConfiguration on an edited
// copy, and that one writes to the same store.
class Settings : public apptest::FreshStoreTest {
protected:
    GameConfiguration& config() { return _config; }
    // A later launch: the file as the engine saves it at the end of the frame.
    engine::UserDefault reopen() const {
        // Without the flush, values still held in memory by the shared instance would be absent
        // from the file read next.
        engine::UserDefault::flushSharedInstance();
        return engine::UserDefault(storeFile());
    }

private:
    GameConfiguration _config{apptest::fixturesDir() + "/Configuration.xml"};
};

TEST_F(Settings, FreshInstallDefaults) {
    EXPECT_FALSE(config().isApplicationStartedOnce());
    EXPECT_TRUE(config().isPreRenderBackground());
    EXPECT_TRUE(config().isMusicEnabled());
    EXPECT_TRUE(config().isSoundEnabled());
    EXPECT_EQ(config().getLevelTime(0, 0, 0), 0.f);
    EXPECT_EQ(config().getLevelStars(0, 0, 0), 0);
    EXPECT_EQ(config().getGhost(0, 0, 0), "");
    EXPECT_FALSE(config().isTokenAvailable());
    EXPECT_EQ(config().getService(), "");
    // at() throws for an absent key, so this also shows that the map has its item_id entry when
    // nothing is stored.
    EXPECT_EQ(config().getPlayerItem().at("item_id"), "");
}

TEST_F(Settings, LevelUnlockingFollowsTheConfiguration) {
    // The fixture switches unlocking off ("true" is not "1"): every level is playable.
    EXPECT_FALSE(config().isLevelUnlockingEnabled());
    EXPECT_TRUE(config().isLevelUnlocked(0, 1, 2));

    std::string text = apptest::readText(apptest::fixturesDir() + "/Configuration.xml");
    // 27 is the length of the text searched for, 23 characters of tag and 4 of "true", so the
    // closing tag stays in place. If the fixture lost this text, find() would return npos and
    // replace() would throw std::out_of_range.
    text.replace(text.find("<LevelUnlockingEnabled>true"), 27, "<LevelUnlockingEnabled>1");
    std::string path = engine::test::makeTempDir("app-unlocking") + "/Configuration.xml";
    apptest::writeText(path, text);
    GameConfiguration locking(path);
    ASSERT_TRUE(locking.isLevelUnlockingEnabled()) << locking.getLoadError();
    EXPECT_FALSE(locking.isLevelUnlocked(0, 1, 2));
    locking.setLevelUnlocked(0, 1, 2, true);
    EXPECT_TRUE(locking.isLevelUnlocked(0, 1, 2));
    // Unlocking one level leaves its neighbour locked.
    EXPECT_FALSE(locking.isLevelUnlocked(0, 1, 1));
    EXPECT_TRUE(reopen().getBoolForKey("0_1_2_unlocked"));
}

TEST_F(Settings, LevelKeysDoNotCollide) {
    // The underscores keep the numbers apart. Without them (0, 1, 10) and (0, 11, 0) would both
    // become 0110, which is why stars and ghosts are written to one of these levels and read from
    // the other below.
    EXPECT_EQ(GameConfiguration::levelKey(0, 1, 2), "0_1_2");
    config().setLevelTime(0, 0, 10, 12.5f);
    config().setLevelStars(0, 11, 0, 3);
    config().setGhost(0, 1, 10, "{\"ghost\":1}");
    EXPECT_EQ(config().getLevelTime(0, 1, 0), 0.f);
    EXPECT_EQ(config().getLevelStars(0, 1, 10), 0);
    EXPECT_EQ(config().getGhost(0, 11, 0), "");

    // On disk under the documented keys.
    engine::UserDefault later = reopen();
    // 12.5 has an exact binary form, so comparing for equality is sound after the trip through the
    // file.
    EXPECT_EQ(later.getFloatForKey("0_0_10_time"), 12.5f);
    EXPECT_EQ(later.getIntegerForKey("0_11_0_stars"), 3);
    EXPECT_EQ(later.getStringForKey("0_1_10_ghost"), "{\"ghost\":1}");
    // getLevelTime(0, 1, 0) was called above and answered 0; reading a default must not create an
    // entry.
    EXPECT_FALSE(later.hasKey("0_1_0_time"));
}

TEST_F(Settings, SwitchesAreSavedAndPreRenderingReachesItsListener) {
    std::vector<bool> told;
    config().setPreRenderBackgroundListener([&](bool preRender) { told.push_back(preRender); });
    config().setPreRenderBackground(false);
    config().setPreRenderBackground(true);
    // The listener writes to a local vector by reference. Passing nullptr detaches it, while the
    // setter goes on changing the setting itself.
    config().setPreRenderBackgroundListener(nullptr);
    config().setPreRenderBackground(false);
    EXPECT_FALSE(config().isPreRenderBackground());
    config().setPreRenderBackground(true);
    EXPECT_EQ(told, (std::vector<bool>{false, true}));  // nothing after the listener went

    config().setMusicEnabled(false);
    config().setApplicationStartedOnce(true);
    engine::UserDefault later = reopen();
    // The default given here is the opposite of the stored value, so false can only come from the
    // file.
    EXPECT_FALSE(later.getBoolForKey("music", true));
    EXPECT_TRUE(later.getBoolForKey("applicationStartedOnce"));
    EXPECT_TRUE(later.getBoolForKey("preRenderBackground"));
}

TEST_F(Settings, SoundManagerStoresTheDefaultsOnStartUp) {
    SoundManager::getInstance()->startUp();
    engine::UserDefault later = reopen();
    // hasKey() is asked rather than a getter, because a getter would answer with its default
    // whether or not startUp() had stored anything.
    EXPECT_TRUE(later.hasKey("music"));
    EXPECT_TRUE(later.hasKey("sound"));
    SoundManager::getInstance()->setSoundEnabled(false);
    EXPECT_FALSE(SoundManager::getInstance()->isSoundEnabled());
    EXPECT_TRUE(SoundManager::getInstance()->isMusicEnabled());
}

TEST_F(Settings, SkinTexturesComeBothStoredOrBothDefault) {
    const std::map<std::string, std::string> defaults{{"player", "Textures/Player/Players/default.png"},
                                                      {"color", "Textures/Player/Colors/default.png"}};
    EXPECT_EQ(config().getCurrentPlayerAndPlayerColorTexture(), defaults);

    struct Case {
        const char *player, *color;
        bool stored;
    } cases[] = {{"p.png", "", false}, {"", "c.png", false}, {"p.png", "c.png", true}};
    // The cases run in order on one store, so each item must fully replace the one before. If the
    // second case left the empty player out, p.png from the first would still be there, would pair
    // with c.png and would wrongly count as a stored skin.
    for (const Case& c : cases) {
        config().setPlayerItem(
            {{"item_id", "7"}, {"name", "Fox"}, {"description", "d"}, {"player", c.player}, {"color", c.color}});
        std::map<std::string, std::string> expected =
            c.stored ? std::map<std::string, std::string>{{"player", c.player}, {"color", c.color}} : defaults;
        EXPECT_EQ(config().getCurrentPlayerAndPlayerColorTexture(), expected) << c.player << "/" << c.color;
    }
    GameConfiguration::Item item = config().getPlayerItem();
    EXPECT_EQ(item,
              (GameConfiguration::Item{
                  {"item_id", "7"}, {"name", "Fox"}, {"description", "d"}, {"player", "p.png"}, {"color", "c.png"}}));
    // One field is looked up on disk by its literal key; a renamed key would lose the skins of
    // existing installs.
    EXPECT_EQ(reopen().getStringForKey("player_color_texture"), "c.png");
}

TEST_F(Settings, TrailAndParticleTexturesFallBackToTheDefaults) {
    EXPECT_EQ(config().getCurrentPlayerTrailTexture(), "Textures/Player/Trails/default.png");
    EXPECT_EQ(config().getCurrentPlayerParticleTexture(), "Textures/Player/Particles/default.png");
    config().setPlayerTrailItem({{"item_id", "t"}, {"name", "n"}, {"description", "d"}, {"trail", "trail.png"}});
    config().setPlayerParticleItem({{"item_id", "p"}, {"name", "n"}, {"description", "d"}, {"particle", "spark.png"}});
    EXPECT_EQ(config().getCurrentPlayerTrailTexture(), "trail.png");
    EXPECT_EQ(config().getCurrentPlayerParticleTexture(), "spark.png");
    EXPECT_EQ(config().getPlayerParticleItem().at("particle"), "spark.png");
    engine::UserDefault later = reopen();
    EXPECT_EQ(later.getStringForKey("trail_trail_texture"), "trail.png");
    EXPECT_EQ(later.getStringForKey("particle_particle_texture"), "spark.png");
    // Trail and particle items share field names such as item_id, so the keys carry a prefix. The
    // trail's "t" was stored first and must not show up here.
    EXPECT_EQ(later.getStringForKey("particle_item_id"), "p");

    // An incomplete item stores what it has; the missing texture means the default again.
    config().setPlayerParticleItem({{"item_id", "q"}});
    // spark.png was stored a moment ago. An item without a texture has to clear that value, or the
    // old particle would stay in use under the new item's id.
    EXPECT_EQ(config().getCurrentPlayerParticleTexture(), "Textures/Player/Particles/default.png");
}

TEST_F(Settings, AccountValuesAndSigningOut) {
    config().setService("twitter");
    config().setUserId("42");
    config().setTwitterToken("tok");
    config().setTwitterTokenSecret("sec");
    config().setUserPictureUrl("https://pictures.example/42.png");
    EXPECT_TRUE(config().isTokenAvailable());
    EXPECT_EQ(config().getService(), "twitter");
    EXPECT_EQ(config().getUserId(), "42");
    EXPECT_EQ(config().getUserPictureUrl(), "https://pictures.example/42.png");

    config().setTwitterToken("");
    EXPECT_TRUE(config().isTokenAvailable());  // the secret alone still counts
    config().setTwitterTokenSecret("");
    // The Google and Facebook tokens are each set and emptied in turn, so the false expected at
    // the end shows that none of the values used here still counts as a sign-in.
    config().setGoogleToken("g");
    EXPECT_EQ(config().getGoogleToken(), "g");
    config().setGoogleToken("");
    config().setFacebookToken("f");
    EXPECT_EQ(config().getFacebookToken(), "f");
    config().setFacebookToken("");
    EXPECT_FALSE(config().isTokenAvailable());
    // With "unset" as the default, a missing key would give "unset". Signing out therefore
    // overwrites the token and leaves its key in the store.
    EXPECT_EQ(reopen().getStringForKey("tw_token", "unset"), "");
}

}  // namespace
