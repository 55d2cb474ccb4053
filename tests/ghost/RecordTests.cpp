/*
 * Checks the values that describe a run and a player: what a Record and a User hold by default,
 * that copies keep their fields, and how the level time, stored as text, is read as a number. A
 * time that can't be read counts as 0.
 */
#include <gtest/gtest.h>

#include "ghost/Record.h"
#include "ghost/User.h"

namespace {

TEST(Record, DefaultIsEmptyAndCarriesNoGhost) {
    Record record;
    EXPECT_EQ(record, Record("", "", "", "", "", "", ""));
    EXPECT_TRUE(record.getGhost().empty());
    EXPECT_EQ(parseLevelTime(record.getLevelTime()), 0.0);
}

TEST(Record, KeepsItsSevenTextsInOrderAndCopies) {
    Record record("0", "Anna", "w", "s", "l", "12.5", "{\"ghost\":[]}");
    Record copy = record;
    Record assigned;
    assigned = record;
    for (const Record* r : {&copy, &assigned}) {
        EXPECT_EQ(r->getRecordId(), "0");
        EXPECT_EQ(r->getName(), "Anna");
        EXPECT_EQ(r->getWorld(), "w");
        EXPECT_EQ(r->getStage(), "s");
        EXPECT_EQ(r->getLevel(), "l");
        EXPECT_EQ(r->getLevelTime(), "12.5");
        EXPECT_EQ(r->getGhost(), "{\"ghost\":[]}");
    }
}

TEST(Record, LevelTimeParsesLikeTheStandardConversion) {
    struct Case {
        const char* text;
        double value;
    };
    // The number at the front counts and the rest is ignored: "9.75s" gives 9.75, and "12,5" stops
    // at the comma with 12. Results that would not be finite, as for "inf" or "1e999", become 0
    // too.
    const Case cases[] = {
        {"12.5", 12.5}, {"12.500000", 12.5}, {"  7", 7.0}, {"+3.25", 3.25}, {"-1", -1.0},
        {"1e2", 100.0}, {"9.75s", 9.75},     {"abc", 0.0}, {"", 0.0},       {"+-2", 0.0},
        {"12,5", 12.0}, {"nan", 0.0},        {"inf", 0.0}, {"1e999", 0.0},  {".5", 0.5},
    };
    for (const Case& c : cases) EXPECT_EQ(parseLevelTime(c.text), c.value) << '"' << c.text << '"';
}

TEST(User, DefaultIsLoggedOutAndEmpty) {
    User user;
    EXPECT_FALSE(user.isLoggedIn());
    EXPECT_TRUE(user.getName().empty());
    EXPECT_TRUE(user.getPictureUrl().empty());
    EXPECT_TRUE(user.getService().empty());
}

TEST(User, KeepsItsFieldsAndAssignmentCopiesAll) {
    User user(true, "Anna", "https://example.invalid/a.png", "twitter");
    User other;
    // The target starts logged out and empty, so a field missed by the assignment would show
    // below.
    other = user;
    EXPECT_TRUE(other.isLoggedIn());
    EXPECT_EQ(other.getName(), "Anna");
    EXPECT_EQ(other.getPictureUrl(), "https://example.invalid/a.png");
    EXPECT_EQ(other.getService(), "twitter");
    EXPECT_EQ(other, user);
}

}  // namespace
