#pragma once
// The in-level screens' way to the record server: the record server client (Communication) with the
// in-level menu as the screen its answers reach, and the sign-in dialog over the menu.

#include "ingame/IngameServices.h"

class Communication;
class UploadQueue;

class RecordServerPlay : public OnlinePlay {
public:
    // `client` and `queue` are not owned; null: the shared ones.
    explicit RecordServerPlay(Communication* client = nullptr, UploadQueue* queue = nullptr);

    // True while the record server's address may be used (https, or http on this machine).
    bool isAvailable() const override;
    void setMenuInstance(IngameMenu* menu) override;
    void removeMenuInstance(IngameMenu* menu) override;
    void getFriendRecords(const std::string& world, const std::string& stage, const std::string& level) override;
    void getRecord(const std::string& recordId) override;
    void getPicture(const std::string& tag, const std::string& url) override;
    void getUserInfo() override;
    void getStatusPicture(const std::string& service, const std::string& url) override;
    // The sign-in dialog of the service over the menu (z-order 5), in the stage colour.
    void signIn(IngameMenu& menu, const std::string& service) override;
    void updateRecord(const std::string& world, const std::string& stage, const std::string& level, float levelTime,
                      const std::string& ghost, bool best) override;
    bool hasPendingUploads() const override;

private:
    Communication* _client;       // not owned
    UploadQueue* _queue;          // not owned
    IngameMenu* _menu = nullptr;  // the registered menu; not owned
};
