/*
 * A test calls `client`, whose requests land in `sent` through the lambda it was built with;
 * answerLast then plays the server and runs the newest request's callback before it returns. What
 * the client made of the answer is read from `menu` and `bar`, which fill vectors and counters and
 * decide nothing beyond what the test has set in them. SetUp has to run before the client is used,
 * because it registers both fakes and points the settings at kBase.
 */
#pragma once
// The record server client without a network: its requests are caught as they are sent, and the
// screens it answers are fakes that remember every call. Each test has a fresh key-value store of its
// own (the account lives there) and the record server at a loopback address.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/BuildSettings.h"
#include "app/GameConfiguration.h"
#include "engine/scene/Sprite.h"
#include "engine/system/UserDefault.h"
#include "online/Communication.h"
#include "online/OnlineScreens.h"
#include "support/TestSupport.h"

namespace onlinetest {

inline const std::string kBase = "http://127.0.0.1:8080";
inline const std::string kGhost =
    R"({"ghost":[{"t":0,"x":0,"y":0,"r":0,"b":false},{"t":5,"x":500,"y":0,"r":0,"b":false}]})";

// One object is both the menu and its list of rows, so a test finds the calls to either interface
// in the same place.
class FakeMenu : public RecordServerMenu, public FriendRecordRows {
public:
    std::string getMenuId() const override { return menuId; }
    // With `hasList` false this gives null, which lets a test play a menu that has no friend rows.
    FriendRecordRows* getFriendRecordRows() override { return hasList ? this : nullptr; }
    std::optional<Record> getActiveFriendRecord() const override { return active; }
    void setFriendGhost(const Record& record) override { ghosts.push_back(record); }
    void setGhostLoadingFailed() override { ++ghostFailures; }
    void setStatus(const User& google, const User& facebook, const User& twitter) override {
        // Index 0 is google, 1 facebook and 2 twitter; FakeStatusBar gets its services in another
        // order: facebook, twitter, google.
        statuses.push_back({google, facebook, twitter});
    }
    void setStatusPicture(const std::string& service, engine::Sprite* picture) override {
        // Only the size is kept, so no sprite pointer outlives the call.
        statusPictures.emplace_back(service, picture->getContentSize());
    }
    void setFriendRecords(const std::vector<FriendRecordEntry>& records) override { lists.push_back(records); }
    void noRecordsFound() override { ++noRecords; }
    void responseFailed() override { ++failures; }
    void setPicture(const std::string& recordId, engine::Sprite* picture) override {
        pictures.emplace_back(recordId, picture->getContentSize());
    }

    std::string menuId = "M0000000000000000000000A";
    bool hasList = true;
    std::optional<Record> active;
    std::vector<Record> ghosts;
    int ghostFailures = 0;
    std::vector<std::vector<User>> statuses;
    std::vector<std::pair<std::string, engine::Size>> statusPictures;
    std::vector<std::vector<FriendRecordEntry>> lists;
    int noRecords = 0;
    int failures = 0;
    std::vector<std::pair<std::string, engine::Size>> pictures;
};

class FakeStatusBar : public StatusBarScreen {
public:
    struct Shown {
        bool facebook;
        std::string facebookName;
        bool twitter;
        std::string twitterName;
        bool google;
        std::string googleName;
    };
    void setStatus(bool facebook, const std::string& facebookName, bool twitter, const std::string& twitterName,
                   bool google, const std::string& googleName) override {
        shown.push_back({facebook, facebookName, twitter, twitterName, google, googleName});
    }
    std::vector<Shown> shown;
};

class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::UserDefault::destroyInstance();
        engine::UserDefault::setDataDirectory(engine::test::makeTempDir("online-store"));
        // Read before the override: the other way round, TearDown would put kBase back instead of
        // the earlier address.
        _savedServer = BuildSettings::serverUrl();
        BuildSettings::overrideServerUrl(kBase);
        client.setMenuInstance(&menu);
        client.setStatusBarInstance(&bar);
    }
    void TearDown() override {
        BuildSettings::overrideServerUrl(_savedServer);
        engine::UserDefault::destroyInstance();
    }
    GameConfiguration* account() { return GameConfiguration::get(); }

    // The answer `body` with `status` to the request sent last.
    void answerLast(const std::string& body, long status = 200) {
        // Guards the back() calls below, which are undefined on an empty vector. A failure leaves
        // only this helper; the test body goes on.
        ASSERT_FALSE(sent.empty());
        engine::HttpResponse response;
        response.tag = sent.back().tag;
        response.responseCode = status;
        // The whole 2xx range counts as success: 204 succeeds, while 404 fails and carries "HTTP
        // status 404" as its error.
        response.succeeded = status >= 200 && status < 300;
        response.body = body;
        if (!response.succeeded) response.errorBuffer = "HTTP status " + std::to_string(status);
        // The request stays in `sent`, so a second call answers the same one again unless the
        // client has sent another meanwhile.
        sent.back().callback(response);
    }

    std::vector<engine::HttpRequest> sent;
    // `sent` is declared above the client, so it exists before the lambda can append to it and is
    // destroyed after the client.
    Communication client{[this](engine::HttpRequest request) { sent.push_back(std::move(request)); }};
    FakeMenu menu;
    FakeStatusBar bar;

private:
    std::string _savedServer;
};

}  // namespace onlinetest
