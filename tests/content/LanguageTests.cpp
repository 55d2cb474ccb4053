// The two language files: both readable, the same keys, every key the game looks up.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Catalogue.h"
#include "ContentCheck.h"

namespace {

using content::assetPath;

// Every key a screen looks up by name. The stage keys ("stagetitle" + n, "stage" + n) are
// added per stage of the catalogue.
const char* const kKeys[] = {
    "webview_loading",
    "own_record_label",
    "ingame_ghost_none",
    "ingame_ghost_selected",
    "ingame_ghost_time",
    "record_list_failed_connection",
    "record_list_no_records_found",
    "record_new",
    "record_share",
    "record_finished",
    "record_upload_waiting",
    "record_like_and_follow",
    "record_broken_share",
    "record_broken_text1",
    "record_broken_text2",
    "record_twitter_text1",
    "record_twitter_text2",
    "record_twitter_text3",
    "record_twitter_text4",
    "record_twitter_text5",
    "login_dialog_failed_connectivity",
    "login_dialog_failed_loading",
    "login_dialog_login_failed",
    "login_dialog_login_successful",
    "screen_connect",
    "social_connect",
    "social_login",
    "social_logout",
    "social_not_logged_in",
    "stage",
    "stagetitle",
    "options",
    "options_description",
    "options_prerender",
    "players",
    "trails",
    "particles",
    "help_boost_description",
    "help_lower_description",
    "help_pause_description",
    "help_time_description",
    "help_upper_description",
    "credits_art",
    "credits_developers",
    "credits_font",
    "level_loading_progress",
    "level_loading_failed",
    "level_cannot_be_played",
    "level_cannot_be_played_because",
    "level_result_record_broken",
    "level_result_line",
    "level_result_one_star",
    "level_result_stars",
    "level_result_unknown_level",
    "level_result_restart_hint",
    // the menus' options card
    "options_music",
    "options_sound",
    // the cosmetics items
    "shop_equip",
    "shop_equipped",
    "shop_empty",
};

// One language file sorted by kind of value: texts with their keys, and just the keys of
// everything else. While parsed is false, both containers are empty.
struct LanguageFile {
    std::string name;
    bool parsed = false;
    std::map<std::string, std::string> strings;
    std::vector<std::string> notStrings;
};

// Never fails outright: an unreadable file, broken JSON and a root that is no object all come back
// with parsed false, so tests must check that flag before they trust the strings.
LanguageFile load(const std::string& name) {
    LanguageFile file;
    file.name = name;
    auto text = content::readText(assetPath("Language/" + name));
    if (!text) {
        return file;
    }
    rapidjson::Document document;
    document.Parse(text->c_str());
    // The object check has to come before the member loop, because RapidJSON allows MemberBegin
    // only on an object.
    if (document.HasParseError() || !document.IsObject()) {
        return file;
    }
    file.parsed = true;
    for (auto it = document.MemberBegin(); it != document.MemberEnd(); ++it) {
        // The length is passed along, so a key or text with a zero character inside is not cut
        // short.
        const std::string key(it->name.GetString(), it->name.GetStringLength());
        if (it->value.IsString()) {
            // If a key stands twice in the file, the later text replaces the earlier one without a
            // message.
            file.strings[key] = std::string(it->value.GetString(), it->value.GetStringLength());
        } else {
            file.notStrings.push_back(key);
        }
    }
    return file;
}

// Joins the fixed list with the numbered stage keys, counted from 0. Five stages add ten keys,
// "stagetitle0" to "stagetitle4" and "stage0" to "stage4".
std::set<std::string> requiredKeys() {
    std::set<std::string> keys(std::begin(kKeys), std::end(kKeys));
    // The parse result is not looked at here. A catalogue without stages adds no keys, which the
    // size check in HasEveryKeyTheGameLooksUp notices.
    const auto catalogue = content::readCatalogue(assetPath("Configuration.xml"));
    for (size_t i = 0; i < catalogue.stageNames.size(); ++i) {
        keys.insert("stagetitle" + std::to_string(i));
        keys.insert("stage" + std::to_string(i));
    }
    return keys;
}

// Every key the game's code looks up as a literal, LanguageManager's getStringForKey("key") (the
// store's readers take a default as well, so the single argument tells them apart).
std::set<std::string> keysLiteralInTheCode() {
    std::set<std::string> keys;
    // The opening quote is part of the search text, so calls that pass a variable are passed over.
    // This is a plain text search: a call inside a comment counts too.
    const std::string call = "getStringForKey(\"";
    const std::filesystem::path src = std::filesystem::path(INKSTRIDE_SOURCE_DIR) / "src";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string code = text.str();
        for (size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
            const size_t begin = at + call.size();
            const size_t end = code.find('"', begin);
            // A bracket must follow the closing quote directly. getStringForKey("options") is
            // taken; getStringForKey("stage" + n) is not, since its key is only complete at run
            // time.
            if (end != std::string::npos && end + 1 < code.size() && code[end + 1] == ')')
                keys.insert(code.substr(begin, end - begin));
        }
    }
    return keys;
}

// The parameter is the name of a language file, so each TEST_P below runs once per file.
class LanguageFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(LanguageFiles, IsOneFlatObjectOfTexts) {
    const LanguageFile file = load(GetParam());
    ASSERT_TRUE(file.parsed) << GetParam() << " does not parse as a JSON object";
    // Nested objects, arrays, numbers and the like are gathered in notStrings, so a failure names
    // all their keys at once.
    EXPECT_TRUE(file.notStrings.empty()) << "not a text: " << ::testing::PrintToString(file.notStrings);
    for (const auto& [key, value] : file.strings) {
        EXPECT_FALSE(value.empty()) << key << " is empty";
    }
}

TEST_P(LanguageFiles, HasEveryKeyTheGameLooksUp) {
    const LanguageFile file = load(GetParam());
    ASSERT_TRUE(file.parsed);
    // Each stage adds two keys to those in kKeys, so the size check below already holds with a
    // single stage.
    const auto keys = requiredKeys();
    // Five stages in the shipped catalogue: without them the stage keys would not be checked.
    ASSERT_GE(keys.size(), std::size(kKeys) + 2);
    for (const auto& key : keys) {
        EXPECT_EQ(file.strings.count(key), 1u) << GetParam() << " lacks " << key;
    }
}

TEST_P(LanguageFiles, HasEveryKeyTheCodeNamesLiterally) {
    const LanguageFile file = load(GetParam());
    ASSERT_TRUE(file.parsed);
    // An empty set would let the loop at the end pass without checking anything, so two keys known
    // to be in the code are asked for first.
    const auto keys = keysLiteralInTheCode();
    // The title screen, the options card and the credits look theirs up so: the scan sees the code.
    ASSERT_EQ(keys.count("screen_connect"), 1u);
    ASSERT_EQ(keys.count("options_music"), 1u);
    for (const auto& key : keys) EXPECT_EQ(file.strings.count(key), 1u) << GetParam() << " lacks " << key;
}

TEST_P(LanguageFiles, TweetTextsCanGoIntoTheAddressAsTheyAre) {
    const LanguageFile file = load(GetParam());
    ASSERT_TRUE(file.parsed);
    // The texts are numbered from 1 to 5, in step with the record_twitter_text entries in kKeys.
    for (int n = 1; n <= 5; ++n) {
        const std::string key = "record_twitter_text" + std::to_string(n);
        // Fatal on purpose: the at() calls that follow would throw on a missing key.
        ASSERT_EQ(file.strings.count(key), 1u) << key;
        // The stored text itself must be encoded already: "New%20record" passes, "New record"
        // fails on the space, and so does an umlaut written as it is.
        EXPECT_TRUE(content::isReadyForAddress(file.strings.at(key)))
            << key << " = '" << file.strings.at(key) << "' must be percent-encoded";
    }
}

// Names the runs "en" and "de". The file name cannot be used whole, because GoogleTest takes only
// letters, digits and underscores in a test name and "en.json" has a dot.
INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFiles, ::testing::Values("en.json", "de.json"),
                         [](const auto& test) { return std::string(test.param).substr(0, 2); });

// A plain TEST, as it needs both files at once. The parameterised tests run under
// "Shipped/LanguageFiles", so the shared name does not mix the two kinds.
TEST(LanguageFiles, EnglishAndGermanCarryTheSameKeys) {
    const LanguageFile en = load("en.json");
    const LanguageFile de = load("de.json");
    ASSERT_TRUE(en.parsed && de.parsed);
    // Both directions are needed: this loop finds keys that German lacks, the next one those that
    // English lacks. Only keys with a text are compared, since the others are not in strings.
    for (const auto& [key, value] : en.strings) {
        EXPECT_EQ(de.strings.count(key), 1u) << "de.json lacks " << key;
    }
    for (const auto& [key, value] : de.strings) {
        EXPECT_EQ(en.strings.count(key), 1u) << "en.json lacks " << key;
    }
}

}  // namespace
