/*
 * Runs the HTTP client against a small server on this machine and checks its answers, failures,
 * limits and shutdown. A request goes in through send(), is carried out in the background, and its
 * answer waits until the test dispatches responses, directly or by pumping; only then does the
 * callback run, on the dispatching thread. Callbacks can therefore write to plain locals without a
 * lock. In each test that uses both, the server is declared before the client, so the client is
 * destroyed first and never outlives its peer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/HttpClient.h"
#include "support/LogCapture.h"
#include "support/Pump.h"
#include "support/ScopedEnv.h"
#include "support/TestHttpServer.h"

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using testsupport::TestHttpServer;
using namespace std::chrono_literals;

namespace {

// The 3 s limit is well under the 10 s that fetch() pumps, so a stuck transfer comes back as a
// failed answer from the client instead of the pump giving up.
HttpClient::Options quickOptions() {
    HttpClient::Options options;
    options.connectTimeout = 2s;
    options.totalTimeout = 3s;
    return options;
}

// Sends one request and pumps the client until its answer arrives.
std::optional<HttpResponse> fetch(HttpClient& client, HttpRequest request) {
    std::optional<HttpResponse> answer;
    // Replaces whatever callback the request carried. The request is taken by value, so the
    // caller's own copy stays as it was.
    request.callback = [&](const HttpResponse& response) { answer = response; };
    client.send(std::move(request));
    // If no answer comes within 10 s the optional stays empty, which the callers catch with
    // ASSERT_TRUE before they read it.
    testsupport::pumpUntil(
        client, [&] { return answer.has_value(); }, 10s);
    return answer;
}

HttpRequest get(const std::string& url, const std::string& tag = "") {
    HttpRequest request;
    request.url = url;
    request.tag = tag;
    return request;
}

}  // namespace

TEST(HttpClient, GetRoundTrip) {
    TestHttpServer server;
    // The length is given because the body contains a zero byte; without it the string would end
    // after four bytes and the test could not show that binary data survives.
    server.route("/picture.png", TestHttpServer::page(std::string("\x89PNG\0\x01", 6), "image/png"));
    HttpClient client(quickOptions());
    auto answer = fetch(client, get(server.url("/picture.png?size=large"), "google"));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->succeeded);
    EXPECT_EQ(answer->responseCode, 200);
    EXPECT_EQ(answer->body, std::string("\x89PNG\0\x01", 6));
    EXPECT_EQ(answer->tag, "google");
    EXPECT_EQ(answer->contentType, "image/png");
    EXPECT_TRUE(answer->errorBuffer.empty());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    // The route matches on the path alone; the query is recorded apart from it.
    EXPECT_EQ(server.requests()[0].query, "size=large");
}

TEST(HttpClient, PostSendsTheFormBody) {
    TestHttpServer server;
    server.route("/record/friends/get", TestHttpServer::page("[]", "application/json"));
    HttpClient client(quickOptions());
    HttpRequest request = get(server.url("/record/friends/get"), "menu-id");
    request.method = HttpRequest::Method::POST;
    request.body = "world=0&stage=1&level=2&g_token=&fb_token=&tw_token=&tw_token_secret=";
    // A copy of the request is sent, so its body is still there to compare with what the server
    // received.
    auto answer = fetch(client, request);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->succeeded);
    EXPECT_EQ(answer->body, "[]");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& received = requests[0];
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.body, request.body);
    // The test sets no content type, so this header is the client's own choice for a POST body.
    EXPECT_EQ(received.headers.at("content-type"), "application/x-www-form-urlencoded");
}

TEST(HttpClient, ConcurrentAnswersKeepTheirTagsAndRunOnTheMainThread) {
    TestHttpServer server;
    const std::vector<std::string> tags = {"a", "b", "c", "d", "e", "f", "g", "h"};
    for (const std::string& tag : tags) server.route("/" + tag, TestHttpServer::page("body of " + tag));
    HttpClient client(quickOptions());
    std::vector<std::pair<std::string, std::string>> answers;
    bool allOnMainThread = true;
    const auto mainThread = std::this_thread::get_id();
    for (const std::string& tag : tags) {
        HttpRequest request = get(server.url("/" + tag), tag);
        request.callback = [&](const HttpResponse& response) {
            // Stays false once any callback has run on another thread.
            allOnMainThread = allOnMainThread && std::this_thread::get_id() == mainThread;
            answers.emplace_back(response.tag, response.body);
        };
        client.send(std::move(request));
    }
    // A request counts as pending until its answer is dispatched, so all eight count here even if
    // the server has already replied to some.
    EXPECT_EQ(client.getPendingCount(), tags.size());
    testsupport::pumpUntil(
        client, [&] { return answers.size() == tags.size(); }, 10s);
    ASSERT_EQ(answers.size(), tags.size());
    // The answers may come in any order, so each body is checked against its own tag instead of
    // its position.
    for (const auto& [tag, body] : answers) EXPECT_EQ(body, "body of " + tag);
    EXPECT_TRUE(allOnMainThread);
    EXPECT_EQ(client.getPendingCount(), 0u);
}

TEST(HttpClient, CallbacksWaitForTheFrameLoop) {
    TestHttpServer server;
    server.route("/ping", TestHttpServer::page("pong"));
    HttpClient client(quickOptions());
    int calls = 0;
    HttpRequest request = get(server.url("/ping"));
    request.callback = [&](const HttpResponse&) { ++calls; };
    client.send(std::move(request));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Waits until the request has reached the server, without dispatching anything; the deadline
    // keeps a lost request from hanging the test.
    while (server.requests().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(100ms);  // the answer is back by now, but nobody dispatched it
    EXPECT_EQ(calls, 0);
    testsupport::pumpUntil(
        client, [&] { return calls > 0; }, 5s);
    EXPECT_EQ(calls, 1);
    // The answer left the queue when it was delivered, so another dispatch finds nothing to call.
    client.dispatchResponses();
    EXPECT_EQ(calls, 1);  // delivered once
}

TEST(HttpClient, FailuresAreCleanAndCarryAnErrorText) {
    TestHttpServer server;
    server.route("/garbage", TestHttpServer::misbehave(TestHttpServer::Behaviour::GARBAGE));
    server.route("/close", TestHttpServer::misbehave(TestHttpServer::Behaviour::CLOSE_EARLY));
    server.route("/partial", TestHttpServer::misbehave(TestHttpServer::Behaviour::PARTIAL_BODY));
    server.route("/silent", TestHttpServer::misbehave(TestHttpServer::Behaviour::NEVER_ANSWER));
    HttpClient::Options options = quickOptions();
    // Shortened so that the server that never answers is given up after 1.5 s, well within the 5 s
    // allowed per case below.
    options.totalTimeout = 1500ms;
    HttpClient client(options);
    // The expected code is 0 where no complete HTTP answer was obtained, including the body that
    // breaks off. Only the missing page has a real status, and it still counts as a failure.
    struct Case {
        const char* name;
        std::string url;
        long expectedCode;
    };
    const Case cases[] = {
        {"closed port", "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/", 0},
        {"garbage", server.url("/garbage"), 0},
        {"closed early", server.url("/close"), 0},
        {"partial body", server.url("/partial"), 0},
        {"never answers", server.url("/silent"), 0},
        {"not found", server.url("/missing"), 404},
        {"not http", "file:///etc/passwd", 0},
        {"malformed address", "http://[::1", 0},
    };
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        auto answer = fetch(client, get(c.url, c.name));
        // Stops the whole test when an answer is missing, because the checks below read through
        // the optional.
        ASSERT_TRUE(answer) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.name;
        EXPECT_FALSE(answer->succeeded) << c.name;
        EXPECT_EQ(answer->responseCode, c.expectedCode) << c.name;
        EXPECT_FALSE(answer->errorBuffer.empty()) << c.name;
        EXPECT_EQ(answer->tag, c.name);
    }
}

TEST(HttpClient, NotFoundKeepsTheBodyOfTheErrorPage) {
    TestHttpServer server;
    HttpClient client(quickOptions());
    // No route is set up, so the server replies with its own 404 page; the answer is marked with
    // an error text and yet keeps that page as its body.
    auto answer = fetch(client, get(server.url("/nowhere")));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->errorBuffer, "HTTP status 404");
    EXPECT_NE(answer->body.find("no such page"), std::string::npos);
}

TEST(HttpClient, FollowsRedirectsUnlessToldNotTo) {
    TestHttpServer server;
    server.route("/start", TestHttpServer::redirect(302, "/middle"));
    // The first redirect gives only a path and this one a full address, so following the chain
    // covers both forms.
    server.route("/middle", TestHttpServer::redirect(301, server.url("/final")));
    server.route("/final", TestHttpServer::page("arrived"));
    HttpClient client(quickOptions());

    auto followed = fetch(client, get(server.url("/start")));
    ASSERT_TRUE(followed);
    EXPECT_TRUE(followed->succeeded);
    EXPECT_EQ(followed->body, "arrived");
    EXPECT_EQ(followed->effectiveUrl, server.url("/final"));

    HttpRequest oneHop = get(server.url("/start"));
    // The redirect itself now becomes the answer. It counts as failed, since 302 is not a success,
    // but it carries the target so that the caller can go on from there.
    oneHop.followRedirects = false;
    auto stopped = fetch(client, oneHop);
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(stopped->succeeded);
    EXPECT_EQ(stopped->responseCode, 302);
    EXPECT_EQ(stopped->redirectUrl, server.url("/middle"));  // made absolute
}

TEST(HttpClient, RedirectLoopEnds) {
    TestHttpServer server;
    server.route("/loop", TestHttpServer::redirect(302, "/loop"));
    HttpClient client(quickOptions());
    auto answer = fetch(client, get(server.url("/loop")));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->succeeded);
    EXPECT_FALSE(answer->errorBuffer.empty());
    // Six requests are the first one plus at most five redirects; past that the client gives up
    // with an error.
    EXPECT_LE(server.requests().size(), 6u);
}

TEST(HttpClient, OversizedAnswerFails) {
    TestHttpServer server;
    server.route("/huge", TestHttpServer::page(std::string(5000, 'x')));
    server.route("/fits", TestHttpServer::page(std::string(1000, 'x')));
    HttpClient::Options options = quickOptions();
    // The limit is inclusive: a body of exactly 1000 bytes passes, while the one of 5000 fails
    // with the limit named in its error text.
    options.maxResponseBytes = 1000;
    HttpClient client(options);
    auto huge = fetch(client, get(server.url("/huge")));
    ASSERT_TRUE(huge);
    EXPECT_FALSE(huge->succeeded);
    EXPECT_NE(huge->errorBuffer.find("longer than 1000"), std::string::npos);
    auto fits = fetch(client, get(server.url("/fits")));
    ASSERT_TRUE(fits);
    EXPECT_TRUE(fits->succeeded);
}

TEST(HttpClient, ShutdownWithTransfersInFlightIsQuickAndSilent) {
    TestHttpServer server;
    server.route("/silent", TestHttpServer::misbehave(TestHttpServer::Behaviour::NEVER_ANSWER));
    server.route("/fast", TestHttpServer::page("done"));
    HttpClient::Options options;  // default, long timeouts: only shutdown can end the transfers
    options.shutdownWait = 2s;
    HttpClient client(options);
    int calls = 0;
    for (int i = 0; i < 4; ++i) {
        HttpRequest request = get(server.url("/silent"));
        request.callback = [&](const HttpResponse&) { ++calls; };
        client.send(std::move(request));
    }
    HttpRequest fast = get(server.url("/fast"));
    fast.callback = [&](const HttpResponse&) { ++calls; };
    client.send(std::move(fast));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // All five requests have to be at the server before the shutdown, or it would have no
    // transfers under way to abort.
    while (server.requests().size() < 5 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(server.requests().size(), 5u);
    std::this_thread::sleep_for(50ms);  // "/fast" has answered; its answer is never dispatched

    const auto started = std::chrono::steady_clock::now();
    client.shutdown();
    // The 1 s bound is below the 2 s shutdownWait, so passing it shows that the silent transfers
    // were cut off.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);  // aborted, not waited out
    EXPECT_TRUE(client.isShutDown());
    // Shutdown discards the finished "/fast" answer along with the four aborted requests: nothing
    // is left to dispatch or pending, and no callback has run.
    EXPECT_EQ(client.dispatchResponses(), 0u);
    EXPECT_EQ(client.getPendingCount(), 0u);
    EXPECT_EQ(calls, 0);
    client.shutdown();  // twice is harmless
}

// Requests sent before a shutdown are dropped without a word, but those sent after it are each
// answered with a failure, so a caller waiting on its callback is not left hanging.
TEST(HttpClient, ARequestAfterShutdownGetsAFailedAnswerInsteadOfNone) {
    TestHttpServer server;
    server.route("/page", TestHttpServer::page("never fetched"));
    HttpClient client(quickOptions());
    client.shutdown();
    std::vector<HttpResponse> answers;
    for (const char* tag : {"first", "second"}) {
        HttpRequest request = get(server.url("/page"), tag);
        request.callback = [&](const HttpResponse& response) {
            answers.push_back(response);
            // True only for the first answer, so just one further request is sent from inside a
            // callback.
            if (answers.size() == 1) {
                HttpRequest next = get(server.url("/page"), "from a callback");
                next.callback = [&](const HttpResponse& later) { answers.push_back(later); };
                client.send(std::move(next));
            }
        };
        client.send(std::move(request));
    }
    EXPECT_EQ(client.getPendingCount(), 2u);
    EXPECT_TRUE(answers.empty()) << "answers come from the frame loop, not from send()";
    // Returns 2 and not 3: the request sent from the first callback is answered on the next
    // dispatch. A callback that keeps sending thus cannot hold one dispatch in an endless loop.
    EXPECT_EQ(client.dispatchResponses(), 2u);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].tag, "first");
    EXPECT_EQ(answers[1].tag, "second");
    for (const HttpResponse& answer : answers) {
        EXPECT_FALSE(answer.succeeded);
        EXPECT_EQ(answer.responseCode, 0);
        EXPECT_EQ(answer.errorBuffer, "the HTTP client is shut down");
    }
    EXPECT_EQ(client.dispatchResponses(), 1u);  // the one sent from a callback
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2].tag, "from a callback");
    client.send(get(server.url("/page")));  // no callback: answered all the same
    // Another shutdown does not discard an answer queued after the first one, so the dispatch
    // below still counts it, though it has no callback to run.
    client.shutdown();
    EXPECT_EQ(client.dispatchResponses(), 1u);
    EXPECT_EQ(client.getPendingCount(), 0u);
    // The failed answers were made locally; nothing was sent over the network.
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, DestroyingTheClientMidTransferIsSafe) {
    TestHttpServer server;
    server.route("/silent", TestHttpServer::misbehave(TestHttpServer::Behaviour::NEVER_ANSWER));
    const auto started = std::chrono::steady_clock::now();
    {
        // The inner block makes the destructor run before the time is checked. With default
        // options, whose timeouts are long, only the destructor can end the silent transfer within
        // 3 s.
        HttpClient client;
        int calls = 0;
        HttpRequest request = get(server.url("/silent"));
        request.callback = [&calls](const HttpResponse&) { ++calls; };
        client.send(std::move(request));
        // Gives the transfer time to get under way, so that the client is destroyed in the middle
        // of it.
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(HttpClient, CallbackMaySendTheNextRequest) {
    TestHttpServer server;
    server.route("/first", TestHttpServer::page("1"));
    server.route("/second", TestHttpServer::page("2"));
    HttpClient client(quickOptions());
    std::string second;
    HttpRequest request = get(server.url("/first"));
    request.callback = [&](const HttpResponse&) {
        HttpRequest next = get(server.url("/second"));
        next.callback = [&](const HttpResponse& response) { second = response.body; };
        // Sends from inside a dispatch, while the first answer is still being delivered.
        client.send(std::move(next));
    };
    client.send(std::move(request));
    // One pump serves both requests: it goes on past the first answer until the second callback
    // has filled the string.
    testsupport::pumpUntil(
        client, [&] { return !second.empty(); }, 10s);
    EXPECT_EQ(second, "2");
}

TEST(HttpClient, ThisMachineIsReachedWithoutTheEnvironmentsProxy) {
    TestHttpServer server;
    server.route("/local", TestHttpServer::page("direct"));
    // Nothing listens on this port, so a request that went through the proxy would fail; success
    // proves a direct connection.
    const std::string deadProxy = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort());
    testsupport::ScopedEnv proxy("http_proxy", deadProxy.c_str());
    // Names an unrelated host, so the exemption for this machine has to come from the client and
    // not from the environment.
    testsupport::ScopedEnv exceptions("no_proxy", "records.example");
    HttpClient client(quickOptions());  // reads the environment when created
    auto answer = fetch(client, get(server.url("/local")));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->succeeded) << answer->errorBuffer;
    EXPECT_EQ(answer->body, "direct");
}

TEST(HttpClient, SharedClientComesAndGoes) {
    HttpClient* shared = HttpClient::getInstance();
    EXPECT_EQ(shared, HttpClient::getInstance());
    EXPECT_FALSE(shared->isShutDown());
    // The pointer held above is dangling from here on and must not be used again.
    HttpClient::destroyInstance();
    HttpClient::destroyInstance();  // nothing left to destroy
}

TEST(HttpClient, LogsNeverSeeQueriesOrCredentials) {
    // The query and the fragment are cut off, and a user and password before the host are removed.
    // An @ in the path is no credential and stays, as in "a@b". Text that is not an address still
    // loses everything from its question mark on.
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.org/login.jsp?service=google&token=abc", "https://example.org/login.jsp"},
        {"https://user:pw@example.org/a#frag", "https://example.org/a"},
        {"https://example.org/a@b?x=1", "https://example.org/a@b"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"not a url?secret", "not a url"},
    };
    for (const auto& [url, redacted] : cases) EXPECT_EQ(engine::redactUrlForLog(url), redacted) << url;
}
