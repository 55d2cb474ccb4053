// Against the reference record server started by the test: signing in with each service through the
// sign-in dialog's web view (the navigator, which follows every redirect of the stand-in pages),
// uploading a finished run, finding it among the level's records, and no secret in the game's log.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "OnlineFixture.h"
#include "ReferenceServer.h"
#include "app/Base64.h"
#include "app/Utilities.h"
#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Director.h"
#include "online/JsonTree.h"
#include "online/LoginDialog.h"
#include "online/SignIn.h"
#include "online/UploadQueue.h"
#include "support/LogCapture.h"
#include "support/SceneRoot.h"

namespace {

using onlinetest::FakeMenu;

// Frames of the loop (scheduler, HTTP answers, end of frame) until `done`, at most `seconds`.
bool runFramesUntil(const std::function<bool()>& done, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        engine::Director::getInstance()->getScheduler()->update(1.f / 60);
        engine::HttpClient::dispatchSharedResponses();
        engine::AutoreleasePool::current().clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A recorded run of level (0, 0, 0) that the server's plausibility check accepts.
Record recordedRun() {
    std::ifstream in(std::string(INKSTRIDE_SOURCE_DIR) + "/tests/server/fixtures/driver_runs/0_0_0.json");
    std::stringstream text;
    text << in.rdbuf();
    const auto json = JsonValue::parse(text.str());
    if (!json) return {};
    return Record("", "", "0", "0", "0", json->stringMember("level_time").value_or(""),
                  json->stringMember("ghost").value_or(""));
}

// An address on this machine where nothing listens (a port just given up).
std::string deadAddress() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class ReferenceServerTest : public onlinetest::OnlineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::test::ensureHeadlessGL());
        OnlineTest::SetUp();
        ASSERT_TRUE(server.started());
        BuildSettings::overrideServerUrl(server.baseUrl());
        BuildSettings::overrideStandInIdentity("Ann Lee");
    }
    void TearDown() override {
        BuildSettings::overrideStandInIdentity("");
        OnlineTest::TearDown();
    }
    // Signs in with `service` through the dialog; the secrets of the state go to `secrets`.
    LoginDialog::Notice signIn(const std::string& service, std::vector<std::string>& secrets) {
        const std::string address = signInAddress(service);
        const std::string state = address.substr(address.rfind("state=") + 6);
        secrets.push_back(state);
        if (const auto json = JsonValue::parse(base64Decode(uriDecode(state)))) {
            secrets.push_back(json->stringMember("state").value_or("<none>"));
            secrets.push_back(json->stringMember("verify").value_or("<none>"));
        }
        LoginDialog* dialog = LoginDialog::create(address, {}, engine::Size(800.f, 500.f), engine::Color3B(10, 20, 30));
        dialog->retain();
        root.node()->addChild(dialog);
        runFramesUntil([&] { return dialog->getNotice() != LoginDialog::Notice::NONE; });
        const LoginDialog::Notice notice = dialog->getNotice();
        EXPECT_TRUE(runFramesUntil([&] { return dialog->getParent() == nullptr; }, 10)) << "the notice goes by itself";
        dialog->release();
        return notice;
    }

    onlinetest::ReferenceServer server;
    testsupport::SceneRoot root;
};

TEST_F(ReferenceServerTest, SignInWithEveryServiceUploadARunAndFindItWithNoSecretInTheLog) {
    testsupport::LogCapture log;
    std::vector<std::string> secrets;
    for (const char* service : {"google", "facebook", "twitter"}) {
        EXPECT_EQ(signIn(service, secrets), LoginDialog::Notice::SUCCESS) << service;
        EXPECT_EQ(account()->getService(), service);
    }
    // One player across the three services: the state carried the user id of the first sign-in.
    const std::string userId = account()->getUserId();
    EXPECT_EQ(userId.size(), 24u);
    ASSERT_FALSE(account()->getGoogleToken().empty());
    ASSERT_FALSE(account()->getFacebookToken().empty());
    ASSERT_FALSE(account()->getTwitterToken().empty());
    ASSERT_FALSE(account()->getTwitterTokenSecret().empty());
    secrets.insert(secrets.end(), {userId, account()->getGoogleToken(), account()->getFacebookToken(),
                                   account()->getTwitterToken(), account()->getTwitterTokenSecret()});

    // The upload of a finished run, through the shared HTTP client as the game sends it.
    Communication real;
    const Record run = recordedRun();
    ASSERT_FALSE(run.getGhost().empty());
    bool uploaded = false;
    const size_t before = log.lines().size();
    real.updateRecord("0", "0", "0", static_cast<float>(parseLevelTime(run.getLevelTime())), run.getGhost());
    ASSERT_TRUE(runFramesUntil([&] {
        for (size_t i = before; i < log.lines().size(); ++i) uploaded |= log.lines()[i] == "response code: 200";
        return uploaded;
    }));

    // The level's records now hold it as the player's own; the status names every service.
    real.setMenuInstance(&menu);
    real.getFriendRecords("0", "0", "0");
    ASSERT_TRUE(runFramesUntil([&] { return !menu.lists.empty() || menu.failures || menu.noRecords; }));
    ASSERT_EQ(menu.lists.size(), 1u);
    ASSERT_EQ(menu.lists[0].size(), 1u);
    EXPECT_TRUE(menu.lists[0][0].isOwn);
    EXPECT_EQ(menu.lists[0][0].name, "Ann Lee");
    secrets.push_back(menu.lists[0][0].recordId);
    real.getUserInfo();
    ASSERT_TRUE(runFramesUntil([&] { return !menu.statuses.empty(); }));
    for (const User& user : menu.statuses[0]) EXPECT_TRUE(user.isLoggedIn()) << user.getService();
    // The picture of a signed-in row comes from the server's avatars.
    real.getStatusPicture("google", menu.statuses[0][0].getPictureUrl());
    EXPECT_TRUE(runFramesUntil([&] { return !menu.statusPictures.empty(); }));

    const std::string whole = log.all();
    EXPECT_NE(whole.find("uri http://127.0.0.1"), std::string::npos) << "the pages were logged, without queries";
    for (const std::string& secret : secrets) {
        ASSERT_GE(secret.size(), 8u);
        EXPECT_EQ(whole.find(secret), std::string::npos) << "a secret in the log";
    }
    real.removeMenuInstance();
}

TEST_F(ReferenceServerTest, ARunFinishedWhileTheServerIsDownArrivesOnceWhenItIsBack) {
    std::vector<std::string> secrets;
    ASSERT_EQ(signIn("google", secrets), LoginDialog::Notice::SUCCESS);
    Communication real;
    UploadQueue queue(&real);
    const Record run = recordedRun();
    ASSERT_FALSE(run.getGhost().empty());
    const float time = static_cast<float>(parseLevelTime(run.getLevelTime()));

    // The finish while the server cannot be reached: the run waits.
    BuildSettings::overrideServerUrl(deadAddress());
    ASSERT_TRUE(queue.add("0", "0", "0", time, run.getGhost()));
    ASSERT_TRUE(runFramesUntil([&] { return !queue.isSending(); }));
    EXPECT_EQ(queue.failures(), 1);
    ASSERT_TRUE(queue.hasPending());

    // The server is back: at the end of the back-off the run goes, and is acknowledged.
    BuildSettings::overrideServerUrl(server.baseUrl());
    ASSERT_TRUE(runFramesUntil([&] {
        queue.update();
        return !queue.hasPending();
    }));
    // Over a few more back-off periods nothing else is sent.
    runFramesUntil(
        [&] {
            queue.update();
            return false;
        },
        3);
    EXPECT_EQ(countOf(server.log(), "POST /record/update 200"), 1u);
    EXPECT_EQ(countOf(server.log(), "/record/update"), 1u);

    real.setMenuInstance(&menu);
    real.getFriendRecords("0", "0", "0");
    ASSERT_TRUE(runFramesUntil([&] { return !menu.lists.empty() || menu.failures || menu.noRecords; }));
    ASSERT_EQ(menu.lists.size(), 1u);
    ASSERT_EQ(menu.lists[0].size(), 1u);
    EXPECT_TRUE(menu.lists[0][0].isOwn);
    EXPECT_NEAR(parseLevelTime(menu.lists[0][0].levelTime), time, 1e-4);
    real.removeMenuInstance();
}

TEST_F(ReferenceServerTest, AnUploadSentAgainWithItsKeyIsAnsweredAsBeforeAndAnotherRunWithItIsRefused) {
    std::vector<std::string> secrets;
    ASSERT_EQ(signIn("google", secrets), LoginDialog::Notice::SUCCESS);
    Communication real;
    const Record run = recordedRun();
    PendingRun pending;
    pending.world = pending.stage = pending.level = "0";
    pending.levelTime = run.getLevelTime();
    pending.ghost = run.getGhost();
    pending.key = "retry-key-1";
    std::vector<engine::HttpResponse> answers;
    auto send = [&](const PendingRun& upload) {
        const size_t before = answers.size();
        ASSERT_TRUE(real.uploadPendingRun(upload, [&](const engine::HttpResponse& r) { answers.push_back(r); }));
        ASSERT_TRUE(runFramesUntil([&] { return answers.size() > before; }));
    };
    send(pending);
    send(pending);  // as after an answer that was lost
    PendingRun other = pending;
    other.levelTime = std::to_string(parseLevelTime(pending.levelTime) + 0.01);  // still a plausible run
    send(other);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].responseCode, 200);
    EXPECT_EQ(answers[1].responseCode, 200);
    EXPECT_EQ(answers[1].body, answers[0].body);
    EXPECT_NE(answers[0].body.find("\"stored\":true"), std::string::npos);
    EXPECT_EQ(answers[2].responseCode, 409);
}

TEST_F(ReferenceServerTest, ALoginPageOfAnotherOriginStoresNothingAndShowsNoNotice) {
    testsupport::LogCapture log;
    LoginDialog* dialog = LoginDialog::create(server.baseUrl() + "/health", {}, engine::Size(800.f, 500.f), {});
    root.node()->addChild(dialog);
    const std::string lookalike =
        "http://127.0.0.2:" + server.baseUrl().substr(server.baseUrl().rfind(':') + 1) +
        "/login.jsp?service=google&user_id=EVILUSER00000000000000&token=EVILTOKEN&user_pic_url=x";
    dialog->onWebViewDidFinishLoading(dialog->getWebView(), lookalike);
    EXPECT_EQ(dialog->getNotice(), LoginDialog::Notice::NONE);
    EXPECT_EQ(account()->getGoogleToken(), "");
    EXPECT_EQ(account()->getUserId(), "");
    EXPECT_FALSE(log.contains("EVILTOKEN"));
    // The same page on the server's own origin signs in.
    dialog->onWebViewDidFinishLoading(dialog->getWebView(),
                                      server.baseUrl() + lookalike.substr(lookalike.find("/login.jsp")));
    EXPECT_EQ(dialog->getNotice(), LoginDialog::Notice::SUCCESS);
    EXPECT_EQ(account()->getGoogleToken(), "EVILTOKEN");
    EXPECT_FALSE(log.contains("EVILTOKEN"));
}

}  // namespace
