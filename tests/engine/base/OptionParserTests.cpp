/*
 * Checks the command line parser by declaring one option of every kind, parsing lists of arguments
 * and looking at what was stored. Options write straight into variables given when they are
 * declared, or pass their values to a callback that can refuse them. A parse ends as a run, a
 * request for help or an error, and the error texts are compared word for word because users read
 * them. The last test calls the value readers on their own, without a parser.
 */
#include "engine/base/OptionParser.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using engine::OptionParser;

namespace {

// One parser with an option of every kind, and what it stored.
struct Declared {
    // The start values differ from what the tests pass in, so an option that was never stored
    // shows.
    bool verbose = false;
    std::string name = "unset";
    long count = 7;
    double rate = 0.5;
    std::vector<std::string> pair;
    bool pairGiven = false;
    std::string preset = "unset";
    std::vector<std::string> words;
    // The parser keeps references to the members above and callbacks that capture this, so a
    // Declared must stay where it was built and must not be copied.
    OptionParser parser{"tool", "COMMAND [options]"};

    Declared() {
        parser.flag("--verbose", "talk more", verbose);
        parser.text("--name", "TEXT", "a name", name);
        // Both limits are allowed values: 1 and 100 pass, 0 and 101 do not.
        parser.integer("--count", "N", "how many", count, 1, 100);
        // The lower limit itself is refused, the upper one is allowed: 0 is an error and 1 is
        // fine.
        parser.number("--rate", "S", "how fast", rate, 0.0, 1.0);
        // The callback's result is an error text, and an empty one means the values are accepted.
        // The last argument replaces the usual message when values are missing. The false says
        // that the last value may not be left out.
        parser.option(
            "--pair", {"A", "B"}, false, "two values",
            [this](const std::vector<std::string>& values) {
                pair = values;
                pairGiven = true;
                return values[0] == values[1] ? std::string("--pair needs two different values") : std::string();
            },
            "--pair needs A and B");
        parser.option("--preset", {"NAME"}, true, "a preset, or the default one",
                      [this](const std::vector<std::string>& values) {
                          // With an optional last value that was left out, the callback gets an
                          // empty list, so values[0] may only be read after this check.
                          preset = values.empty() ? "default" : values[0];
                          return std::string();
                      });
        parser.positional("COMMAND: run or stop", words);
    }
};

TEST(OptionParser, ReadsEveryKindOfOptionInAnyOrderBetweenWords) {
    Declared d;
    // The first --preset is followed by another option and so takes no value; the second one takes
    // fast. Words that belong to no option, run and file, are collected in their order.
    ASSERT_EQ(d.parser.parse({"run", "--count", "12", "--verbose", "file", "--name", "-x", "--rate", "1", "--pair", "a",
                              "b", "--preset", "--preset", "fast"}),
              OptionParser::Outcome::RUN)
        << d.parser.error();
    EXPECT_TRUE(d.verbose);
    EXPECT_EQ(d.count, 12);
    EXPECT_EQ(d.name, "-x");  // a value may look like an option
    EXPECT_EQ(d.rate, 1.0);
    EXPECT_EQ(d.pair, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d.preset, "fast");  // given twice: the later one counts
    EXPECT_EQ(d.words, (std::vector<std::string>{"run", "file"}));
}

TEST(OptionParser, AnOptionalLastValueIsLeftOutBeforeAnotherOptionOrAtTheEnd) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--preset"}, {"--preset", "--verbose"}}) {
        // A new set for each list, so no value can be left over from the one before.
        Declared d;
        ASSERT_EQ(d.parser.parse(arguments), OptionParser::Outcome::RUN) << d.parser.error();
        EXPECT_EQ(d.preset, "default");
    }
}

TEST(OptionParser, RefusesWhatItCannotUseAndSaysWhy) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // The number cases each aim at a way to read too much: 5x has something after the number, " 5"
    // has a space that the C functions would skip, and the twenty digits do not fit in a long. A
    // nan is neither below nor above a limit, so checks for being outside the range would let it
    // through.
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-q"}, "unknown option -q"},
        {{"--name"}, "--name needs 1 value: TEXT"},
        {{"--count", "0"}, "--count needs a whole number from 1 to 100, not \"0\""},
        {{"--count", "101"}, "--count needs a whole number from 1 to 100, not \"101\""},
        {{"--count", "5x"}, "--count needs a whole number from 1 to 100, not \"5x\""},
        {{"--count", " 5"}, "--count needs a whole number from 1 to 100, not \" 5\""},
        {{"--count", "99999999999999999999"},
         "--count needs a whole number from 1 to 100, not \"99999999999999999999\""},
        {{"--rate", "0"}, "--rate needs a number above 0 and at most 1, not \"0\""},
        {{"--rate", "nan"}, "--rate needs a number above 0 and at most 1, not \"nan\""},
        {{"--rate", "1,5"}, "--rate needs a number above 0 and at most 1, not \"1,5\""},
        {{"--pair", "a"}, "--pair needs A and B"},
        {{"--pair", "a", "a"}, "--pair needs two different values"},
    };
    for (const Case& c : cases) {
        Declared d;
        EXPECT_EQ(d.parser.parse(c.arguments), OptionParser::Outcome::ERROR) << c.arguments[0];
        EXPECT_EQ(d.parser.error(), c.error);
    }
    // Without a place for them, words are refused too.
    OptionParser strict("tool", "");
    EXPECT_EQ(strict.parse({"stray"}), OptionParser::Outcome::ERROR);
    EXPECT_EQ(strict.error(), "unexpected argument \"stray\"");
}

TEST(OptionParser, HelpStopsAtOnceAndTheUsageListsEveryOption) {
    for (const char* help : {"--help", "-h"}) {
        Declared d;
        // The unknown option after the help is never reached; otherwise this would be an error.
        EXPECT_EQ(d.parser.parse({"--count", "5", help, "--bogus"}), OptionParser::Outcome::HELP);
    }
    Declared d;
    const std::string usage = d.parser.usage();
    // Searching backwards from position 0 can only match at the very start, so this tests how the
    // text begins.
    EXPECT_EQ(usage.rfind("usage: tool COMMAND [options]\n", 0), 0u) << usage;
    EXPECT_NE(usage.find("COMMAND: run or stop"), std::string::npos);
    for (const char* line :
         {"--verbose", "--name TEXT", "--count N", "--rate S", "--pair A B", "--preset [NAME]", "--help"}) {
        // The spaces around the line make it match as a whole entry, so --name without its TEXT
        // would not do. --help is listed although Declared never adds it.
        EXPECT_NE(usage.find(std::string("  ") + line + " "), std::string::npos) << line << "\n" << usage;
    }
    EXPECT_NE(usage.find("a preset, or the default one"), std::string::npos);
}

TEST(OptionParser, ValueReadersTakeWholeNumbersNumbersAndSizesOnly) {
    long n = 0;
    EXPECT_TRUE(OptionParser::readInteger("-42", n));
    EXPECT_EQ(n, -42);
    // The whole text must be one decimal number: a sign alone, a hexadecimal prefix or a space at
    // the end is refused.
    for (const char* bad : {"", "4.5", "0x10", "+", "12 "}) EXPECT_FALSE(OptionParser::readInteger(bad, n)) << bad;
    double x = 0;
    EXPECT_TRUE(OptionParser::readNumber("0.0166667", x));
    EXPECT_DOUBLE_EQ(x, 0.0166667);
    // 1e999 is too large for a double and would turn into infinity, which is refused just as when
    // it is written out.
    for (const char* bad : {"", "inf", "1e999", "abc", "0.5s"}) EXPECT_FALSE(OptionParser::readNumber(bad, x)) << bad;
    long w = 0, h = 0;
    EXPECT_TRUE(OptionParser::readSize("640x360", 16, 16384, w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    // The limits hold for each side: 8 is below 16 and 99999 above 16384. A missing side or a
    // third one is refused too.
    for (const char* bad : {"640", "640x", "x360", "8x360", "640x99999", "640x360x2"}) {
        EXPECT_FALSE(OptionParser::readSize(bad, 16, 16384, w, h)) << bad;
    }
}

}  // namespace
