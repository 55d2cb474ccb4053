/*
 * Checks the text format of the key-value store from both sides: the exact bytes written, the
 * round trip of awkward content and the refusal of damaged input. Damaged files are derived from a
 * freshly serialised good one or written by hand. The last test ties the format to the fuzzing
 * seeds in the source tree.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/system/KeyValueFile.h"

using engine::keyvaluefile::Entries;
using engine::keyvaluefile::parse;
using engine::keyvaluefile::serialize;

namespace {

std::string allByteValues() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

}  // namespace

TEST(KeyValueFile, WritesTheDocumentedLayout) {
    Entries entries{{"music", "true"}, {"a", ""}};
    std::string text = serialize(entries);
    // Keys in byte order, each record "<key length> <value length>\n<key><value>\n".
    std::string body = "inkstride-store 1\n1 0\na\n5 4\nmusictrue\n";
    // Stops the test on a mismatch, since the substr() below would throw if the text were shorter
    // than the body.
    ASSERT_EQ(text.substr(0, body.size()), body);
    EXPECT_EQ(text.substr(body.size(), 6), "end 2 ");
    // After the body come "end 2 " with 6 characters, a checksum of 8 and the line break.
    EXPECT_EQ(text.size(), body.size() + 6 + 8 + 1);
    EXPECT_EQ(text.back(), '\n');
}

TEST(KeyValueFile, RoundTripsAnyBytes) {
    // The "lines" value imitates a trailer and a record, so a reader that searched for line breaks
    // instead of counting lengths would go wrong. Strings with zero bytes are given a length
    // because a plain literal would end at the first zero.
    Entries entries{{"plain", "value"},
                    {"empty", ""},
                    {allByteValues(), allByteValues()},
                    {"lines", "end 0 00000000\n3 4\nfake"},
                    {std::string("zero\0key", 8), std::string("\0\0\0", 3)},
                    {"big", std::string(200000, '\xfe')}};
    Entries back;
    std::string error;
    ASSERT_TRUE(parse(serialize(entries), back, error)) << error;
    EXPECT_EQ(back, entries);
    // `back` still holds the earlier entries, so this also shows that a successful parse replaces
    // them.
    EXPECT_TRUE(parse(serialize({}), back, error)) << error;
    EXPECT_TRUE(back.empty());
}

TEST(KeyValueFile, RejectsDamagedFiles) {
    const std::string good = serialize({{"key", "value"}, {"other", "x"}});
    // The last 9 bytes are the 8 checksum characters and the line break.
    const std::string crc = good.substr(good.size() - 9, 8);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cut at 25 falls after the 18 bytes of the header, the 4 of "3 5\n" and the 3 of the key,
    // so the value is missing altogether.
    const Case cases[] = {
        {"empty file", ""},
        {"other format", "<?xml version=\"1.0\"?><plist/>"},
        {"header only", "inkstride-store 1\n"},
        {"cut in a record", good.substr(0, 25)},
        {"cut in the trailer", good.substr(0, good.size() - 4)},
        {"no final line break", good.substr(0, good.size() - 1)},
        {"bytes after the trailer", good + "x"},
        {"a flipped value byte",
         [&] {
             std::string s = good;
             // The length stays right, so the change shows up in the checksum and not in the
             // layout.
             s[s.find("value")] = 'V';
             return s;
         }()},
        {"count too high",
         [&] {
             std::string s = good;
             s.replace(s.rfind("end 2"), 5, "end 3");
             return s;
         }()},
        {"leading zero", "inkstride-store 1\n03 1\nkeyv\nend 1 " + crc + "\n"},
        {"sign", "inkstride-store 1\n+3 1\nkeyv\nend 1 " + crc + "\n"},
        {"ten digits", "inkstride-store 1\n1000000000 1\nkeyv\nend 1 " + crc + "\n"},
        {"length beyond the end", "inkstride-store 1\n999999999 999999999\nkey"},
        {"empty key", "inkstride-store 1\n0 1\nv\nend 1 " + crc + "\n"},
        {"duplicate key", "inkstride-store 1\n1 1\nab\n1 1\nac\nend 2 00000000\n"},
        {"record not terminated", "inkstride-store 1\n1 1\nab#end 1 00000000\n"},
        {"future version", "inkstride-store 2\nend 0 00000000\n"},
    };
    for (const Case& c : cases) {
        // Starts with an entry so that a failed parse has something to clear.
        Entries entries{{"stale", "entry"}};
        std::string error;
        EXPECT_FALSE(parse(c.bytes, entries, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(entries.empty()) << c.name;
    }
}

TEST(KeyValueFile, FuzzSeedsAreValidFiles) {
    for (const char* name : {"settings", "empty"}) {
        std::ifstream in(std::string(INKSTRIDE_SOURCE_DIR) + "/tests/fuzz/corpus/userdefault_fuzz/" + name,
                         std::ios::binary);
        ASSERT_TRUE(in) << name;
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        Entries entries;
        std::string error;
        EXPECT_TRUE(parse(bytes, entries, error)) << name << ": " << error;
        // Byte equality is stricter than being readable: a seed must also have its keys in the
        // order that serialize() writes.
        EXPECT_EQ(serialize(entries), bytes) << name;
    }
}
