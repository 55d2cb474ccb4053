// The share and follow addresses: every value the game inserts is percent-encoded, so names with
// spaces, "&", "#" or any UTF-8 letter reach the page whole and cannot add or cut query pairs; the
// shipped tweet texts go in as they are.

#include "ingame/ShareAddress.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "IngameFixture.h"
#include "app/LanguageManager.h"
#include "app/Utilities.h"
#include "support/TestSupport.h"

namespace {

using Kind = ShareRequest::Kind;

std::string text(const std::string& key) { return LanguageManager::getInstance()->getStringForKey(key); }
// The numbered pieces of a tweet. A new record reads 4, level, 3, time; a broken one reads 1,
// owner, 2, level, 3, time, 5. The pieces are stored already percent-encoded, which is why the
// tests decode them before comparing with decoded values.
std::string tweet(int n) { return text("record_twitter_text" + std::to_string(n)); }

SharePages pages() {
    SharePages p = ingametest::testSharePages();
    // With a "?" and an "&" of its own, this address would fall apart into extra pairs if it were
    // put into another query without encoding.
    p.storePageUrl = "https://store.example/details?id=game.x&hl=en";  // a query of its own
    return p;
}

// The query's pairs as a page reads them: split at "&", then each value decoded once.
std::map<std::string, std::string> queryOf(const std::string& address) {
    // For example "?via=maker&text=a%26b" gives via = "maker" and text = "a&b": the split comes
    // before the decoding, so an encoded "&" does not separate pairs.
    std::map<std::string, std::string> pairs;
    const size_t start = address.find('?');
    // An address without a query, such as a follow page, gives an empty map.
    if (start == std::string::npos) return pairs;
    const std::string query = address.substr(start + 1);
    size_t at = 0;
    // The "<=" lets an address that ends in "&" yield one last empty pair, which then fails the
    // check for "=". After the final pair, at is size + 1 and the loop ends.
    while (at <= query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(at, end - at);
        const size_t equals = pair.find('=');
        EXPECT_NE(equals, std::string::npos) << pair;
        // A map would silently let a second value replace the first, so a repeated key is reported
        // here.
        EXPECT_EQ(pairs.count(pair.substr(0, equals)), 0u) << "a second " << pair.substr(0, equals);
        pairs[pair.substr(0, equals)] = uriDecode(pair.substr(equals + 1));
        at = end + 1;
    }
    return pairs;
}

class ShareAddressTest : public ::testing::Test {
protected:
    // When this assertion fails, the body of the test is not run.
    void SetUp() override { ASSERT_TRUE(engine::test::ensureHeadlessGL()); }
};

TEST_F(ShareAddressTest, NamesWithSpacesAmpersandsHashesAndUmlautsReachTheTweetWhole) {
    struct Case {
        std::string level, owner;
    } cases[] = {
        {"Long Way Home", "Anna Lena"},         {"Rock & Roll", "Tom&Jerry=1"}, {"Level #3", "#hash?x=y"},
        {"Über den Grünen Fluß", "Zoë Ørsted"}, {"100% + 50%", "a+b%20c"},
    };
    // Each name holds something that would break a query left unencoded. The owner "a+b%20c" has
    // to come back with its "%20" as three plain characters, so its percent sign must be encoded
    // too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level + " / " + c.owner);
        const std::string newRecord = shareAddress({Kind::TWEET_NEW_RECORD, c.level, "12.35", ""}, pages(), "en");
        // A raw "#" would begin the fragment, and the page would receive nothing of what follows
        // it.
        EXPECT_EQ(newRecord.find('#'), std::string::npos);
        EXPECT_EQ(newRecord.find(' '), std::string::npos);
        auto pairs = queryOf(newRecord);
        // The three pairs are via, text and hashtags. The "&" in "Rock & Roll" would otherwise
        // start a fourth.
        EXPECT_EQ(pairs.size(), 3u);
        EXPECT_EQ(pairs["via"], "maker");
        EXPECT_EQ(pairs["text"], uriDecode(tweet(4)) + c.level + uriDecode(tweet(3)) + "12.35");
        EXPECT_EQ(pairs["hashtags"], "inkstride,record");

        const std::string broken = shareAddress({Kind::TWEET_RECORD_BROKEN, c.level, "12.35", c.owner}, pages(), "en");
        EXPECT_EQ(broken.find('#'), std::string::npos);
        pairs = queryOf(broken);
        EXPECT_EQ(pairs.size(), 3u) << "no related pair for a name without @";
        EXPECT_EQ(pairs["text"], uriDecode(tweet(1)) + c.owner + uriDecode(tweet(2)) + c.level + uriDecode(tweet(3)) +
                                     "12.35" + uriDecode(tweet(5)));
    }
}

TEST_F(ShareAddressTest, EachPageHasItsAddress) {
    const SharePages p = pages();
    const std::string level = "A b";
    // The full addresses are written out, which also fixes the order of the pairs. In inserted
    // values even the dot is encoded, so "9.50" becomes "9%2E50", while the comma between the
    // hashtags stays as it is.
    struct Case {
        ShareRequest request;
        std::string address;
    } cases[] = {
        {{Kind::TWEET_NEW_RECORD, level, "9.50", ""},
         "https://tweet.example/intent/tweet?via=maker&text=" + tweet(4) + "A%20b" + tweet(3) +
             "9%2E50&hashtags=inkstride,record"},
        {{Kind::TWEET_RECORD_BROKEN, level, "9.50", "Bob"},
         "https://tweet.example/intent/tweet?via=maker&text=" + tweet(1) + "Bob" + tweet(2) + "A%20b" + tweet(3) +
             "9%2E50" + tweet(5) + "&hashtags=inkstride,record"},
        {{Kind::TWEET_RECORD_BROKEN, level, "9.50", "@bob"},
         "https://tweet.example/intent/tweet?via=maker&related=%40bob&text=" + tweet(1) + "%40bob" + tweet(2) +
             "A%20b" + tweet(3) + "9%2E50" + tweet(5) + "&hashtags=inkstride,record"},
        {{Kind::SHARE_FACEBOOK, level, "9.50", "Bob"},
         "https://book.example/dialog/share?app_id=123&display=touch&href=https%3A%2F%2Fbook%2Eexample%2Fmaker"
         "&redirect_uri=https%3A%2F%2Fbook%2Eexample%2Fmaker"},
        {{Kind::SHARE_GOOGLE, level, "9.50", "Bob"},
         "https://plus.example/share?url=https%3A%2F%2Fstore%2Eexample%2Fdetails%3Fid%3Dgame%2Ex%26hl%3Den&hl=de"},
        {{Kind::FOLLOW_FACEBOOK, level, "9.50", "Bob"}, "https://book.example/maker"},
        {{Kind::FOLLOW_GOOGLE, level, "9.50", "Bob"}, "https://plus.example/+maker/about"},
        {{Kind::FOLLOW_TWITTER, level, "9.50", "Bob"}, "https://mobile.tweet.example/maker"},
    };
    // The language passed in shows up in one of these addresses, as "hl=de" when sharing on
    // Google. The Facebook and follow addresses do not contain level, time or owner.
    for (const Case& c : cases)
        EXPECT_EQ(shareAddress(c.request, p, "de"), c.address) << static_cast<int>(c.request.kind);
    // The store page's own query stays inside the url value.
    EXPECT_EQ(queryOf(shareAddress(cases[4].request, p, "de"))["url"], p.storePageUrl);
}

TEST_F(ShareAddressTest, OnlyAFriendKnownByATwitterHandleIsOfferedToFollow) {
    const std::pair<std::string, std::string> cases[] = {{"@alice", "@alice"}, {"@", "@"}, {"alice", ""},
                                                         {"a@lice", ""},       {"", ""},   {" @alice", ""}};
    // The first character decides: "@" alone already counts as a handle, while "a@lice" and "
    // @alice", with a space in front, do not.
    for (const auto& [owner, related] : cases) {
        const std::string address = shareAddress({Kind::TWEET_RECORD_BROKEN, "L", "1.00", owner}, pages(), "en");
        auto pairs = queryOf(address);
        // The key is counted before it is read, because reading a missing key with [] would insert
        // it.
        EXPECT_EQ(pairs.count("related") ? pairs["related"] : "", related) << owner;
        if (!related.empty()) {
            // The related pair has to stand before the text.
            EXPECT_LT(address.find("&related="), address.find("&text=")) << owner;
        }
    }
}

}  // namespace
