// The sign-in: the state string, the authorisation addresses, reading the record server's result page
// and signing out.

#include <gtest/gtest.h>

#include "OnlineFixture.h"
#include "app/Base64.h"
#include "app/Digest.h"
#include "app/Utilities.h"
#include "online/JsonTree.h"
#include "online/SignIn.h"
#include "online/WebAddress.h"
#include "support/LogCapture.h"

using onlinetest::kBase;
using onlinetest::OnlineTest;

namespace {

// The JSON text inside a state string.
std::string stateText(const std::string& state) { return base64Decode(uriDecode(state)); }

}  // namespace

// Takes two states for the same user and rebuilds the expected JSON from its parts: the user id,
// the random part read back from the state, and the digest over both and the constant.
TEST_F(OnlineTest, TheStateIsCompactJsonWithADigestOfUserRandomPartAndConstant) {
    account()->setUserId("U123");
    const std::string first = getStateString();
    const std::string second = getStateString();
    // User and constant are the same in both calls, so the difference can only come from the
    // random part.
    EXPECT_NE(first, second);
    for (const std::string& state : {first, second}) {
        // Percent-encoded Base64: only letters, digits and escapes.
        for (char c : state) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '%') << state;
        // Base64 may contain "+", "/" and "=", which have a meaning of their own in a query; that
        // is why the state is escaped, and why the escapes are undone before the Base64.
        const std::string json = stateText(state);
        const auto value = JsonValue::parse(json);
        ASSERT_TRUE(value && value->isObject()) << json;
        const std::string random = value->stringMember("state").value_or("");
        ASSERT_EQ(random.size(), 16u);
        for (char c : random) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
        // The three parts are joined in this order with no separator. The check depends on it:
        // another order gives a different digest.
        const std::string verify = md5Hex("U123" + random + BuildSettings::stateSecret());
        // Compared as text, not member by member, because parsing would hide spaces or a changed
        // member order.
        EXPECT_EQ(json, R"({"user_id":"U123","state":")" + random + R"(","verify":")" + verify + R"("})");
    }
    // The digest itself: RFC 1321's examples.
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

// Seeding the generator twice with 7 makes it repeat its numbers. If the random part were drawn
// from it, both states would be the same text, as the user does not change between the calls.
TEST_F(OnlineTest, TheStatesRandomPartComesFromTheSystemNotTheSeededGenerator) {
    srand48(7);
    const std::string a = stateText(getStateString());
    srand48(7);
    const std::string b = stateText(getStateString());
    EXPECT_NE(a, b);
}

// Covers the fields of the Google and Facebook addresses, the path of the Twitter one, and the
// place of the state in all three.
TEST_F(OnlineTest, AuthorisationAddressesEndWithTheState) {
    const std::string google = signInAddress("google");
    const std::string facebook = signInAddress("facebook");
    const std::string twitter = signInAddress("twitter");
    // A service that is not known gives an empty address, not an error.
    EXPECT_TRUE(signInAddress("myspace").empty());
    const auto g = WebAddress::parse(google);
    const auto f = WebAddress::parse(facebook);
    const auto t = WebAddress::parse(twitter);
    ASSERT_TRUE(g && f && t);
    // Puts the query's fields in a map for lookup by name. Of a repeated name the last value
    // stays, and at() throws on a missing name, which fails the test.
    auto fields = [](const WebAddress& address) {
        std::map<std::string, std::string> map;
        for (auto& [name, value] : splitQuery(address.query)) map[name] = value;
        return map;
    };
    EXPECT_EQ(fields(*g).at("redirect_uri"), kBase + "/google/login");
    EXPECT_EQ(fields(*g).at("response_type"), "code");
    EXPECT_EQ(fields(*g).at("client_id"), BuildSettings::googleClientId());
    EXPECT_EQ(fields(*f).at("redirect_uri"), kBase + "/facebook/login");
    EXPECT_EQ(fields(*f).at("scope"), "public_profile,email,user_friends");
    EXPECT_EQ(t->path, "/twitter/login/request");
    // Everything behind the last "state=" (6 characters) is decoded as the state. A field added
    // after it would become part of the decoded text, so callers that cut the address here count
    // on the state being last.
    for (const std::string& address : {google, facebook, twitter}) {
        const size_t at = address.rfind("state=");
        ASSERT_NE(at, std::string::npos);
        EXPECT_NE(stateText(address.substr(at + 6)).find("\"verify\""), std::string::npos) << address;
    }
    if (BuildSettings::usesStandInSignIn()) {
        EXPECT_EQ(g->path, "/local/google/authorize");
        EXPECT_EQ(f->path, "/local/facebook/authorize");
    }
}

// Looks for four texts separately: the encoded state, its random part, its digest and the user id.
// A log line with the decoded JSON would escape a search for the encoded form alone.
TEST_F(OnlineTest, TheStateIsNeverLogged) {
    testsupport::LogCapture log;
    account()->setUserId("USERIDVALUE");
    const std::string address = signInAddress("twitter");
    const std::string state = address.substr(address.rfind("state=") + 6);
    const std::string json = stateText(state);
    const auto value = JsonValue::parse(json);
    ASSERT_TRUE(value);
    for (const std::string& secret : {state, value->stringMember("state").value(),
                                      value->stringMember("verify").value(), std::string("USERIDVALUE")}) {
        EXPECT_FALSE(log.contains(secret)) << secret;
    }
}

// A result page is recognised by its origin (scheme, host and port together) and by the last part
// of its path. OTHER means that the page is none of the server's result pages; FAILURE means that
// it is one, but without a usable sign-in.
TEST_F(OnlineTest, ResultPagesCountOnlyOnTheRecordServersOwnOrigin) {
    using Page = LoginResult::Page;
    struct Case {
        const char* name;
        std::string url;
        Page page;
        const char* token;
    };
    // A complete, valid result. The rejected rows that use it can therefore fail only because of
    // their origin or path.
    const std::string ok = "?service=google&user_id=U1&token=T1&user_pic_url=http%3A%2F%2Fh%2Fp.png";
    // The last two rows fix the order of decoding. "a%26b%3Dc" must be split from the query before
    // it is decoded, or the token would end at "a". "a%2541" becomes "a%41" after one decoding; a
    // second one would make it "aA".
    const Case cases[] = {
        {"the server's login page", kBase + "/login.jsp" + ok, Page::SUCCESS, "T1"},
        {"below a folder", kBase + "/game/login.jsp" + ok, Page::SUCCESS, "T1"},
        {"another host", "http://127.0.0.2:8080/login.jsp" + ok, Page::OTHER, ""},
        {"another port", "http://127.0.0.1:8081/login.jsp" + ok, Page::OTHER, ""},
        {"another scheme", "https://127.0.0.1:8080/login.jsp" + ok, Page::OTHER, ""},
        {"the name inside the query", kBase + "/other" + ok + "&x=/login.jsp", Page::OTHER, ""},
        {"a name that only ends so", kBase + "/notlogin.jsp" + ok, Page::OTHER, ""},
        {"the error page", kBase + "/error.jsp?service=google&error=denied", Page::FAILURE, ""},
        {"another origin's error page", "http://evil.example/error.jsp", Page::OTHER, ""},
        {"a missing token", kBase + "/login.jsp?service=google&user_id=U1&user_pic_url=x", Page::FAILURE, ""},
        {"another service", kBase + "/login.jsp?service=myspace&user_id=U1&token=T&user_pic_url=x", Page::FAILURE, ""},
        {"twitter without its secret", kBase + "/login.jsp?service=twitter&user_id=U1&token=T&user_pic_url=x",
         Page::FAILURE, ""},
        {"twitter with its secret",
         kBase + "/login.jsp?service=twitter&user_id=U1&token=T&token_secret=S&user_pic_url=x", Page::SUCCESS, "T"},
        {"an encoded & and = survive in a token",
         kBase + "/login.jsp?service=facebook&user_id=U1&token=a%26b%3Dc&user_pic_url=x", Page::SUCCESS, "a&b=c"},
        {"a value decoded once", kBase + "/login.jsp?service=facebook&user_id=U1&token=a%2541&user_pic_url=x",
         Page::SUCCESS, "a%41"},
    };
    for (const Case& c : cases) {
        const LoginResult result = readLoginResult(c.url, kBase);
        EXPECT_EQ(result.page, c.page) << c.name;
        // The token stays empty for a FAILURE too, even where the address had one, as in the rows
        // for the unknown service and for Twitter without its secret.
        EXPECT_EQ(result.token, c.token) << c.name;
    }
    const LoginResult google = readLoginResult(kBase + "/login.jsp" + ok, kBase);
    EXPECT_EQ(google.service, "google");
    EXPECT_EQ(google.userId, "U1");
    EXPECT_EQ(google.pictureUrl, "http://h/p.png");
}

// Signs in with Twitter, then Google, then fails with Facebook. Tokens are kept per service, while
// service, user id and picture are single values that the latest success overwrites.
TEST_F(OnlineTest, AResultIsStoredForItsServiceAndSigningOutClearsIt) {
    storeLoginResult(
        readLoginResult(kBase + "/login.jsp?service=twitter&user_id=U1&token=T&token_secret=S&user_pic_url=p", kBase));
    storeLoginResult(readLoginResult(kBase + "/login.jsp?service=google&user_id=U1&token=G&user_pic_url=q", kBase));
    // A failure stores nothing.
    storeLoginResult(readLoginResult(kBase + "/login.jsp?service=facebook&user_id=U2&user_pic_url=r", kBase));
    // Still Google and "U1": the failed Facebook page named another user, "U2", and a picture, and
    // neither was taken over.
    EXPECT_EQ(account()->getService(), "google");
    EXPECT_EQ(account()->getUserId(), "U1");
    EXPECT_EQ(account()->getTwitterToken(), "T");
    EXPECT_EQ(account()->getTwitterTokenSecret(), "S");
    EXPECT_EQ(account()->getGoogleToken(), "G");
    EXPECT_EQ(account()->getFacebookToken(), "");
    EXPECT_EQ(account()->getUserPictureUrl(), "q");
    // Twitter has two values to forget, the token and its secret.
    signOut("twitter");
    EXPECT_EQ(account()->getTwitterToken(), "");
    EXPECT_EQ(account()->getTwitterTokenSecret(), "");
    EXPECT_EQ(account()->getUserId(), "U1");  // Google still signed in
    // With Google the last token goes, and only then is the user id cleared as well.
    signOut("google");
    EXPECT_EQ(account()->getGoogleToken(), "");
    EXPECT_EQ(account()->getUserId(), "");
}
