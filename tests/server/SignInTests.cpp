// The sign-in, in process: the local chain redirect by redirect, the state checks, linking, refusals,
// and that tokens are kept only as hashes and never logged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ServerTestSupport.h"
#include "app/Base64.h"
#include "app/Utilities.h"
#include "server/Crypto.h"
#include "server/RecordServer.h"
#include "server/SignInState.h"
#include "server/Url.h"

using server::ApiResponse;
using server::RecordServer;
using namespace servertest;

namespace {

// The server checks a state's digest against this value and encodedState builds the state with it,
// so both sides must be given the same constant. A state made with another one comes back as
// bad_state.
const std::string kConstant = "SignInTestConstant0123456789abcdefghijkl";
// Nothing listens on this address. Requests go straight to RecordServer::handle, and the base
// matters only because redirects, result pages and picture addresses are built on it and compared
// with it.
const std::string kBase = "http://127.0.0.1:8080";

// Gives the empty string when the answer carries no Location header, which the tests use as the
// sign that no redirect was sent.
std::string locationOf(const ApiResponse& response) {
    for (const auto& [name, value] : response.headers) {
        if (name == "Location") return value;
    }
    return {};
}

// Drops origin and query, so that addresses carrying random states, codes and tokens can be
// compared with fixed text.
std::string pathOf(const std::string& url) { return server::Url::parse(url)->path; }

class SignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.localIdentities = true;
        settings.publicBaseUrl = kBase;
        settings.verificationConstant = kConstant;
        settings.addressRate = 0;
        settings.tokenRate = 0;
        settings.stateWindowSeconds = 600;
        database = std::make_unique<TestDatabase>("sqlite");
        // The database has to exist first, since the server is given its storage. The lambda reads
        // the fixture's clock at each call, so a test moves the server's time just by adding to
        // that member.
        server =
            std::make_unique<RecordServer>(database->storage(), shippedLevels(), settings, [this] { return clock; });
    }
    ApiResponse get(const std::string& url) { return server->handle(getRequest(url)); }
    // The state must already be percent-encoded, because it is pasted into the query as it is.
    // With the default extra the local page approves at once as ann and answers with a redirect;
    // an empty extra brings up the picker page instead.
    std::string googleAuthorize(const std::string& state, const std::string& extra = "&auto=ann") {
        return kBase + "/local/google/authorize?response_type=code&scope=a%20b&client_id=game&redirect_uri=" + kBase +
               "/google/login&access_type=offline&state=" + state + extra;
    }
    // The callback address the local Google page sends the browser to.
    std::string googleCallback(const std::string& state) { return locationOf(get(googleAuthorize(state))); }
    // Checks the path with EXPECT, as an ASSERT cannot be used in a function that returns a value.
    // An address without an error parameter gives the empty string, so the caller's comparison
    // fails too.
    std::string errorOf(const std::string& url) {
        EXPECT_EQ(pathOf(url), "/error.jsp") << url;
        return queryOf(url)["error"];
    }

    server::ServerSettings settings;
    // Milliseconds, which is why the tests multiply stateWindowSeconds by 1000 before adding it.
    int64_t clock = 1700000000000;
    std::unique_ptr<TestDatabase> database;
    // Declared last so that it is destroyed first: it works on the storage of the database and
    // calls back into the clock above.
    std::unique_ptr<RecordServer> server;
};

TEST_F(SignInTest, TheLocalChainEndsAtLoginJspThroughPlainRedirects) {
    struct Chain {
        std::string service;
        std::string start;
        std::vector<std::string> paths;
    };
    // Each chain gets a state of its own, because a state is accepted once and all three run
    // against the same server. Twitter starts at the server's own request address, where the
    // request token is obtained, and not at the local provider's page.
    const std::vector<Chain> chains = {
        {"google",
         googleAuthorize(encodedState("", kConstant)),
         {"/local/google/authorize", "/google/login", "/login.jsp"}},
        {"facebook",
         kBase + "/local/facebook/authorize?client_id=game&response_type=code&redirect_uri=" + kBase +
             "/facebook/login&scope=public_profile,email,user_friends&state=" + encodedState("", kConstant) +
             "&auto=ann",
         {"/local/facebook/authorize", "/facebook/login", "/login.jsp"}},
        {"twitter",
         kBase + "/twitter/login/request?state=" + encodedState("", kConstant) + "&auto=ann",
         {"/twitter/login/request", "/local/twitter/authorize", "/twitter/login/callback", "/login.jsp"}},
    };
    for (const Chain& chain : chains) {
        SCOPED_TRACE(chain.service);
        // The list includes the starting address, so the first expected path of a chain is that of
        // its start.
        const auto visited = followRedirects(*server, chain.start);
        std::vector<std::string> paths;
        for (const std::string& url : visited) paths.push_back(pathOf(url));
        EXPECT_EQ(paths, chain.paths);
        EXPECT_EQ(server::Url::parse(visited.back())->origin(), kBase) << "the result page is on the base URL";
        auto result = queryOf(visited.back());
        EXPECT_EQ(result["service"], chain.service);
        EXPECT_EQ(result["user_id"].size(), 24u);
        EXPECT_EQ(result["token"].size(), 32u);
        // A search backwards from position 0 can match only at the very beginning, so this tests
        // for a prefix.
        EXPECT_EQ(result["user_pic_url"].rfind(kBase + "/avatar/", 0), 0u) << result["user_pic_url"];
        // Uses count and not the index operator, which would insert an empty entry and make a
        // missing secret look present.
        EXPECT_EQ(result.count("token_secret"), chain.service == "twitter" ? 1u : 0u);
        EXPECT_EQ(get(visited.back()).status, 200) << "the result page itself is served";
    }
}

TEST_F(SignInTest, TheStateIsCheckedAtTheCallback) {
    const std::string state = encodedState("", kConstant);
    const std::string callback = googleCallback(state);
    const std::string code = queryOf(callback)["code"];
    ASSERT_FALSE(code.empty());
    // Keeps the valid code and varies only the state, so a refusal can come only from the state.
    // The value goes into the query unencoded, which lets the first case send broken escapes.
    auto callbackWith = [&](const std::string& encodedStateValue) {
        return locationOf(get(kBase + "/google/login?code=" + code + "&state=" + encodedStateValue));
    };
    EXPECT_EQ(errorOf(callbackWith("%%%")), "bad_state") << "bad Base64";
    // Well formed in every part, but its digest is made with another constant.
    EXPECT_EQ(errorOf(callbackWith(uriEncode(server::makeSignInState("", "abcdEFGH12345678", "not the constant")))),
              "bad_state")
        << "wrong digest";
    // Decodes to valid JSON that lacks the state member, so it passes the Base64 step and fails on
    // the content.
    EXPECT_EQ(errorOf(callbackWith(uriEncode(base64Encode("{\"user_id\":\"\"}")))), "bad_state") << "no state JSON";
    EXPECT_EQ(errorOf(locationOf(get(kBase + "/google/login?code=" + code))), "bad_state") << "no state";
    // The untouched callback still succeeds after the four refusals, so these used up neither the
    // code nor the state.
    EXPECT_EQ(pathOf(locationOf(get(callback))), "/login.jsp");
    // Goes through the local page again with the used state instead of repeating the old callback,
    // so that the refusal is about the state and not about a spent code.
    const std::string again = locationOf(get(googleCallback(state)));
    EXPECT_EQ(errorOf(again), "replayed_state") << "each state once";
}

TEST_F(SignInTest, AStateCountsOnlyWithinItsWindow) {
    const std::string state = encodedState("", kConstant);
    const std::string callback = googleCallback(state);  // first seen now
    // One millisecond past the window: 600 * 1000 + 1 = 600001 ms after the state was first seen.
    clock += settings.stateWindowSeconds * 1000 + 1;
    EXPECT_EQ(errorOf(locationOf(get(callback))), "expired_state");

    // Twitter: the request token waits as long as the window, no longer.
    const std::string twitter = kBase + "/twitter/login/request?state=" + encodedState("", kConstant) + "&auto=ann";
    // Here the chain is walked by hand, one redirect per get, so that the clock can be moved
    // between the approval and the callback. The state is a new one, made after the first jump of
    // the clock.
    const std::string authorize = locationOf(get(twitter));
    const std::string approved = locationOf(get(authorize));
    ASSERT_EQ(pathOf(approved), "/twitter/login/callback");
    clock += settings.stateWindowSeconds * 1000 + 1;
    EXPECT_EQ(errorOf(locationOf(get(approved))), "expired_state");
}

TEST_F(SignInTest, ASecondServiceWithTheUserIdLinksToTheSamePlayer) {
    const Credentials google = localSignIn(*server, "google", "ann", kConstant);
    // The user id travels inside the state, and that is what links this identity to the existing
    // player. The different name shows that the link does not depend on equal names.
    const Credentials twitter = localSignIn(*server, "twitter", "ann on twitter", kConstant, google.userId);
    EXPECT_EQ(twitter.userId, google.userId);
    // The status is asked with the tokens of both sign-ins in one form body. The request is built
    // in a lambda called on the spot, since getRequest makes it from an address alone and the
    // method and body have to be set afterwards.
    const auto status = parseJson(server
                                      ->handle([&] {
                                          server::ApiRequest request = getRequest(kBase + "/user/status/get");
                                          request.method = "POST";
                                          request.body = tokenPart({google, twitter});
                                          return request;
                                      }())
                                      .body);
    EXPECT_TRUE(status.member("google")->member("logged_in")->boolean());
    EXPECT_TRUE(status.member("twitter")->member("logged_in")->boolean());
    EXPECT_EQ(status.member("twitter")->memberText("name"), "ann on twitter");

    // Without a user id a new identity is a new player; an identity of another player is not taken over.
    const Credentials bob = localSignIn(*server, "facebook", "bob", kConstant);
    EXPECT_NE(bob.userId, google.userId);
    // The state names ann's player while the identity approved is bob's, which already belongs to
    // another player. The chain is followed directly because the address of the error page is
    // needed, not credentials.
    const std::string state = encodedState(google.userId, kConstant);
    const auto visited = followRedirects(
        *server, kBase + "/local/facebook/authorize?response_type=code&client_id=x&redirect_uri=" + kBase +
                     "/facebook/login&state=" + state + "&auto=bob");
    EXPECT_EQ(errorOf(visited.back()), "other_player");
    // Signing in again as the same identity keeps the player.
    EXPECT_EQ(localSignIn(*server, "facebook", "bob", kConstant).userId, bob.userId);
}

TEST_F(SignInTest, ThePickerPageApprovesOrRefuses) {
    // Makes one identity known beforehand, so that the picker has a name to offer.
    localSignIn(*server, "google", "known one", kConstant);
    const std::string state = encodedState("", kConstant);
    const ApiResponse page = get(googleAuthorize(state, ""));
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("known one"), std::string::npos) << "known names are offered";
    EXPECT_NE(page.body.find("action=\"/local/google/approve\""), std::string::npos);
    const std::string approve =
        kBase + "/local/google/approve?redirect_uri=" + uriEncode(kBase + "/google/login") + "&state=" + state;
    EXPECT_EQ(pathOf(followRedirects(*server, approve + "&name=new%20one").back()), "/login.jsp");
    // The answer is replayed_state and not denied: the check of the state comes before the refusal
    // is looked at. The fresh state below gets the denied answer.
    EXPECT_EQ(errorOf(followRedirects(*server, approve + "&deny=1").back()), "replayed_state")
        << "the state of the approval above was used";
    const std::string fresh = kBase + "/local/google/approve?redirect_uri=" + uriEncode(kBase + "/google/login") +
                              "&state=" + encodedState("", kConstant) + "&deny=1";
    EXPECT_EQ(errorOf(followRedirects(*server, fresh).back()), "denied");
    // The name decodes to <script>. The local page answers 400 itself, before any callback, so the
    // used state in this address plays no part.
    EXPECT_EQ(get(approve + "&name=%3Cscript%3E").status, 400) << "names are letters, digits and a few signs";

    // Without auto the request address leads to the picker. Its later approve address needs just
    // the oauth_token, with neither redirect_uri nor state.
    const std::string twitter = locationOf(get(kBase + "/twitter/login/request?state=" + encodedState("", kConstant)));
    const ApiResponse twitterPage = get(twitter);
    ASSERT_EQ(twitterPage.status, 200);
    const std::string token = queryOf(twitter)["oauth_token"];
    EXPECT_EQ(
        errorOf(followRedirects(*server, kBase + "/local/twitter/approve?oauth_token=" + token + "&deny=1").back()),
        "denied");
}

TEST_F(SignInTest, TheLocalPagesSendCodesOnlyToThisServer) {
    const std::string state = encodedState("", kConstant);
    // Three near misses: a foreign origin with the right path, the right origin with another
    // service's callback, and an address that begins with the right callback but climbs out of it,
    // which a mere prefix comparison would let through.
    for (const std::string& redirect : {std::string("https://elsewhere.example/google/login"),
                                        kBase + "/facebook/login", kBase + "/google/login/../../x"}) {
        const ApiResponse response =
            get(kBase + "/local/google/authorize?response_type=code&redirect_uri=" + uriEncode(redirect) +
                "&state=" + state + "&auto=ann");
        EXPECT_EQ(response.status, 400) << redirect;
        // The refusal must be a plain answer, since a redirect would go to the very address being
        // refused.
        EXPECT_TRUE(locationOf(response).empty());
    }
    EXPECT_EQ(get(kBase + "/local/google/authorize?response_type=token&redirect_uri=" + kBase +
                  "/google/login&state=" + state + "&auto=ann")
                  .status,
              400)
        << "only the code flow";
    // Set after the server was built, so the check relies on the server reading the fixture's
    // settings object and not a copy of it. The address sends client_id=game, which no longer
    // matches.
    settings.providers.googleClientId = "the-game";
    EXPECT_EQ(get(googleAuthorize(state)).status, 400) << "a configured client id must match";
}

TEST_F(SignInTest, TokensAreKeptAsHashesAndNeverLogged) {
    // The captured log covers the whole test program, so only the part added from here on is
    // searched.
    const size_t logStart = capturedLog().size();
    const std::string state = encodedState("", kConstant);
    const std::string decodedState = uriDecode(state);
    const std::string callback = googleCallback(state);
    const std::string code = queryOf(callback)["code"];
    const auto visited = followRedirects(*server, callback);
    auto result = queryOf(visited.back());
    const Credentials twitter = localSignIn(*server, "twitter", "tess", kConstant, result["user_id"]);
    const std::string log = capturedLog().substr(logStart);
    // Also guards the searches below, which would pass on an empty log without showing anything.
    EXPECT_NE(log.find("signed in"), std::string::npos) << "the sign-ins are logged";
    const auto parts = server::JsonValue::parse(base64Decode(decodedState));
    ASSERT_TRUE(parts);
    // The state is looked for percent-encoded, decoded and by its single members, as a log line
    // could hold any of these forms.
    for (const std::string& secret :
         {result["token"], result["user_id"], twitter.token, twitter.secret, code, decodedState, state,
          parts->memberText("state"), parts->memberText("verify"), kConstant}) {
        // An empty text is found at position 0 of any log, so a missing value is stopped here and
        // not reported as a logged secret.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(log.find(secret), std::string::npos) << "logged: " << secret;
    }
    // The database file (and its write-ahead log) holds hashes only.
    std::string bytes;
    // With write-ahead logging, recent commits can still be in the -wal file and not yet in the
    // main one, so both are read. A file that is not there adds nothing.
    for (const char* suffix : {"", "-wal"}) {
        std::ifstream in(database->address() + suffix, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        bytes += text.str();
    }
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(result["token"]), std::string::npos);
    EXPECT_EQ(bytes.find(twitter.secret), std::string::npos);
    EXPECT_EQ(bytes.find(code), std::string::npos);
    // Finding the hash shows that the bytes read do contain the token's row, which gives the three
    // searches above their meaning.
    EXPECT_NE(bytes.find(server::sha256Hex(result["token"])), std::string::npos);
}

}  // namespace

namespace {

TEST_F(SignInTest, LocalPicturesFollowTheServersAddress) {
    const Credentials ann = localSignIn(*server, "google", "ann", kConstant);
    EXPECT_EQ(ann.picture.rfind(kBase + "/avatar/", 0), 0u) << ann.picture;
    // The next start of the server listens elsewhere: the kept picture follows it.
    server->setBaseUrl("http://127.0.0.1:9999");
    server::ApiRequest status = getRequest(kBase + "/user/status/get");
    status.method = "POST";
    status.body = tokenPart({ann});
    const auto answer = parseJson(server->handle(status).body);
    // The part after the old base, beginning with /avatar/, must stay the same while the origin
    // changes. The prefix check above makes cutting at kBase.size() valid.
    EXPECT_EQ(answer.member("google")->memberText("user_pic_url"),
              "http://127.0.0.1:9999" + ann.picture.substr(kBase.size()));
}

}  // namespace
