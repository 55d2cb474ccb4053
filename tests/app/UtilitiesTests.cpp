// The shared helpers: exact arithmetic of the random functions, the clock, the camera matrix and the
// string coders.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/Utilities.h"
#include "engine/base/Clock.h"

namespace {

TEST(Utilities, RoundFloatIsFloorOfXPlusHalf) {
    struct Case {
        float x, expected;
    } cases[] = {{2.5f, 3.f},
                 {-2.5f, -2.f},
                 {-2.6f, -3.f},
                 {1.49f, 1.f},
                 {0.f, 0.f},
                 // 0.49999997 + 0.5 rounds to 1 in single precision: the formula, not std::round.
                 {0.49999997f, 1.f}};
    for (const Case& c : cases) EXPECT_EQ(roundFloat(c.x), c.expected) << c.x;
}

TEST(Utilities, RandomFunctionsUseTheGeneratorInOrder) {
    srand48(42);
    long d[6];
    for (long& v : d) v = lrand48();

    srand48(42);
    engine::Color3B colour = randomColor();
    EXPECT_EQ(colour, engine::Color3B(static_cast<uint8_t>(d[0] % 255), static_cast<uint8_t>(d[1] % 255),
                                      static_cast<uint8_t>(d[2] % 255)));
    float x = 6.4f;
    EXPECT_EQ(randomFloat(x), static_cast<float>(d[3]) / (2.1474836e9f / (x + x)) - x);
    EXPECT_EQ(randomInt(10), static_cast<int>(d[4] % 21 - 10));
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    EXPECT_EQ(generateRandomString(1), std::string(1, alphabet[static_cast<size_t>(d[5] % 62)]));
}

TEST(Utilities, RandomRanges) {
    srand48(7);
    int maxComponent = 0;
    float low = 1.f, high = -1.f;
    for (int i = 0; i < 20000; ++i) {
        EXPECT_EQ(randomInt(0), 0);
        engine::Color3B c = randomColor();
        maxComponent = std::max({maxComponent, int(c.r), int(c.g), int(c.b)});
        float f = randomFloat(1.f);
        low = std::min(low, f);
        high = std::max(high, f);
        int n = randomInt(3);
        ASSERT_GE(n, -3);
        ASSERT_LE(n, 3);
    }
    EXPECT_EQ(maxComponent, 254);  // reached, and 255 never
    EXPECT_GE(low, -1.f);
    EXPECT_LT(high, 1.f);
    EXPECT_LT(low, -0.99f);
    EXPECT_GT(high, 0.99f);

    EXPECT_EQ(generateRandomString(0), "");
    std::string s = generateRandomString(500);
    ASSERT_EQ(s.size(), 500u);
    for (char c : s) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
}

TEST(Utilities, MillisecondClockDifferencesSurviveTheWrap) {
    // Far enough from the clock's start that seconds × 1000 no longer fits 32 bits.
    engine::Clock::useVirtualClock(true, 3'000'000'000'000);
    int32_t before = getCurrentTimeInMilliSeconds();
    engine::Clock::advance(0.25);
    int32_t after = getCurrentTimeInMilliSeconds();
    engine::Clock::advance(0.0004);
    int32_t rounded = getCurrentTimeInMilliSeconds();
    engine::Clock::advance(0.0002);  // 0.6 ms past: rounds up
    int32_t roundedUp = getCurrentTimeInMilliSeconds();
    engine::Clock::useVirtualClock(false);

    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(after) - static_cast<uint32_t>(before)), 250);
    EXPECT_EQ(static_cast<uint32_t>(rounded) - static_cast<uint32_t>(after), 0u);
    EXPECT_EQ(static_cast<uint32_t>(roundedUp) - static_cast<uint32_t>(after), 1u);
    EXPECT_EQ(static_cast<uint32_t>(before), static_cast<uint32_t>(3'000'000'000'000 / 1000));
}

TEST(Utilities, LookAtDrawsTheTargetAtTheCentreWithTheDirectionUp) {
    const engine::Vec2 centre(640.f, 360.f);
    const engine::Vec2 offset(-1500.f, 250.f);
    const engine::Vec2 directions[] = {{0.f, 1.f}, {1.f, 0.f}, {-1.f, -1.f}, {0.3f, -2.f}, {-5.f, 0.1f}};
    for (const engine::Vec2& direction : directions) {
        engine::Mat4 m;
        makeLookAt(offset, centre, direction, m);
        engine::Vec2 target = m.transformPoint(offset + centre);
        EXPECT_NEAR(target.x, centre.x, 1e-2f);
        EXPECT_NEAR(target.y, centre.y, 1e-2f);
        engine::Vec2 ahead = m.transformPoint(offset + centre + direction.getNormalized() * 100.f) - target;
        EXPECT_NEAR(ahead.x, 0.f, 1e-2f) << direction.x << "," << direction.y;
        EXPECT_NEAR(ahead.y, 100.f, 1e-2f) << direction.x << "," << direction.y;
    }
}

TEST(Utilities, UriEncodeAndDecode) {
    struct Case {
        std::string plain, encoded;
    } encodeCases[] = {{"a b-c", "a%20b%2Dc"},
                       {"AZaz09", "AZaz09"},
                       {"._~", "%2E%5F%7E"},
                       {"\xC3\xA4", "%C3%A4"},
                       {std::string("\0\x7F", 2), "%00%7F"},
                       {"", ""}};
    for (const Case& c : encodeCases) {
        EXPECT_EQ(uriEncode(c.plain), c.encoded) << c.plain;
        EXPECT_EQ(uriDecode(c.encoded), c.plain) << c.encoded;
    }
    struct DecodeCase {
        std::string in, out;
    } decodeCases[] = {{"%41%4", "A%4"}, {"100%", "100%"}, {"%zz", "%zz"}, {"a+b", "a+b"},    {"%4a%4A", "JJ"},
                       {"%%41", "%A"},   {"%4", "%4"},     {"%", "%"},     {"%g1%41", "%g1A"}};
    for (const DecodeCase& c : decodeCases) EXPECT_EQ(uriDecode(c.in), c.out) << c.in;
}

TEST(Utilities, QueryStringMatchesTheRegularExpression) {
    using Map = std::map<std::string, std::string>;
    struct Case {
        std::string text;
        Map expected;
    } cases[] = {
        {"page?name=ab%2B&user_id=7&name=c", {{"name", "c"}, {"user_id", "7"}}},
        {"https://host/login.jsp?token=a=b&x=", {{"token", "a=b"}, {"x", ""}}},
        {"k+%=v&&=w&-=z&_=u", {{"k+%", "v"}, {"_", "u"}}},
        {"a-b=1&c d=2", {{"b", "1"}, {"d", "2"}}},
        {"no pairs here", {}},
        {"=lead", {}},
        {"x=\xC3\xA4&\xC3\xA4y=2", {{"x", "\xC3\xA4"}, {"y", "2"}}},
    };
    // Each expected map is what std::regex finds with the same expression.
    for (const Case& c : cases) EXPECT_EQ(parseQueryString(c.text), c.expected) << c.text;
    // Long input: no recursion that grows with it.
    std::string huge = "k=" + std::string(1'000'000, 'v');
    EXPECT_EQ(parseQueryString(huge).at("k").size(), 1'000'000u);
}

TEST(Utilities, ReplaceAllNeverRescansWhatItInserted) {
    struct Case {
        std::string text, from, to, expected;
    } cases[] = {{"aaa", "a", "aa", "aaaaaa"},
                 {"abab", "ab", "b", "bb"},
                 {"xyz", "q", "r", "xyz"},
                 {"aaaa", "aa", "a", "aa"},
                 {"abc", "abc", "", ""}};
    for (Case c : cases) {
        replaceAll(c.text, c.from, c.to);
        EXPECT_EQ(c.text, c.expected) << c.from << " -> " << c.to;
    }
}

TEST(Utilities, EliminateSpecialCharsRewritesLatin1AndLeavesUtf8Alone) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Gr\xF6\xDF"
         "e",
         "Groese"},                                         // ISO 8859-1 "Größe"
        {"\xE4\xF6\xFC\xC4\xD6\xDC\xDF", "aeoeueAeOeUes"},  // all seven
        {"Gr\xC3\xB6\xC3\x9F"
         "e",
         "Gr\xC3\xB6\xC3\x9F"
         "e"},  // UTF-8 "Größe" unchanged
        {"\xC4\x87"
         "mil",
         "\xC4\x87"
         "mil"},                           // UTF-8 "ć": 0xC4 is its lead byte
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},  // a three-byte sequence led by 0xE4
        {"\xE4\xB8", "ae\xB8"},            // incomplete: Latin-1 after all
        {"K\xDC", "KUe"},                  // at the very end
        {"\xDC\xDF", "Ues"},               // a lead byte followed by no continuation
        {"plain", "plain"},
        {"", ""},
    };
    for (Case c : cases) {
        std::string text = c.in;
        eliminateSpecialChars(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

}  // namespace

namespace {

TEST(Utilities, ShortenTextCutsAtACharacterBoundaryAndAddsDots) {
    struct Case {
        std::string text;
        size_t bytes;
        std::string expected;
    } cases[] = {
        {"", 16, ""},
        {"Sixteen bytes!!!", 16, "Sixteen bytes!!!"},                              // exactly 16: whole
        {"Seventeen bytes!!", 16, "Seventeen bytes!..."},                          // 17: 16 and the dots
        {"Fifteen bytes..\xC3\xA4", 17, "Fifteen bytes..\xC3\xA4"},                // ä as bytes 16 and 17: whole in 17
        {"Fifteen bytes..\xC3\xA4", 16, "Fifteen bytes....."},                     // the cut would split ä: it goes
        {"Fourteen byte.\xE2\x82\xAC", 16, "Fourteen byte...."},                   // € (3 bytes) from byte 15 to 17
        {"Twelve bytes\xF0\x9F\x98\x80x", 16, "Twelve bytes\xF0\x9F\x98\x80..."},  // 😀 ends exactly at 16
        {"Thirteen byte\xF0\x9F\x98\x80", 16, "Thirteen byte..."},  // 😀 from byte 14 to 17: cut before it
    };
    for (const Case& c : cases) EXPECT_EQ(shortenText(c.text, c.bytes), c.expected) << c.text;
    // The cut keeps every character whole, so the result always decodes cleanly.
    EXPECT_EQ(shortenText("\xC3\xA4\xC3\xA4\xC3\xA4", 3), "\xC3\xA4...");
    // Stray continuation bytes (not UTF-8 at all) are cut where the limit says.
    EXPECT_EQ(shortenText("abc\x80\x80\x80\x80\x80", 5), "abc\x80\x80...");
}

}  // namespace
