/*
 * Hands the online requests of a running level on to the record server client and decides whether
 * a finished run goes through the upload queue or straight out. The registered menu is held both
 * here and in the client, so setMenuInstance and removeMenuInstance change the two together.
 * Nothing here waits for an answer: the getters return nothing.
 */
#include "ingame/RecordServerPlay.h"

#include "ingame/IngameMenu.h"
#include "online/Communication.h"
#include "online/SignIn.h"
#include "online/UploadQueue.h"

namespace {
constexpr int Z_LOGIN_DIALOG = 5;
}

RecordServerPlay::RecordServerPlay(Communication* client, UploadQueue* queue)
    : _client(client ? client : Communication::getInstance()), _queue(queue ? queue : UploadQueue::getInstance()) {}

bool RecordServerPlay::isAvailable() const { return Communication::usableBaseUrl().has_value(); }

void RecordServerPlay::setMenuInstance(IngameMenu* menu) {
    _menu = menu;
    _client->setMenuInstance(menu);
}

void RecordServerPlay::removeMenuInstance(IngameMenu* menu) {
    // A menu that leaves after another took its place keeps the newer one registered.
    if (menu != _menu) return;
    // Clearing both sides drops the client's registration along with this pointer, so neither
    // keeps a menu that has left.
    _menu = nullptr;
    _client->removeMenuInstance();
}

void RecordServerPlay::getFriendRecords(const std::string& world, const std::string& stage, const std::string& level) {
    _client->getFriendRecords(world, stage, level);
}

void RecordServerPlay::getRecord(const std::string& recordId) { _client->getRecord(recordId); }

void RecordServerPlay::getPicture(const std::string& tag, const std::string& url) { _client->getPicture(tag, url); }

void RecordServerPlay::getUserInfo() { _client->getUserInfo(); }

void RecordServerPlay::getStatusPicture(const std::string& service, const std::string& url) {
    _client->getStatusPicture(service, url);
}

void RecordServerPlay::signIn(IngameMenu& menu, const std::string& service) {
    openLoginDialog(&menu, service, menu.getStageColor(), Z_LOGIN_DIALOG);
}

// When add returns true the queue has the run and nothing is sent here. When it returns false, a
// best run still goes out by the direct call below.
void RecordServerPlay::updateRecord(const std::string& world, const std::string& stage, const std::string& level,
                                    float levelTime, const std::string& ghost, bool best) {
    // A new best waits in the store until the server has it; another run is sent once.
    if (best && _queue->add(world, stage, level, levelTime, ghost)) return;
    _client->updateRecord(world, stage, level, levelTime, ghost);
}

bool RecordServerPlay::hasPendingUploads() const { return _queue->hasPending(); }
