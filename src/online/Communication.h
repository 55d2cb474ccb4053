#pragma once
// The record server client: uploads finished runs, fetches the friends' records of a level and one
// record with its ghost, asks which services the player is signed in to, and downloads pictures.
// Every request is asynchronous: the engine's HTTP client sends it, and its answer is handled on the
// main thread by one of the on...Response handlers below, which hands the result to the screen
// registered at that moment (the in-level menu or the status bar) if the answer is still meant for it.
//
// What is never written to the log: a request body's values (the log names the fields only), an
// address's query, any token, token secret, user id or ghost. Answers are logged by their size.
//
// Tags say whom an answer is for:
//   friends' records, user information   menu id + "#" + request number (the latest one counts)
//   a record                              menu id (and it must match the menu's active row)
//   a row's picture                       menu id + "/" + record id
//   an account panel picture              menu id + "/" + service + "/" + number of its user request
//   sign-in status of the status bar      "status#" + request number (the latest one counts)
// so an answer for a menu that was replaced, for a panel that was closed and opened again, or for a
// status asked again since, changes nothing.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "engine/network/HttpClient.h"
#include "online/PendingRun.h"
#include "online/RecordAnswers.h"

class FriendRecordRows;
class RecordServerMenu;
class StatusBarScreen;

namespace engine {
class Sprite;
}

class Communication {
public:
    // What sends a request (the shared HTTP client by default; a test catches the requests).
    using Sender = std::function<void(engine::HttpRequest)>;

    // Pictures larger than this are not shown.
    static constexpr size_t MAX_PICTURE_BYTES = 1024 * 1024;

    // The process-wide client, created on first use.
    static Communication* getInstance();

    explicit Communication(Sender sender = {});

    // The registered screens; not owned. Removing only forgets the screen.
    void setMenuInstance(RecordServerMenu* menu);
    void removeMenuInstance();
    void setStatusBarInstance(StatusBarScreen* bar);
    void removeStatusBarInstance();
    // Called on the main thread after every successful answer of the record server but an upload of a
    // queued run (the upload queue sends what waits once the server is seen to answer).
    void setSuccessListener(std::function<void()> listener) { _successListener = std::move(listener); }
    bool hasMenu() const { return _menu != nullptr; }
    bool hasStatusBar() const { return _statusBar != nullptr; }

    // --- requests (the arguments are copied) ----------------------------------------------------------
    // The record of a friends' list row with its ghost, for the registered menu's active row.
    void getRecord(const std::string& recordId);
    // The friends' records of a level (catalogue indices as decimal text), for the registered menu.
    void getFriendRecords(const std::string& world, const std::string& stage, const std::string& level);
    // A finished run: its time in seconds and its ghost document.
    void updateRecord(const std::string& world, const std::string& stage, const std::string& level, float levelTime,
                      const std::string& ghost);
    // A queued run with its idempotency key, the tokens stored now; `done` gets the answer. False
    // (nothing sent) when the base URL may not be used.
    bool uploadPendingRun(const PendingRun& run, std::function<void(const engine::HttpResponse&)> done);
    // The services the player is signed in to, for the registered menu's account panel.
    void getUserInfo();
    // The same, for the registered status bar.
    void getLoginStatus();
    // The picture of the registered menu's friends' row of `recordId`.
    void getPicture(const std::string& recordId, const std::string& url);
    // The picture of a service's row of the registered menu's account panel.
    void getStatusPicture(const std::string& service, const std::string& url);

    // --- answers (called by the requests' callbacks; public for tests) ------------------------------
    // The stored tokens as the request carried them: Google, Facebook, Twitter, Twitter's secret.
    using SentTokens = std::array<std::string, 4>;
    void onGetFriendRecordsResponse(const engine::HttpResponse& response);
    void onGetRecordResponse(const engine::HttpResponse& response);
    void onUpdateRecordResponse(const engine::HttpResponse& response);
    void onGetUserInfoResponse(const engine::HttpResponse& response, const SentTokens& sent);
    void onGetLoginStatusResponse(const engine::HttpResponse& response, const SentTokens& sent);
    void onGetPictureResponse(const engine::HttpResponse& response);
    void onGetStatusPictureResponse(const engine::HttpResponse& response);

    // --- helpers shared with the sign-in --------------------------------------------------------------
    // The base URL in use when it may be used: https, or http on the loopback interface; nothing
    // otherwise (then no request is sent, and the log says so once).
    static std::optional<std::string> usableBaseUrl();
    // The token part of a body: "&g_token=...&fb_token=...&tw_token=...&tw_token_secret=...", each
    // value percent-encoded.
    static std::string tokenPart(const SentTokens& tokens);
    static SentTokens storedTokens();
    // A picture answer as a sprite (autoreleased): status 200, at most MAX_PICTURE_BYTES, an image the
    // engine's loader reads with a width and a height; null otherwise.
    static engine::Sprite* decodePicture(const engine::HttpResponse& response);

private:
    // Sends a POST of `path` with `body`; false (nothing sent) when the base URL may not be used. A
    // successful answer calls the success listener after `handler` when `tellSuccess`.
    bool post(const std::string& path, std::string body, std::string tag,
              std::function<void(const engine::HttpResponse&)> handler, bool tellSuccess = true);
    void getImage(const std::string& url, std::string tag, std::function<void(const engine::HttpResponse&)> handler);
    // The common start of a handler: logs the status, and the failure. True when the answer succeeded.
    static bool logResponse(const char* what, const engine::HttpResponse& response);
    // Clears the stored token of every service the answer reports as signed out, when the token it
    // carried is still the stored one.
    static void clearSignedOutTokens(const std::array<ServiceStatus, 3>& status, const SentTokens& sent);
    bool isForMenu(const std::string& tag) const;

    // The body of an upload: the level, the tokens stored now, the time and the ghost.
    static std::string updateBody(const std::string& world, const std::string& stage, const std::string& level,
                                  const std::string& levelTime, const std::string& ghost);

    Sender _sender;
    std::function<void()> _successListener;
    RecordServerMenu* _menu = nullptr;      // not owned
    StatusBarScreen* _statusBar = nullptr;  // not owned
    unsigned _friendsRequest = 0;
    unsigned _userInfoRequest = 0;
    unsigned _statusRequest = 0;
};
