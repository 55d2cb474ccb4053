// Configuration.xml as the game's reader walks it, and the level files it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Catalogue.h"

namespace {

namespace fs = std::filesystem;
using content::assetPath;

// The test covers two separate faults: a file that does not parse, and one that parses but leaves
// entries in the catalogue's list of problems.
TEST(Configuration, ParsesAndHoldsEveryTuningValue) {
    const auto catalogue = content::readCatalogue(assetPath("Configuration.xml"));
    ASSERT_TRUE(catalogue.parsed) << catalogue.parseError;
    // The whole list is printed, so one run names each problem found and not just the first.
    EXPECT_TRUE(catalogue.problems.empty()) << ::testing::PrintToString(catalogue.problems);
}

TEST(Configuration, CatalogueHasStagesAndLevels) {
    const auto catalogue = content::readCatalogue(assetPath("Configuration.xml"));
    ASSERT_TRUE(catalogue.parsed) << catalogue.parseError;
    EXPECT_FALSE(catalogue.stageNames.empty());
    EXPECT_FALSE(catalogue.levels.empty());
    // A set drops duplicates, so a repeated name makes it smaller than the list: A, B, A gives 2
    // against 3.
    std::set<std::string> stages(catalogue.stageNames.begin(), catalogue.stageNames.end());
    EXPECT_EQ(stages.size(), catalogue.stageNames.size()) << "stage names double as folder names";
}

TEST(Configuration, EveryLevelOfTheCatalogueHasItsFile) {
    const auto catalogue = content::readCatalogue(assetPath("Configuration.xml"));
    ASSERT_TRUE(catalogue.parsed) << catalogue.parseError;
    for (const auto& level : catalogue.levels) {
        // The path is built from world, stage and file. The level's name is no part of it and is
        // only used in the message.
        const std::string path = "Levels/" + level.world + "/" + level.stage + "/" + level.file + ".svg";
        EXPECT_TRUE(fs::is_regular_file(assetPath(path))) << level.name << ": " << path << " is missing";
    }
}

TEST(Configuration, EveryLevelFileIsInTheCatalogue) {
    const auto catalogue = content::readCatalogue(assetPath("Configuration.xml"));
    ASSERT_TRUE(catalogue.parsed) << catalogue.parseError;
    std::set<fs::path> listed;
    for (const auto& level : catalogue.levels) {
        // Built from the same assetPath("Levels") root as the walk below, because paths in a set
        // are compared by their spelling and not by the file they lead to.
        listed.insert(fs::path(assetPath("Levels")) / level.world / level.stage / (level.file + ".svg"));
    }
    // The directory iterator throws on a missing folder; this check ends the test with a plain
    // failure first.
    ASSERT_TRUE(fs::is_directory(assetPath("Levels")));
    for (const auto& entry : fs::recursive_directory_iterator(assetPath("Levels"))) {
        if (entry.is_regular_file() && entry.path().extension() == ".svg") {
            EXPECT_EQ(listed.count(entry.path()), 1u) << entry.path() << " is not in the catalogue";
        }
    }
}

}  // namespace
