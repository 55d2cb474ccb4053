// The real services' sign-in against a stand-in provider on the loopback interface (no real provider
// can be reached from here): Google's code exchange, Facebook's account and friends, Twitter's signed
// OAuth 1.0a requests, all built from the configuration.
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

#include "ServerTestSupport.h"
#include "app/Utilities.h"
#include "server/Crypto.h"
#include "server/Database.h"
#include "server/Form.h"
#include "server/OAuth1.h"
#include "server/RecordServer.h"
#include "server/Url.h"

using server::ApiResponse;
using server::RecordServer;
using namespace servertest;

namespace {

// The server's settings and the states made by encodedState share this value. With two different
// values the state check would fail before any provider was asked.
const std::string kConstant = "ProviderTestConstant0123456789abcdefghij";
// Nothing has to listen on this address, because the tests hand their requests straight to
// server->handle. It matters as text: the provider compares redirect_uri and oauth_callback with
// it, and the tests look for it in Location.
const std::string kBase = "http://127.0.0.1:8080";

// Parameters of an "OAuth k="v", ..." header, decoded.
std::map<std::string, std::string> oauthHeader(const std::string& header) {
    std::map<std::string, std::string> values;
    // Another scheme, or no Authorization header at all, gives an empty map. signedBy then reads
    // an empty consumer key from it and refuses the request.
    if (header.rfind("OAuth ", 0) != 0) return values;
    std::stringstream parts(header.substr(6));
    std::string part;
    // Splitting at commas works because OAuth percent-encodes the values, so a comma inside one
    // arrives as %2C.
    while (std::getline(parts, part, ',')) {
        part.erase(0, part.find_first_not_of(' '));
        const size_t equals = part.find('=');
        // Past the name there must be at least an equals sign and two quotes. The check also keeps
        // the unsigned length below from wrapping round. For k="v" the size is 5 and equals is 1,
        // so substr(3, 1) gives v; k="" just passes and gives an empty value.
        if (equals == std::string::npos || part.size() < equals + 3) continue;
        values[part.substr(0, equals)] = uriDecode(part.substr(equals + 2, part.size() - equals - 3));
    }
    return values;
}

// A stand-in for the three services, answering only requests built as they document them.
class StandInProvider {
public:
    // All routes are registered before the port is bound and the thread starts, so no request can
    // arrive ahead of its handler. The Twitter handlers capture this because they go through
    // signedBy; the Facebook ones need nothing but their request.
    StandInProvider() {
        http.Post("/google/token", [this](const httplib::Request& request, httplib::Response& response) {
            const auto form = server::Form::parse(request.body);
            // A body that does not parse and a field that is absent both read as an empty string,
            // which matches none of the values compared below.
            const auto value = [&](const char* name) { return form && form->find(name) ? *form->find(name) : ""; };
            if (value("grant_type") == "authorization_code" && value("client_id") == "g-client" &&
                value("client_secret") == "g-secret" && value("redirect_uri") == kBase + "/google/login" &&
                (value("code") == "g-code" || value("code") == "g-code-2")) {
                // The access token carries the code it was exchanged for, so g-code becomes
                // g-access-g-code. That is how the userinfo route tells the two accounts apart
                // without keeping any state.
                response.set_content("{\"access_token\":\"g-access-" + value("code") + "\",\"expires_in\":3599}",
                                     "application/json");
            } else {
                // A code the provider never issued ends here, such as the stolen-code of the
                // Google test, which must come back to the browser as provider_failed.
                response.status = 400;
                response.set_content("{\"error\":\"invalid_grant\"}", "application/json");
            }
        });
        // The token has to come in the Authorization header; one sent as a query parameter would
        // get the 401 below.
        http.Get("/google/userinfo", [](const httplib::Request& request, httplib::Response& response) {
            const std::string auth = request.get_header_value("Authorization");
            if (auth == "Bearer g-access-g-code") {
                response.set_content("{\"sub\":\"1001\",\"name\":\"Gina\",\"picture\":\"https://pics.example/g.png\"}",
                                     "application/json");
            } else if (auth == "Bearer g-access-g-code-2") {
                // A name longer than the server keeps, a picture that is no https address.
                response.set_content(
                    "{\"sub\":\"1002\",\"name\":\"" + std::string(80, 'x') + "\",\"picture\":\"javascript:alert(1)\"}",
                    "application/json");
            } else {
                response.status = 401;
            }
        });
        // Here the exchange is a GET with its values in the query, unlike Google's posted form.
        // Whatever follows f-code- names the person: substr(7) turns f-code-fay into fay, and the
        // token becomes f-access-fay.
        http.Get("/facebook/oauth/access_token", [](const httplib::Request& request, httplib::Response& response) {
            if (request.get_param_value("client_id") == "f-app" &&
                request.get_param_value("client_secret") == "f-secret" &&
                request.get_param_value("redirect_uri") == kBase + "/facebook/login" &&
                request.get_param_value("code").rfind("f-code-", 0) == 0) {
                response.set_content(
                    "{\"access_token\":\"f-access-" + request.get_param_value("code").substr(7) + "\"}",
                    "application/json");
            } else {
                response.status = 400;
            }
        });
        http.Get("/facebook/me", [](const httplib::Request& request, httplib::Response& response) {
            const std::string who = request.get_header_value("Authorization").substr(16);  // "Bearer f-access-"
            // The field list is compared as one exact text, so a server that asked for other
            // fields, or for the same ones in another order, would get a 400 and the sign-in would
            // fail.
            if (request.get_param_value("fields") != "id,name,picture.type(large)") {
                response.status = 400;
                return;
            }
            // The account is made up from the name in the token: fay gets the id fb-fay, the name
            // Face fay and a picture address nested under picture.data.url.
            response.set_content("{\"id\":\"fb-" + who + "\",\"name\":\"Face " + who +
                                     "\",\"picture\":{\"data\":{\"url\":\"https://pics.example/" + who + ".png\"}}}",
                                 "application/json");
        });
        // Friendship is told from one side only: Fay's list names fb-fred, while Fred's is empty.
        // The id must have the form that /facebook/me gives out, or the server could not match the
        // link to Fred's account.
        http.Get("/facebook/me/friends", [](const httplib::Request& request, httplib::Response& response) {
            const std::string who = request.get_header_value("Authorization").substr(16);
            response.set_content(
                who == "fay" ? "{\"data\":[{\"id\":\"fb-fred\",\"name\":\"Face fred\"}]}" : "{\"data\":[]}",
                "application/json");
        });
        http.Post("/twitter/oauth/request_token", [this](const httplib::Request& request, httplib::Response& response) {
            // No token exists yet at this first step, so the signing key is made of the consumer
            // secret and an empty token secret.
            const auto oauth = signedBy(request, "");
            // The empty map has to be tested first, since at() throws for a name that is not
            // there.
            if (oauth.empty() || oauth.at("oauth_callback") != kBase + "/twitter/login/callback") {
                response.status = 401;
                return;
            }
            // Twitter's two token steps answer with a form, not JSON, so the server has to read
            // both formats during one sign-in.
            response.set_content("oauth_token=req-token&oauth_token_secret=req-secret&oauth_callback_confirmed=true",
                                 "application/x-www-form-urlencoded");
        });
        http.Post("/twitter/oauth/access_token", [this](const httplib::Request& request, httplib::Response& response) {
            // The request secret went out with the answer to the first step. A right signature
            // here shows that the server kept it until the browser came back.
            const auto oauth = signedBy(request, "req-secret");
            // signedBy returns the header's parameters alone, so a verifier sent in the body or
            // the query would count as missing. The count() test keeps at() from throwing in that
            // case.
            if (oauth.empty() || oauth.at("oauth_token") != "req-token" || oauth.count("oauth_verifier") == 0 ||
                oauth.at("oauth_verifier") != "the-verifier") {
                response.status = 401;
                return;
            }
            response.set_content("oauth_token=acc-token&oauth_token_secret=acc-secret&user_id=77&screen_name=tom",
                                 "application/x-www-form-urlencoded");
        });
        http.Get("/twitter/1.1/account/verify_credentials.json", [this](const httplib::Request& request,
                                                                        httplib::Response& response) {
            // From here on the requests are signed with the access token's secret. The value of
            // oauth_token is not compared, but it is part of the signed text.
            if (signedBy(request, "acc-secret").empty()) {
                response.status = 401;
                return;
            }
            response.set_content(
                "{\"id\":77,\"id_str\":\"77\",\"name\":\"Tom\",\"profile_image_url_https\":\"https://pics.example/"
                "t.png\"}",
                "application/json");
        });
        http.Get("/twitter/1.1/friends/ids.json", [this](const httplib::Request& request, httplib::Response& response) {
            // stringify_ids is a query parameter and so belongs to the signed text as well.
            // Without it the ids would be numbers, which can lose digits in a reader that keeps
            // them as doubles.
            if (signedBy(request, "acc-secret").empty() || request.get_param_value("stringify_ids") != "true") {
                response.status = 401;
                return;
            }
            // A next_cursor of 0 marks the last page, so one request is enough for the whole list.
            response.set_content("{\"ids\":[\"78\",\"79\"],\"next_cursor\":0}", "application/json");
        });
        // Binding happens here and not in the thread, so the port is known once the constructor
        // returns. SetUp relies on that when it puts url() into the settings.
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
    }
    ~StandInProvider() {
        // stop() has to come before join(): listen_after_bind returns only once the server is
        // stopped, and a thread still joinable when destroyed would end the program.
        http.stop();
        thread.join();
    }

    // The settings and signedBy both take their addresses from here, so client and provider sign
    // the same text, port included.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // The request's OAuth parameters when its signature is right for the consumer and `tokenSecret`.
    std::map<std::string, std::string> signedBy(const httplib::Request& request, const std::string& tokenSecret) {
        auto oauth = oauthHeader(request.get_header_value("Authorization"));
        // Reading an absent name with [] adds an empty entry, but then the comparison fails and
        // the map is dropped. No such entry can reach the signed parameters below.
        if (oauth["oauth_consumer_key"] != "t-key" || oauth["oauth_signature_method"] != "HMAC-SHA1") return {};
        server::OAuthParameters parameters;
        // The signature cannot cover itself, so it is left out; all other header parameters go in,
        // already decoded by oauthHeader.
        for (const auto& [name, value] : oauth) {
            if (name != "oauth_signature") parameters.emplace_back(name, value);
        }
        // The base string covers the request's own parameters too, such as stringify_ids=true.
        // httplib has decoded them, which matches the plain values that oauth1Signature takes.
        for (const auto& [name, value] : request.params) parameters.emplace_back(name, value);
        // request.path comes without the query, as the base string wants it; the query's
        // parameters were added one by one above.
        const std::string expected =
            server::oauth1Signature(request.method, url(request.path), parameters, "t-secret", tokenSecret);
        // httplib answers requests on worker threads, so the counter is changed under the lock.
        // The signature itself is worked out before that, from local data.
        std::lock_guard<std::mutex> lock(mutex);
        // Requests with a wrong signature are counted too, as long as they name the right consumer
        // and method. A repeated or failed attempt would therefore show up in the total that the
        // Twitter test expects.
        ++signedRequests;
        return expected == oauth["oauth_signature"] ? oauth : std::map<std::string, std::string>();
    }

    httplib::Server http;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    int signedRequests = 0;
};

// GoogleTest builds a new fixture for each test, so provider, database and server start fresh and
// no sign-in of one test is seen by the next.
class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.publicBaseUrl = kBase;
        settings.verificationConstant = kConstant;
        // A rate of 0 switches a RateLimiter off, so the repeated requests from one address are
        // not meant to be held back here.
        settings.addressRate = 0;
        settings.tokenRate = 0;
        auto& p = settings.providers;
        p.googleClientId = "g-client";
        p.googleClientSecret = "g-secret";
        // Google's two addresses are given in full. For Facebook and Twitter the settings hold a
        // base, to which the server adds paths such as /me or /oauth/request_token.
        p.googleTokenUrl = provider.url("/google/token");
        p.googleUserInfoUrl = provider.url("/google/userinfo");
        p.facebookAppId = "f-app";
        p.facebookAppSecret = "f-secret";
        p.facebookGraphUrl = provider.url("/facebook");
        p.twitterConsumerKey = "t-key";
        p.twitterConsumerSecret = "t-secret";
        p.twitterApiUrl = provider.url("/twitter");
        database = std::make_unique<TestDatabase>("sqlite");
        // The server comes last because it is built from the finished settings and from the
        // database's storage.
        server = std::make_unique<RecordServer>(database->storage(), shippedLevels(), settings);
    }
    // Plays the browser for one step: it sends a GET and returns the redirect target without
    // following it. With no Location it returns a text holding the status, which fails the
    // callers' checks and shows up in their messages.
    std::string callback(const std::string& url) {
        const ApiResponse response = server->handle(getRequest(url));
        for (const auto& [name, value] : response.headers) {
            if (name == "Location") return value;
        }
        return "(no redirect, status " + std::to_string(response.status) + ")";
    }
    std::string codeSignIn(const std::string& service, const std::string& code, const std::string& userId = "") {
        // The state is built with the server's own constant, so the request gets past the state
        // check and the outcome depends on the code alone. The code goes in unencoded, which suits
        // the plain codes used here.
        return callback(kBase + "/" + service + "/login?code=" + code + "&state=" + encodedState(userId, kConstant));
    }

    // Members are destroyed in reverse order: the server goes first, then the database whose
    // storage it uses, and the provider last, after its possible callers.
    StandInProvider provider;
    server::ServerSettings settings;
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<RecordServer> server;
};

TEST_F(ProviderTest, GoogleExchangesTheCodeAndReadsTheAccount) {
    const std::string result = codeSignIn("google", "g-code");
    // An assertion and not an expectation, because the values read below mean nothing unless the
    // redirect leads to the login page.
    ASSERT_EQ(result.find(kBase + "/login.jsp?"), 0u) << result;
    auto values = queryOf(result);
    EXPECT_EQ(values["service"], "google");
    EXPECT_EQ(values["user_pic_url"], "https://pics.example/g.png");
    // Storage is asked by the SHA-256 digest of the token, not by the token the game holds.
    const auto owner = database->storage().findToken(server::sha256Hex(values["token"]));
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->identity.subject, "1001");
    EXPECT_EQ(owner->identity.name, "Gina");
    EXPECT_NE(values["token"], "g-access-g-code") << "the game gets the server's own token, not Google's";

    EXPECT_EQ(queryOf(codeSignIn("google", "stolen-code"))["error"], "provider_failed");
    // The second account has a name of 80 letters and a javascript: picture address. The sign-in
    // must still succeed, with the name cut to 64 and the picture left empty.
    const auto odd =
        database->storage().findToken(server::sha256Hex(queryOf(codeSignIn("google", "g-code-2"))["token"]));
    ASSERT_TRUE(odd.has_value());
    EXPECT_EQ(odd->identity.name, std::string(64, 'x')) << "names are cut";
    EXPECT_EQ(odd->identity.pictureUrl, "") << "only https pictures are handed on";
}

TEST_F(ProviderTest, FacebookFriendsSeeEachOthersRecords) {
    // Fay signs in before Fred has an account on the server. Her link to fb-fred must therefore be
    // kept by his Facebook id and take effect once he arrives.
    const auto fay = queryOf(codeSignIn("facebook", "f-code-fay"));
    const auto fred = queryOf(codeSignIn("facebook", "f-code-fred"));
    ASSERT_EQ(fay.at("service"), "facebook");
    EXPECT_EQ(fay.at("user_pic_url"), "https://pics.example/fay.png");
    const DriverRun run = driverRun({0, 0, 0});
    server::ApiRequest upload;
    upload.method = "POST";
    upload.path = "/record/update";
    upload.peer = "127.0.0.1";
    // The fields of the other services are sent empty, and fb_token holds the server's own token
    // from the redirect, not Facebook's. The ghost is encoded because a raw ampersand or percent
    // sign in it would change how the form is read.
    upload.body = "world=0&stage=0&level=0&g_token=&fb_token=" + fred.at("token") +
                  "&tw_token=&tw_token_secret=&level_time=" + run.levelTime + "&ghost=" + uriEncode(run.ghost);
    ASSERT_EQ(server->handle(upload).status, 200);
    // The copy keeps the method and the peer; path and body are replaced, and the body now carries
    // Fay's token in place of Fred's.
    server::ApiRequest friends = upload;
    friends.path = "/record/friends/get";
    friends.body = "world=0&stage=0&level=0&g_token=&fb_token=" + fay.at("token") + "&tw_token=&tw_token_secret=";
    const auto list = parseJson(server->handle(friends).body);
    // Fred's record is the only one uploaded, so exactly one entry can come back, and it reaches
    // Fay through the friend link alone.
    ASSERT_EQ(list.items().size(), 1u);
    EXPECT_EQ(list.items()[0].memberText("name"), "Face fred");
    EXPECT_EQ(list.items()[0].memberText("service"), "facebook");
}

TEST_F(ProviderTest, TwitterSignsEveryRequest) {
    const std::string start = callback(kBase + "/twitter/login/request?state=" + encodedState("", kConstant));
    // The provider has no route for this page. The test compares the address and then plays the
    // returning browser itself.
    EXPECT_EQ(start, provider.url("/twitter/oauth/authenticate?oauth_token=req-token"));
    // Twitter sends the browser back with the verifier.
    const std::string result =
        callback(kBase + "/twitter/login/callback?oauth_token=req-token&oauth_verifier=the-verifier");
    ASSERT_EQ(result.find(kBase + "/login.jsp?"), 0u) << result;
    auto values = queryOf(result);
    EXPECT_EQ(values["service"], "twitter");
    // The game is given a secret of the server's making, 32 characters long; Twitter's acc-secret
    // must stay on the server.
    EXPECT_EQ(values["token_secret"].size(), 32u);
    EXPECT_NE(values["token_secret"], "acc-secret");
    // One request for each of the four Twitter routes. A fifth would mean a repeated call, and
    // fewer would mean a skipped step.
    EXPECT_EQ(provider.signedRequests, 4) << "request token, access token, account, followed";
    const auto owner = database->storage().findToken(server::sha256Hex(values["token"]));
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->identity.subject, "77");
    // The followed ids 78 and 79 are stored though neither has an account here; the links are
    // keyed by the service's id. The ORDER BY makes the first row predictable.
    const auto followed = database->storage().database().query(
        "SELECT subject FROM friend_links WHERE player_id = $1 ORDER BY subject", {owner->playerId});
    ASSERT_EQ(followed.size(), 2u);
    EXPECT_EQ(followed[0].text(0), "78");
    // The request secret waited sealed in the database, not in the clear.
    EXPECT_TRUE(database->storage().database().query("SELECT data FROM pending_sign_ins").empty());
    // A verifier for an unknown request token goes nowhere.
    EXPECT_EQ(queryOf(callback(kBase + "/twitter/login/callback?oauth_token=other&oauth_verifier=x"))["error"],
              "expired_state");
}

TEST_F(ProviderTest, NoProviderSecretReachesTheLog) {
    // The captured log may already hold text from earlier tests, so the search begins at its
    // present end.
    const size_t start = capturedLog().size();
    codeSignIn("google", "g-code");
    // A refused code is part of the run because error paths tend to log what they were given.
    codeSignIn("google", "bad");
    codeSignIn("facebook", "f-code-fay");
    callback(kBase + "/twitter/login/request?state=" + encodedState("", kConstant));
    callback(kBase + "/twitter/login/callback?oauth_token=req-token&oauth_verifier=the-verifier");
    const std::string log = capturedLog().substr(start);
    // Shows that the log was really captured. With an empty log all the searches below would pass
    // without proving anything.
    EXPECT_NE(log.find("signed in"), std::string::npos);
    // The list holds beginnings where that is enough: g-access also finds g-access-g-code, and
    // f-code finds f-code-fay.
    for (const char* secret : {"g-secret", "f-secret", "t-secret", "g-access", "f-access", "req-secret", "acc-secret",
                               "acc-token", "req-token", "g-code", "f-code", "the-verifier"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}

TEST_F(ProviderTest, AnUnconfiguredServiceSaysSo) {
    // One missing value is enough to count as not configured: Facebook keeps its app id and
    // Twitter its consumer secret.
    settings.providers.facebookAppSecret.clear();
    settings.providers.twitterConsumerKey.clear();
    // The server is built again from the changed settings, on the same storage as before.
    server = std::make_unique<RecordServer>(database->storage(), shippedLevels(), settings);
    // The state is valid and the provider would accept the code, so the error can come only from
    // the missing setting.
    EXPECT_EQ(queryOf(codeSignIn("facebook", "f-code-fay"))["error"], "not_configured");
    EXPECT_EQ(queryOf(callback(kBase + "/twitter/login/request?state=" + encodedState("", kConstant)))["error"],
              "not_configured");
}

}  // namespace
