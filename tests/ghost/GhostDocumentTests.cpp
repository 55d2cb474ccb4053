/*
 * Checks the JSON text of a recorded ghost in both directions. The writer must print numbers
 * exactly as printf's %g does in the C locale, and the reader must accept what the writer produces
 * while refusing, with a reason, samples that cannot be replayed. Expected numbers come from fixed
 * tables or from printf itself. The last test switches the locale of the whole process and puts it
 * back before it checks anything.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ghost/GhostDocument.h"
#include "support/TestSupport.h"

namespace {

// Follows the current locale, unlike the writer. useCommaLocale below depends on this to see
// whether the decimal comma is in effect.
std::string printfG(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

// Puts the same value into the time, both coordinates and the rotation, so one call covers all
// four number fields.
std::string oneSample(float value) { return writeGhostDocument({GhostPosition(value, value, value, value, false)}); }

TEST(GhostDocumentWriter, WritesTheExactTextOfTwoSamples) {
    const std::string text = writeGhostDocument(
        {GhostPosition(0.f, 120.f, 340.f, -90.f, false), GhostPosition(0.216667f, 131.5f, 340.f, -90.f, true)});
    EXPECT_EQ(text,
              "{\"ghost\":[{\"t\":0,\"x\":120,\"y\":340,\"r\":-90,\"b\":false},"
              "{\"t\":0.216667,\"x\":131.5,\"y\":340,\"r\":-90,\"b\":true}]}");
}

// The writer accepts an empty recording, but the reader refuses the resulting text because there
// is nothing to replay.
TEST(GhostDocumentWriter, NoSamplesGiveAnEmptyArray) { EXPECT_EQ(writeGhostDocument({}), "{\"ghost\":[]}"); }

TEST(GhostDocumentWriter, NumbersArePrintedAsPrintfG) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {1234.5678f, "1234.57"},  // six significant digits
        {0.2f, "0.2"},            // the float's widening error is rounded away
        {100000.f, "100000"},     // no trailing point
        {1000000.f, "1e+06"},     // exponent from 10^6
        {1234567.f, "1.23457e+06"},
        {0.0001f, "0.0001"},
        {0.00001f, "1e-05"},  // and below 10^-4
        {-0.5f, "-0.5"},
        {-0.f, "-0"},
        {16777216.f, "1.67772e+07"},
        {3.f, "3"},
    };
    for (const Case& c : cases) {
        // Tests the expected text against printf first, so a mistake in the table is not blamed on
        // the writer.
        EXPECT_EQ(printfG(c.value), c.text) << "the table itself is wrong for " << c.text;
        const std::string n = c.text;
        EXPECT_EQ(oneSample(c.value),
                  "{\"ghost\":[{\"t\":" + n + ",\"x\":" + n + ",\"y\":" + n + ",\"r\":" + n + ",\"b\":false}]}");
    }
}

TEST(GhostDocumentWriter, AgreesWithPrintfOverManyValues) {
    // Powers of ten from 1e-7 to 1e9 times a spread of mantissas, both signs: the %g switch points,
    // rounding of the sixth digit and trailing-zero removal are all crossed.
    for (int e = -7; e <= 9; ++e) {
        // 9.999995 rounds up to 10 at six digits while 9.999994 stays at 9.99999. Times 10^5 the
        // first becomes 999999.5, which rounds to a million and so also switches to the exponent
        // form, 1e+06.
        for (float m : {1.f, 1.5f, 9.999995f, 9.999994f, 3.14159265f, 1.0000005f, 7.25f}) {
            for (float sign : {1.f, -1.f}) {
                const float v = sign * m * std::pow(10.f, static_cast<float>(e));
                const std::string doc = oneSample(v);
                const std::string expected = "{\"t\":" + printfG(v) + ",";
                // The text before the first sample's brace is ten characters long. The comma at
                // the end of the expected text makes sure that the whole number is compared and
                // not just its beginning.
                ASSERT_EQ(doc.substr(10, expected.size()), expected) << v;
            }
        }
    }
}

TEST(GhostDocumentReader, ReadsWhatTheWriterWrote) {
    // The values need no more than six significant digits, so they survive the trip exactly.
    // Something like 1234.5678 would come back as 1234.57.
    const std::vector<GhostPosition> samples = {GhostPosition(0.f, 120.f, 340.f, -90.f, false),
                                                GhostPosition(0.2f, 131.5f, -12.25f, 179.5f, true),
                                                GhostPosition(0.4f, 1234.5f, 0.f, -180.f, false)};
    auto read = readGhostDocument(writeGhostDocument(samples));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, samples);
}

TEST(GhostDocumentReader, AcceptsIntegersWhiteSpaceOtherMembersAndAnyOrder) {
    auto read = readGhostDocument(
        " { \"version\" : 2, \"ghost\" : [ {\"b\":true, \"r\":45, \"y\":-2, \"x\":1e2, \"t\":0, \"extra\":null},"
        "{\"t\":0.5,\"x\":3,\"y\":4,\"r\":5,\"b\":\"true\"}, {\"t\":0.5,\"x\":3,\"y\":4,\"r\":5} ] } \n");
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 3u);
    // The members come in reverse order here, with 1e2 for x and an unknown member at the end, so
    // values must be found by name and not by position.
    EXPECT_EQ((*read)[0], GhostPosition(0.f, 100.f, -2.f, 45.f, true));
    // Only the literal true is a boost; a string or a missing member is not.
    EXPECT_FALSE((*read)[1].boost);
    EXPECT_FALSE((*read)[2].boost);
    // Two samples at the same time (a segment without duration) are in order.
    EXPECT_EQ((*read)[2].time, 0.5f);
}

TEST(GhostDocumentReader, RejectsDocumentsThatCannotBeReplayed) {
    struct Case {
        const char* text;
        const char* why;
    };
    // Each text breaks one rule and is otherwise well formed, so a case cannot pass because of
    // some other mistake in it.
    const Case cases[] = {
        {"", "empty text"},
        {"{\"ghost\":[{\"t\":0,\"x\":1,\"y\":2,\"r\":3,\"b\":false}]", "truncated"},
        {"{\"ghost\":[{\"t\":0,\"x\":1,\"y\":2,\"r\":3,\"b\":false}]} x", "trailing text"},
        {"[{\"t\":0,\"x\":1,\"y\":2,\"r\":3,\"b\":false}]", "root is an array"},
        {"\"ghost\"", "root is a string"},
        {"{}", "no ghost member"},
        {"{\"ghost\":{\"t\":0}}", "ghost is not an array"},
        {"{\"ghost\":[]}", "empty array"},
        {"{\"ghost\":[5]}", "element is not an object"},
        {"{\"ghost\":[{\"x\":1,\"y\":2,\"r\":3}]}", "missing t"},
        {"{\"ghost\":[{\"t\":0,\"x\":\"1\",\"y\":2,\"r\":3}]}", "x is a string"},
        {"{\"ghost\":[{\"t\":0,\"x\":1,\"y\":null,\"r\":3}]}", "y is null"},
        {"{\"ghost\":[{\"t\":0,\"x\":1,\"y\":2,\"r\":true}]}", "r is a bool"},
        {"{\"ghost\":[{\"t\":0,\"x\":1e39,\"y\":2,\"r\":3}]}", "x beyond float"},
        {"{\"ghost\":[{\"t\":0,\"x\":3e38,\"y\":2,\"r\":3}]}", "x beyond the bound of coordinates"},
        {"{\"ghost\":[{\"t\":0,\"x\":1,\"y\":-1000001,\"r\":3}]}", "y beyond the bound"},
        {"{\"ghost\":[{\"t\":0,\"x\":1,\"y\":2,\"r\":1e7}]}", "r beyond the bound"},
        {"{\"ghost\":[{\"t\":0,\"x\":1,\"y\":2,\"r\":3},{\"t\":1e30,\"x\":1,\"y\":2,\"r\":3}]}", "t beyond the bound"},
        {"{\"ghost\":[{\"t\":0,\"x\":NaN,\"y\":2,\"r\":3}]}", "NaN is no JSON"},
        {"{\"ghost\":[{\"t\":0,\"x\":1,\"y\":2,\"r\":3},{\"t\":0.4,\"x\":1,\"y\":2,\"r\":3},"
         "{\"t\":0.2,\"x\":1,\"y\":2,\"r\":3}]}",
         "out of time order"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(readGhostDocument(c.text, &reason).has_value()) << c.why;
        // The reason must be filled in for each refusal, whether the parser or a later check of
        // the values refused.
        EXPECT_FALSE(reason.empty()) << c.why;
    }
    // The bounds themselves are fine.
    EXPECT_TRUE(readGhostDocument("{\"ghost\":[{\"t\":0,\"x\":1000000,\"y\":-1000000,\"r\":-1e6}]}").has_value());
    using namespace std::string_literals;
    // The s suffix keeps the zero character and the text behind it; a plain C string would end
    // there. The part before the zero is accepted on its own, so the refusal of the whole shows
    // that the reader goes by the string's length.
    const std::string withZero = "{\"ghost\":[{\"t\":0,\"x\":1,\"y\":2,\"r\":3}]}\0junk"s;
    ASSERT_TRUE(readGhostDocument(withZero.substr(0, withZero.find('\0'))).has_value());
    EXPECT_FALSE(readGhostDocument(withZero).has_value());
}

// A parser that calls itself for each bracket without a limit would run out of stack here and take
// the whole test program down.
TEST(GhostDocumentReader, SurvivesDeepNesting) {
    std::string deep(200000, '[');
    EXPECT_FALSE(readGhostDocument(deep).has_value());
    // The brackets are balanced this time, so the text is valid JSON. It must be refused for its
    // depth or its content, not for being cut short.
    std::string nested = "{\"ghost\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(readGhostDocument(nested).has_value());
}

// A locale with a decimal comma, compiled for this test (the system may have none installed).
bool useCommaLocale() {
    const std::string dir = engine::test::makeTempDir("ghost-locale");
    const std::string command = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) > 1) return false;  // 1: warnings only
    // Tells the C library where to find compiled locales, so it must be set before setlocale looks
    // for the name.
    setenv("LOCPATH", dir.c_str(), 1);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return false;
    // Being able to set the locale is not enough: the comma must really appear in printed numbers,
    // or the comparison would prove nothing.
    return printfG(0.5f) == "0,5";
}

TEST(GhostDocumentLocale, ADecimalCommaLocaleChangesNothing) {
    const std::vector<GhostPosition> samples = {GhostPosition(0.f, 120.5f, 340.25f, -90.5f, false),
                                                GhostPosition(0.216667f, 1234.57f, 1e-05f, 1e+06f, true)};
    // Written before the locale changes, as the reference for the second text and as the input for
    // the reader.
    const std::string inC = writeGhostDocument(samples);
    const bool comma = useCommaLocale();
    const std::string inGerman = writeGhostDocument(samples);
    // Read while the comma locale is active. A reader that used the locale's number parsing would
    // stop at the point in 120.5.
    auto read = readGhostDocument(inC);
    // The locale and the variable belong to the whole process. They are put back before the skip
    // and the assertions, since either may leave the test early and later tests would then run
    // with the comma.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma could be made (localedef, locales package)";
    EXPECT_EQ(inGerman, inC);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ((*read)[1].x, 1234.57f);
}

}  // namespace
