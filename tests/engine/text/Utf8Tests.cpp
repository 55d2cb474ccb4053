/*
 * Runs decodeUtf8 on a table of short byte strings and on one buffer holding every byte value.
 * Malformed input is expected to give one replacement character for each rejected byte, with
 * decoding picked up again at the next one. Text around the damage therefore has to come through
 * unchanged.
 */
#include <gtest/gtest.h>

#include "engine/text/Utf8.h"

namespace engine {
namespace {

constexpr char32_t R = REPLACEMENT_CHARACTER;

struct Utf8Case {
    // Becomes the suffix of the generated test name, so it must be unique and use only letters,
    // digits and underscores.
    const char* name;
    // Built from a literal, which ends at its first zero byte. The sweep below covers that byte.
    std::string bytes;
    std::u32string expected;
};

class Utf8Decode : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decode, GivesCodePoints) { EXPECT_EQ(decodeUtf8(GetParam().bytes), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    testing::Values(Utf8Case{"Ascii", "Time 0.0", U"Time 0.0"},
                    Utf8Case{"Umlauts",
                             "Gr\xC3\xBC\xC3\x9F"
                             "e \xC3\x84\xC3\x96\xC3\x9C",
                             U"Gr\u00FC\u00DFe \u00C4\u00D6\u00DC"},
                    Utf8Case{"AccentedName", "Ren\xC3\xA9\x65 \xC5\x81\x75\x6B\x61sz", U"Ren\u00E9e \u0141ukasz"},
                    Utf8Case{"ThreeAndFourBytes", "\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u20AC\U0001F600"},
                    Utf8Case{"InvalidLeadByte",
                             "a\xFF"
                             "b",
                             std::u32string{U'a', R, U'b'}},
                    Utf8Case{"StrayContinuation", "\x80x", std::u32string{R, U'x'}},
                    Utf8Case{"TruncatedAtEnd", "ab\xC3", std::u32string{U'a', U'b', R}},
                    Utf8Case{"TruncatedBeforeAscii", "\xE2\x82z", std::u32string{R, R, U'z'}},
                    Utf8Case{"Overlong", "\xC0\xAF", std::u32string{R, R}},
                    Utf8Case{"Surrogate", "\xED\xA0\x80", std::u32string{R, R, R}},
                    Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", std::u32string{R, R, R, R}},
                    Utf8Case{"Empty", "", U""}),
    [](const testing::TestParamInfo<Utf8Case>& test) { return std::string(test.param.name); });

TEST(Utf8, EveryByteValueDecodesWithoutLosingAscii) {
    std::string all;
    // Ascending order puts the continuation bytes 0x80 to 0xBF before the lead bytes, so no valid
    // multi-byte sequence can form.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::u32string decoded = decodeUtf8(all);
    // Must stop the test on failure, because the loops below index up to 255.
    ASSERT_EQ(decoded.size(), 256u);  // every non-ASCII byte on its own is malformed
    for (int b = 0; b < 128; ++b) EXPECT_EQ(decoded[static_cast<size_t>(b)], static_cast<char32_t>(b));
    for (int b = 128; b < 256; ++b) EXPECT_EQ(decoded[static_cast<size_t>(b)], R);
}

}  // namespace
}  // namespace engine
