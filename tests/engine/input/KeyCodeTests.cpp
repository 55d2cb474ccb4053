// Key names as scripts write them, both ways.

#include "engine/input/KeyCode.h"

#include <gtest/gtest.h>

namespace {

// Each row is checked in both directions, so its name has to be the exact one that is written, not
// merely one that is accepted.
TEST(KeyCode, NamesReadAndWriteBothWays) {
    const struct {
        const char* name;
        engine::KeyCode code;
    } cases[] = {{"escape", engine::KeyCode::ESCAPE},
                 {"left", engine::KeyCode::LEFT_ARROW},
                 {"pageup", engine::KeyCode::PAGE_UP},
                 {"pagedown", engine::KeyCode::PAGE_DOWN},
                 {"b", engine::KeyCode::B},
                 {"7", engine::KeyCode::KEY_7}};
    for (const auto& c : cases) {
        EXPECT_EQ(engine::keyCodeFromName(c.name), c.code) << c.name;
        EXPECT_STREQ(engine::keyCodeName(c.code), c.name) << c.name;
    }
    EXPECT_EQ(engine::keyCodeFromName("PageDown"), engine::KeyCode::PAGE_DOWN) << "names ignore case";
    // The start of a longer name such as "pageup" does not match; the whole name is needed.
    EXPECT_EQ(engine::keyCodeFromName("page"), engine::KeyCode::UNKNOWN);
}

}  // namespace
