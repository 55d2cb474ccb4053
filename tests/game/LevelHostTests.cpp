/*
 * Checks the host around a game layer: it starts the run, shows the result when the finish is
 * reached and starts over on a key. It also checks that indices outside the catalogue give no host
 * or scene, and that a result is worded in the player's language on screen but in English in the
 * log.
 */
#include "game/LevelHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/LanguageManager.h"
#include "engine/text/Label.h"
#include "game/GameFixture.h"
#include "game/GameLayer.h"

namespace {

using gametest::FRAME;

class LevelHostTest : public gametest::GameFixture {};

TEST_F(LevelHostTest, StartsTheRunAtOnceShowsTheResultAndPlaysAgainOnAKey) {
    LevelHost* levelHost = LevelHost::create(0, 0, 0, gametest::fixtureLevel("corridor_finish.svg"));
    ASSERT_NE(levelHost, nullptr);
    scene()->addChild(levelHost);
    GameLayer* layer = levelHost->getGameLayer();
    EXPECT_FALSE(layer->isPaused());

    input()->keyPressed(engine::KeyCode::R);  // nothing to restart before the finish
    frames(10);
    EXPECT_GT(layer->getCurrentLevelTime(), 0.1f);

    // No steering is sent, so the level has to lead the player to the finish by itself within 600
    // frames.
    ASSERT_GT(framesUntil([&] { return layer->getResultPopUp() != nullptr; }, 600), 0);
    engine::Node* popUp = layer->getResultPopUp();
    bool mentionsTheRecord = false;
    for (engine::Node* child : popUp->getChildren()) {
        if (auto* label = dynamic_cast<engine::Label*>(child))
            mentionsTheRecord |= label->getString().find("New record!") != std::string::npos;
    }
    EXPECT_TRUE(mentionsTheRecord);

    input()->keyPressed(engine::KeyCode::ENTER);
    // Checked without a frame in between: the key press itself must close the pop-up and reset the
    // run. The single frame afterwards shows that the clock began again from zero.
    EXPECT_EQ(layer->getResultPopUp(), nullptr);
    EXPECT_FALSE(layer->isPaused());
    EXPECT_FALSE(layer->isLevelFinished());
    frame();
    EXPECT_NEAR(layer->getCurrentLevelTime(), FRAME, 1e-6f);
}

TEST_F(LevelHostTest, RefusesALevelTheCatalogueDoesNotHave) {
    // Each call has one index out of range, too high or negative, and no file path that could
    // stand in for the catalogue's level.
    EXPECT_EQ(LevelHost::create(0, 99, 0), nullptr);
    EXPECT_EQ(LevelHost::create(0, 0, -1), nullptr);
    EXPECT_EQ(LevelHost::scene(3, 0, 0), nullptr);
}

// Binary mode keeps the bytes as they are. A file that can't be opened gives an empty string, not
// an error.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(LevelHostTest, TheResultTextSaysHowGoodTheRunWasInThePlayersLanguage) {
    struct Case {
        const char* language;
        RecordType type;
        int stars;
        const char* shown;
        const char* logged;
    };
    // Only the shown text changes with the language; the log line stays English. The star counts
    // cover the singular at 1 and the plural at 0, 2 and 3.
    const Case cases[] = {
        {"en", RecordType::RECORD_BROKEN, 1, "Record broken!\n2-3 in 12.35 s, 1 star",
         "Result: 2-3 in 12.35 s, 1 star, record broken"},
        {"en", RecordType::FINISHED, 3, "Finished!\n2-3 in 12.35 s, 3 stars",
         "Result: 2-3 in 12.35 s, 3 stars, finished"},
        {"en", RecordType::NEW_RECORD, 2, "New record!\n2-3 in 12.35 s, 2 stars",
         "Result: 2-3 in 12.35 s, 2 stars, new record"},
        {"de", RecordType::RECORD_BROKEN, 1, "Rekord gebrochen!\n2-3 in 12.35 s, 1 Stern",
         "Result: 2-3 in 12.35 s, 1 star, record broken"},
        {"de", RecordType::FINISHED, 3, "Geschafft!\n2-3 in 12.35 s, 3 Sterne",
         "Result: 2-3 in 12.35 s, 3 stars, finished"},
        {"de", RecordType::NEW_RECORD, 0, "Neuer Rekord!\n2-3 in 12.35 s, 0 Sterne",
         "Result: 2-3 in 12.35 s, 0 stars, new record"},
    };
    for (const Case& c : cases) {
        // Being a named local, the override lasts to the end of this pass and so covers both text
        // calls.
        LanguageManager::Override language(std::make_unique<LanguageManager>(
            readText(std::string(INKSTRIDE_ASSETS) + "/Language/" + c.language + ".json")));
        RunResult result;
        result.time = 12.345f;
        result.stars = c.stars;
        result.type = c.type;
        EXPECT_EQ(LevelHost::resultText(result, "2-3"), c.shown) << c.language;
        EXPECT_EQ(LevelHost::resultLogLine(result, "2-3"), c.logged) << c.language;
    }
    // A level's name that holds a placeholder's text is shown as it stands.
    RunResult result;
    // If the name went in before the other values were filled in, its "{time}" would turn into
    // 0.00. Time and type keep their defaults, which read as 0.00 and "Finished!", and no language
    // override is in force here.
    result.stars = 2;
    EXPECT_EQ(LevelHost::resultText(result, "{time} {stars}"), "Finished!\n{time} {stars} in 0.00 s, 2 stars");
}

}  // namespace
