#include <gtest/gtest.h>

#include "engine/base/Math.h"

TEST(Math, SignedAngleBetweenVectors) {
    engine::Vec2 right(1, 0), up(0, 1);
    EXPECT_NEAR(right.getAngle(up), 1.5707964f, 1e-6f);
    EXPECT_NEAR(up.getAngle(right), -1.5707964f, 1e-6f);
}

#include "engine/base/XmlNesting.h"

TEST(XmlNesting, CountsOpenElementsAndIgnoresQuotedMarkup) {
    struct Case {
        const char* text;
        int limit;
        bool within;
    };
    const Case cases[] = {
        {"<a><b><c/></b></a>", 2, true},
        {"<a><b><c></c></b></a>", 2, false},
        {"<a x=\"/>\"><b y='>'><c>", 2, false},  // quoted "/>" and ">" do not close anything
        {"<?xml version=\"1.0\"?><!DOCTYPE plist><a/>", 1, true},
        {"<a><b", 1, true},  // unterminated: left to the parser
        // Closing tags inside a comment or CDATA must not lower the count.
        {"<a><!-- </a></a> --><b><c>", 2, false},
        {"<a><![CDATA[</a></a>]]><b><c>", 2, false},
        {"<a><!-- <x><y><z> --><b/></a>", 1, true},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::xmlNestingWithinLimit(c.text, c.limit), c.within) << c.text;
}
