/*
 * Sends the game's requests to the record server and passes the answers to the menu or the status
 * bar. Each request carries a tag naming who asked, often with a running number, and the answer is
 * used only if that tag still fits when it arrives, because screens can change or ask again in the
 * meantime. Requests with a body go through post and pictures through getImage; both first ask
 * usableBaseUrl whether the server's address is acceptable. Answers about sign-in also clear
 * stored tokens that the server reports as logged out.
 */
#include "online/Communication.h"

#include <cstdio>

#include "app/BuildSettings.h"
#include "app/GameConfiguration.h"
#include "app/Utilities.h"
#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "ghost/GhostDocument.h"
#include "online/OnlineScreens.h"
#include "online/WebAddress.h"

namespace {

// "name=value&name=value" as "name, name" (the values never reach the log).
std::string fieldNames(const std::string& body) {
    std::string names;
    for (const auto& [name, value] : splitQuery(body)) {
        if (!names.empty()) names += ", ";
        names += name;
    }
    return names;
}

// "m#3" with '#' gives "3". Text without the separator gives an empty string, which never equals a
// request number, so a tag without a number is turned down.
std::string afterLast(const std::string& text, char separator) {
    const size_t at = text.rfind(separator);
    return at == std::string::npos ? std::string() : text.substr(at + 1);
}

}  // namespace

Communication* Communication::getInstance() {
    static Communication instance;
    return &instance;
}

Communication::Communication(Sender sender) : _sender(std::move(sender)) {
    // An empty sender means the shared HTTP client; a caller that passes its own sender receives
    // the requests instead.
    if (!_sender) {
        _sender = [](engine::HttpRequest request) { engine::HttpClient::getInstance()->send(std::move(request)); };
    }
}

// The menu and the status bar are borrowed, not owned. A screen has to be removed here before it
// is destroyed, since a later answer checks the pointer only for null before using it.
void Communication::setMenuInstance(RecordServerMenu* menu) { _menu = menu; }
void Communication::removeMenuInstance() { _menu = nullptr; }
void Communication::setStatusBarInstance(StatusBarScreen* bar) { _statusBar = bar; }
void Communication::removeStatusBarInstance() { _statusBar = nullptr; }

// --- sending ---------------------------------------------------------------------------------------

std::optional<std::string> Communication::usableBaseUrl() {
    const std::string& base = BuildSettings::serverUrl();
    const auto address = WebAddress::parse(base);
    if (address && address->isSecureOrLoopback()) {
        // Request paths begin with a slash, so slashes at the end of the base are cut to avoid
        // doubling them.
        std::string url = base;
        while (!url.empty() && url.back() == '/') url.pop_back();
        return url;
    }
    // Static, so the refusal is logged once per run of the program although each request comes
    // through here.
    static bool told = false;
    if (!told) {
        engine::log("The record server's address is refused: it must be https (or http on this machine)");
        told = true;
    }
    return std::nullopt;
}

// The order is fixed: Google, Facebook, Twitter, Twitter secret. tokenPart and
// clearSignedOutTokens read the entries by index, so a change here must be made there too.
Communication::SentTokens Communication::storedTokens() {
    const GameConfiguration* configuration = GameConfiguration::get();
    return {configuration->getGoogleToken(), configuration->getFacebookToken(), configuration->getTwitterToken(),
            configuration->getTwitterTokenSecret()};
}

// Begins with '&' because it is joined to other fields. Encoding keeps a '&' or '=' inside a token
// from being read as a field border. Empty tokens are sent as empty fields.
std::string Communication::tokenPart(const SentTokens& tokens) {
    return "&g_token=" + uriEncode(tokens[0]) + "&fb_token=" + uriEncode(tokens[1]) +
           "&tw_token=" + uriEncode(tokens[2]) + "&tw_token_secret=" + uriEncode(tokens[3]);
}

// True means only that the request was handed to the sender; the outcome comes later through the
// handler. On false nothing was sent and the handler never runs, so a caller that shows a waiting
// state has to end it itself.
bool Communication::post(const std::string& path, std::string body, std::string tag,
                         std::function<void(const engine::HttpResponse&)> handler, bool tellSuccess) {
    const auto base = usableBaseUrl();
    if (!base) return false;
    engine::HttpRequest request;
    request.url = *base + path;
    request.method = engine::HttpRequest::Method::POST;
    // Has to be logged before the body is moved into the request on the next line.
    engine::log("str %s", fieldNames(body).c_str());
    request.body = std::move(body);
    request.tag = std::move(tag);
    // The handler runs first, so its work is done when the success listener is told. Everything
    // but this is held by value, as post has long returned by then.
    request.callback = [this, tellSuccess, handler = std::move(handler)](const engine::HttpResponse& response) {
        handler(response);
        if (response.succeeded && tellSuccess && _successListener) _successListener();
    };
    _sender(std::move(request));
    engine::log("send request %s", path.c_str());
    return true;
}

void Communication::getImage(const std::string& url, std::string tag,
                             std::function<void(const engine::HttpResponse&)> handler) {
    // Pictures come only the way the record server is reached: https, or http on this machine.
    const auto base = usableBaseUrl();
    const auto baseAddress = base ? WebAddress::parse(*base) : std::nullopt;
    const auto address = WebAddress::parse(url);
    // The scheme must also equal the server's: with an https server, an http picture on this
    // machine is refused. A refused picture is only logged and the handler is not called.
    if (!baseAddress || !address || address->scheme != baseAddress->scheme || !address->isSecureOrLoopback()) {
        engine::log("picture refused: %s", engine::redactUrlForLog(url).c_str());
        return;
    }
    engine::HttpRequest request;
    request.url = url;
    request.tag = std::move(tag);
    request.callback = std::move(handler);
    _sender(std::move(request));
}

void Communication::getRecord(const std::string& recordId) {
    if (!_menu) return;
    // The tag holds the menu's id but not the record's, so the answer is matched to the chosen row
    // by its content in onGetRecordResponse.
    const bool sent = post("/record/get", "record_id=" + uriEncode(recordId), _menu->getMenuId(),
                           [this](const engine::HttpResponse& response) { onGetRecordResponse(response); });
    // No answer will come for a request that was not sent, so the failure is reported right here.
    if (!sent) _menu->setGhostLoadingFailed();
}

void Communication::getFriendRecords(const std::string& world, const std::string& stage, const std::string& level) {
    if (!_menu) return;
    // The number goes up with each call, which makes earlier requests stale at once. After a
    // second call the tag is "m#2" for a menu "m", and a late answer tagged "m#1" is dropped.
    const std::string tag = _menu->getMenuId() + "#" + std::to_string(++_friendsRequest);
    const bool sent = post("/record/friends/get",
                           "world=" + uriEncode(world) + "&stage=" + uriEncode(stage) + "&level=" + uriEncode(level) +
                               tokenPart(storedTokens()),
                           tag, [this](const engine::HttpResponse& response) { onGetFriendRecordsResponse(response); });
    if (!sent) {
        if (FriendRecordRows* rows = _menu->getFriendRecordRows()) rows->responseFailed();
    }
}

// Time and ghost are taken as text, so a fresh run and a stored one are encoded the same way. The
// tokens are those stored at the moment of sending.
std::string Communication::updateBody(const std::string& world, const std::string& stage, const std::string& level,
                                      const std::string& levelTime, const std::string& ghost) {
    return "world=" + uriEncode(world) + "&stage=" + uriEncode(stage) + "&level=" + uriEncode(level) +
           tokenPart(storedTokens()) + "&level_time=" + uriEncode(levelTime) + "&ghost=" + uriEncode(ghost);
}

void Communication::updateRecord(const std::string& world, const std::string& stage, const std::string& level,
                                 float levelTime, const std::string& ghost) {
    // Large enough for any finite float: up to 39 digits before the point, the point, 6 decimals,
    // a sign and the closing zero make 48. A time of 12.5 becomes "12.500000".
    char time[64];
    std::snprintf(time, sizeof time, "%.6f", static_cast<double>(levelTime));
    // The tag stays empty because the answer is only logged and belongs to no screen; this works
    // without a menu.
    post("/record/update", updateBody(world, stage, level, time, ghost), "",
         [this](const engine::HttpResponse& response) { onUpdateRecordResponse(response); });
}

// done also receives failed answers and has to look at the response itself. When this returns
// false, done is never called. The run's stored key is sent unchanged, so repeated attempts at one
// run carry the same key.
bool Communication::uploadPendingRun(const PendingRun& run, std::function<void(const engine::HttpResponse&)> done) {
    return post(
        "/record/update",
        updateBody(run.world, run.stage, run.level, run.levelTime, run.ghost) +
            "&idempotency_key=" + uriEncode(run.key),
        "",
        [done = std::move(done)](const engine::HttpResponse& response) {
            logResponse("update", response);
            done(response);
        },
        false);
}

void Communication::getUserInfo() {
    if (!_menu) return;
    // Read once and used both for the body and for the answer, so the tokens compared later are
    // exactly those that were sent.
    const SentTokens tokens = storedTokens();
    const std::string tag = _menu->getMenuId() + "#" + std::to_string(++_userInfoRequest);
    post("/user/status/get", tokenPart(tokens), tag,
         [this, tokens](const engine::HttpResponse& response) { onGetUserInfoResponse(response, tokens); });
}

void Communication::getLoginStatus() {
    // Needs no menu: the tag starts with a fixed word and the status bar is looked up when the
    // answer arrives.
    const SentTokens tokens = storedTokens();
    post("/user/status/get", tokenPart(tokens), "status#" + std::to_string(++_statusRequest),
         [this, tokens](const engine::HttpResponse& response) { onGetLoginStatusResponse(response, tokens); });
}

void Communication::getPicture(const std::string& recordId, const std::string& url) {
    if (!_menu) return;
    getImage(url, _menu->getMenuId() + "/" + recordId,
             [this](const engine::HttpResponse& response) { onGetPictureResponse(response); });
}

void Communication::getStatusPicture(const std::string& service, const std::string& url) {
    if (!_menu) return;
    // The tag has three parts: menu, service and the number of the latest user info request. That
    // number is not raised here, so a newer getUserInfo makes this picture stale.
    getImage(url, _menu->getMenuId() + "/" + service + "/" + std::to_string(_userInfoRequest),
             [this](const engine::HttpResponse& response) { onGetStatusPictureResponse(response); });
}

// --- answers ---------------------------------------------------------------------------------------

bool Communication::logResponse(const char* what, const engine::HttpResponse& response) {
    engine::log("response %s", what);
    engine::log("response code: %ld", response.responseCode);
    // Only the succeeded flag decides the result; the response code is logged but not judged. Of
    // the body just the size is logged.
    if (!response.succeeded) {
        engine::log("response failed");
        engine::log("error buffer: %s", response.errorBuffer.c_str());
        return false;
    }
    engine::log("response: %zu bytes", response.body.size());
    return true;
}

// Compares the whole text, so callers cut off any number or record part first. True also proves
// that _menu is set, which the handlers rely on.
bool Communication::isForMenu(const std::string& tag) const { return _menu && _menu->getMenuId() == tag; }

void Communication::onGetFriendRecordsResponse(const engine::HttpResponse& response) {
    const bool succeeded = logResponse("friends", response);
    // The cut is made at the last '#', so an id that itself holds one still works.
    if (!isForMenu(response.tag.substr(0, response.tag.rfind('#'))) ||
        afterLast(response.tag, '#') != std::to_string(_friendsRequest)) {
        return;  // for a menu that is gone, or a list asked for again since
    }
    FriendRecordRows* rows = _menu->getFriendRecordRows();
    if (!rows) return;
    if (!succeeded) {
        rows->responseFailed();
        return;
    }
    // A body that cannot be read counts as an empty result, while a failed request is shown as a
    // failure.
    if (const auto records = readFriendRecords(response.body)) {
        rows->setFriendRecords(*records);
    } else {
        rows->noRecordsFound();
    }
}

void Communication::onGetRecordResponse(const engine::HttpResponse& response) {
    const bool succeeded = logResponse("record", response);
    if (!isForMenu(response.tag)) return;
    // A failed request and an unreadable answer both end up as an empty optional and are reported
    // alike.
    const auto record = succeeded ? readRecordAnswer(response.body) : std::nullopt;
    if (!record) {
        _menu->setGhostLoadingFailed();
        return;
    }
    // The player may have picked another row since the request, and the tag cannot show that.
    // Record id, world, stage and level must all match; otherwise the answer is dropped without
    // marking the current row as failed.
    const auto active = _menu->getActiveFriendRecord();
    if (!active || active->getRecordId() != record->getRecordId() || active->getWorld() != record->getWorld() ||
        active->getStage() != record->getStage() || active->getLevel() != record->getLevel()) {
        return;  // an answer for another row than the one waiting
    }
    std::string why;
    // The ghost is parsed here to check it, and the menu is given the original text only when that
    // works.
    if (!readGhostDocument(record->getGhost(), &why)) {
        engine::log("the friend's ghost is refused: %s", why.c_str());
        _menu->setGhostLoadingFailed();
        return;
    }
    engine::log("ghost of %zu bytes", record->getGhost().size());
    // Identity and name come from the row already shown; only the time and the ghost are taken
    // from the answer.
    _menu->setFriendGhost(Record(active->getRecordId(), active->getName(), active->getWorld(), active->getStage(),
                                 active->getLevel(), record->getLevelTime(), record->getGhost()));
}

void Communication::onUpdateRecordResponse(const engine::HttpResponse& response) { logResponse("update", response); }

// The status entries are in the order Google, Facebook, Twitter, as are the tokens. An empty sent
// token tells nothing about a sign-in, so it clears nothing.
void Communication::clearSignedOutTokens(const std::array<ServiceStatus, 3>& status, const SentTokens& sent) {
    GameConfiguration* configuration = GameConfiguration::get();
    // Only a token the server has judged: the one the request carried, when it is still the stored one
    // (a sign-in since the request keeps its new token).
    if (status[0].loggedOut && !sent[0].empty() && configuration->getGoogleToken() == sent[0]) {
        configuration->setGoogleToken("");
    }
    if (status[1].loggedOut && !sent[1].empty() && configuration->getFacebookToken() == sent[1]) {
        configuration->setFacebookToken("");
    }
    // Twitter's token and secret count as one pair: one non-empty half is enough to have been
    // judged, but both must still be the stored ones, and both are cleared together.
    if (status[2].loggedOut && (!sent[2].empty() || !sent[3].empty()) && configuration->getTwitterToken() == sent[2] &&
        configuration->getTwitterTokenSecret() == sent[3]) {
        configuration->setTwitterToken("");
        configuration->setTwitterTokenSecret("");
    }
}

void Communication::onGetUserInfoResponse(const engine::HttpResponse& response, const SentTokens& sent) {
    const bool succeeded = logResponse("user info", response);
    if (!succeeded || !isForMenu(response.tag.substr(0, response.tag.rfind('#'))) ||
        afterLast(response.tag, '#') != std::to_string(_userInfoRequest)) {
        return;
    }
    const auto status = readUserStatus(response.body, true);
    if (!status) return;
    // The stored tokens are brought up to date before the menu is told, so the menu finds them
    // already cleared.
    clearSignedOutTokens(*status, sent);
    _menu->setStatus((*status)[0].user, (*status)[1].user, (*status)[2].user);
}

void Communication::onGetLoginStatusResponse(const engine::HttpResponse& response, const SentTokens& sent) {
    const bool succeeded = logResponse("login status", response);
    // The status bar may have been removed while the request was under way, and only the latest
    // status request counts.
    if (!succeeded || !_statusBar || response.tag != "status#" + std::to_string(_statusRequest)) return;
    const auto status = readUserStatus(response.body, false);
    if (!status) return;
    clearSignedOutTokens(*status, sent);
    const User& google = (*status)[0].user;
    const User& facebook = (*status)[1].user;
    const User& twitter = (*status)[2].user;
    // The bar takes Facebook, Twitter, Google, unlike the array's order. Mixing up the pairs would
    // still compile, as they have the same types.
    _statusBar->setStatus(facebook.isLoggedIn(), facebook.getName(), twitter.isLoggedIn(), twitter.getName(),
                          google.isLoggedIn(), google.getName());
}

// Returns null for whatever cannot be shown, and the callers then leave the picture as it is.
engine::Sprite* Communication::decodePicture(const engine::HttpResponse& response) {
    // The size limit is checked before decoding, so an oversized body never reaches the image
    // reader.
    if (!response.succeeded || response.responseCode != 200 || response.body.empty() ||
        response.body.size() > MAX_PICTURE_BYTES) {
        return nullptr;
    }
    engine::Image image;
    if (!image.initWithBytes(reinterpret_cast<const uint8_t*>(response.body.data()), response.body.size()) ||
        image.getWidth() <= 0 || image.getHeight() <= 0) {
        engine::log("picture not readable: %s", image.getError().c_str());
        return nullptr;
    }
    // Done before the texture is made, because the texture is created from the pixels as they are
    // at that point.
    image.premultiplyAlpha();
    engine::Texture2D* texture = engine::Texture2D::createWithImage(image, true);
    return texture ? engine::Sprite::createWithTexture(texture) : nullptr;
}

void Communication::onGetPictureResponse(const engine::HttpResponse& response) {
    engine::log("picture response code: %ld", response.responseCode);
    // Cut at the first slash, so a record id may contain slashes but the menu's id may not. "m/17"
    // gives menu "m" and record "17".
    const size_t slash = response.tag.find('/');
    if (slash == std::string::npos || !isForMenu(response.tag.substr(0, slash))) return;
    FriendRecordRows* rows = _menu->getFriendRecordRows();
    if (!rows) return;
    if (engine::Sprite* picture = decodePicture(response)) rows->setPicture(response.tag.substr(slash + 1), picture);
}

void Communication::onGetStatusPictureResponse(const engine::HttpResponse& response) {
    engine::log("status picture response code: %ld", response.responseCode);
    const size_t first = response.tag.find('/');
    const size_t last = response.tag.rfind('/');
    // Equal positions mean a single slash, so a part is missing and the tag is refused.
    if (first == std::string::npos || first == last || !isForMenu(response.tag.substr(0, first)) ||
        response.tag.substr(last + 1) != std::to_string(_userInfoRequest)) {
        return;
    }
    if (engine::Sprite* picture = decodePicture(response)) {
        // For "m/abc/3" the slashes are at 1 and 5, so 3 characters from position 2 give the
        // service "abc".
        _menu->setStatusPicture(response.tag.substr(first + 1, last - first - 1), picture);
    }
}
