// Localised texts: the file a device language selects, lookups and what a broken file gives.

#include <gtest/gtest.h>

#include <memory>

#include "AppTestSupport.h"
#include "app/LanguageManager.h"
#include "engine/system/DeviceLanguage.h"
#include "engine/system/FileUtils.h"

namespace {

using apptest::LogCapture;

// Checks which JSON file a language code leads to, how lookups answer and what the shared instance
// holds. Some cases build a LanguageManager straight from text and look at that object alone.
// Others go through getInstance(), where state is shared: the texts read there outlast a change of
// device language, and an Override swaps them for as long as it lives. A lookup that finds no
// string answers with the key itself, and the missing-key and broken-file cases build on that.
TEST(LanguageManager, GermanSelectsGermanEverythingElseEnglish) {
    EXPECT_EQ(LanguageManager::languageFileFor("de"), "Language/de.json");
    for (const char* language : {"en", "fr", "es", ""}) {
        EXPECT_EQ(LanguageManager::languageFileFor(language), "Language/en.json") << language;
    }
}

TEST(LanguageManager, SharedInstanceReadsTheDeviceLanguagesFile) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::vector<std::string> saved = files->getSearchPaths();
    files->setSearchPaths({apptest::fixturesDir()});
    ASSERT_TRUE(engine::setDeviceLanguageOverride("de"));
    // The search paths and the override must be set before this call, because the texts stay fixed
    // once read. French maps to en.json, so a second read after the switch below would give
    // "Stage".
    LanguageManager* texts = LanguageManager::getInstance();
    EXPECT_EQ(texts->getStringForKey("stage"), "Etappe");
    // Fixed for the rest of the process.
    ASSERT_TRUE(engine::setDeviceLanguageOverride("fr"));
    EXPECT_EQ(LanguageManager::getInstance()->getStringForKey("stage"), "Etappe");
    ASSERT_TRUE(engine::setDeviceLanguageOverride(""));
    files->setSearchPaths(saved);
}

TEST(LanguageManager, LooksUpExactKeysAndLogsEachLookup) {
    LanguageManager texts(apptest::readText(apptest::fixturesDir() + "/Language/en.json"));
    ASSERT_TRUE(texts.hasParsed());
    LogCapture log;
    EXPECT_EQ(texts.getStringForKey("webview_loading"), "Loading \xE2\x80\xA6\nplease wait");
    EXPECT_EQ(log.count("key webview_loading"), 1);
    EXPECT_EQ(texts.getStringForKey("Stage"), "Stage");  // not "stage": the key comes back
    EXPECT_EQ(texts.getStringForKey("stage"), "Stage");
}

TEST(LanguageManager, MissingKeysGiveTheKeyAndAreReportedOnce) {
    LanguageManager texts(apptest::readText(apptest::fixturesDir() + "/Language/en.json"));
    LogCapture log;
    EXPECT_EQ(texts.getStringForKey("credits_font"), "credits_font");
    EXPECT_EQ(texts.getStringForKey("credits_font"), "credits_font");
    // The key exists in the file with a value of another type, and is answered and reported like a
    // missing one.
    EXPECT_EQ(texts.getStringForKey("count"), "count");  // not a string
    int reports = 0;
    // find() == 0 accepts only lines that begin with the report; each match adds 1.
    for (const std::string& line : log.lines()) reports += line.find("No text for the key credits_font") == 0;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(log.contains("No text for the key count"));
}

TEST(LanguageManager, BrokenFilesAreLoggedAndLookupsStillAnswer) {
    std::string deep(100000, '[');
    // In turn: an object without its closing brace, valid JSON whose root is an array, no text,
    // and unclosed nesting 100000 deep, which must end as a parse error rather than exhaust the
    // stack.
    for (const std::string& text : {std::string("{\"stage\": \"Stage\""), std::string("[\"stage\"]"), std::string(""),
                                    std::string("{\"a\": ") + deep}) {
        // The capture has to exist before the constructor runs, since that is where the error is
        // logged.
        LogCapture log;
        LanguageManager texts(text);
        EXPECT_FALSE(texts.hasParsed());
        EXPECT_EQ(log.count("language file parse error"), 1);
        EXPECT_EQ(texts.getStringForKey("stage"), "stage");
    }
}

}  // namespace

namespace {

TEST(LanguageManagerOverride, ATestsTextsAreTheOnesForItsScopeAndThePreviousOnesComeBack) {
    LanguageManager* shared = LanguageManager::getInstance();
    {
        LanguageManager::Override german(std::make_unique<LanguageManager>(R"({"stage":"Etappe"})"));
        EXPECT_EQ(LanguageManager::getInstance(), german.get());
        EXPECT_EQ(LanguageManager::getInstance()->getStringForKey("stage"), "Etappe");
        {
            // Overrides nest: the inner one hides the outer until its block ends, and the outer
            // one's texts then answer again.
            LanguageManager::Override english(std::make_unique<LanguageManager>(R"({"stage":"Stage"})"));
            EXPECT_EQ(LanguageManager::getInstance()->getStringForKey("stage"), "Stage");
        }
        EXPECT_EQ(LanguageManager::getInstance()->getStringForKey("stage"), "Etappe");
    }
    EXPECT_EQ(LanguageManager::getInstance(), shared);
}

}  // namespace
