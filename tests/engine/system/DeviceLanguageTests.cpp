/*
 * Checks how a locale name is reduced to a two-letter language, which environment variable
 * decides, and how an override takes precedence.
 */
#include <gtest/gtest.h>

#include "engine/system/DeviceLanguage.h"
#include "support/ScopedEnv.h"

using testsupport::ScopedEnv;

TEST(DeviceLanguage, LanguagePartOfALocaleName) {
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de"}, {"de", "de"},           {"EN_us", "en"}, {"fr_FR@euro", "fr"}, {"pt-BR", "pt"},
        {"C", "en"},           {"C.UTF-8", "en"},      {"POSIX", "en"}, {"", "en"},           {"deu_DE", "en"},
        {"d1_DE", "en"},       {"\xc3\xa9s_ES", "en"},
    };
    // Names whose language part is not exactly two ASCII letters, such as "deu" or "d1", fall back
    // to "en"; capitals are lowered.
    for (const auto& [locale, language] : cases) {
        EXPECT_EQ(engine::languageFromLocale(locale), language) << locale;
    }
}

TEST(DeviceLanguage, FirstSetVariableDecides) {
    // Starts with the three variables unset so that the machine's own locale cannot leak in.
    ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", nullptr);
    EXPECT_EQ(engine::deviceLanguage(), "en");
    {
        ScopedEnv l("LANG", "de_DE.UTF-8");
        EXPECT_EQ(engine::deviceLanguage(), "de");
        ScopedEnv m("LC_MESSAGES", "fr_FR.UTF-8");
        EXPECT_EQ(engine::deviceLanguage(), "fr");
        ScopedEnv a("LC_ALL", "it_IT");
        EXPECT_EQ(engine::deviceLanguage(), "it");
        ScopedEnv emptyAll("LC_ALL", "");  // empty counts as unset
        EXPECT_EQ(engine::deviceLanguage(), "fr");
    }
    ScopedEnv c("LANG", "C");
    EXPECT_EQ(engine::deviceLanguage(), "en");
}

TEST(DeviceLanguage, OverrideWinsUntilCleared) {
    ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    ASSERT_TRUE(engine::setDeviceLanguageOverride("EN"));
    EXPECT_EQ(engine::deviceLanguage(), "en");
    // A refused override leaves the earlier "EN" in force.
    for (const char* bad : {"english", "e", "e1", "en_US"}) {
        EXPECT_FALSE(engine::setDeviceLanguageOverride(bad)) << bad;
        EXPECT_EQ(engine::deviceLanguage(), "en") << bad;
    }
    // An empty string removes the override, which would otherwise also reach later tests.
    ASSERT_TRUE(engine::setDeviceLanguageOverride(""));
    EXPECT_EQ(engine::deviceLanguage(), "de");
}
