#pragma once
// The records list of the in-level menu's records panel: a clipped 300 × 480 window that shows a
// spinning loading icon, then either the list (the friends' rows with the player's own best run in its
// place by time, and the refresh item) or a message with a refresh button. Friends' records reach it
// from the online client; without one (or without a sign-in) it lists the own record only, or says
// that there are no records.
//
// Every request puts the window back into its loading state first (the record server client hands
// over only the answer to the latest request). The rows shown are retained by the list until the next
// request or answer replaces them.
//
// Coordinates are those of the panel the list is added to: the window is the rectangle
// (80, 130, 300, 480).

#include <string>
#include <vector>

#include "engine/base/Ref.h"

#include "engine/scene/Node.h"
#include "engine/ui/Widget.h"
#include "online/OnlineScreens.h"

class FriendRecord;
class OnlinePlay;
class RecordListHost;

namespace engine {
class ClippingRectangleNode;
class Label;
class ListView;
class Sprite;
}  // namespace engine

class SpriteButton;

class FriendRecordList : public engine::Node, public FriendRecordRows {
public:
    static constexpr const char* LOADING_ICON_NAME = "loadingIcon";
    static constexpr const char* BACKGROUND_NAME = "bg";
    static inline const engine::Vec2 ORIGIN{80.f, 130.f};
    static inline const engine::Size SIZE{300.f, 480.f};

    // `host` (not owned) must outlive the list; `online` (not owned) may be null (offline).
    static FriendRecordList* create(RecordListHost* host, OnlinePlay* online);
    using engine::Node::init;
    virtual bool init(RecordListHost* host, OnlinePlay* online);
    ~FriendRecordList() override;

    // Asks for the records of the host's level (back to the loading state first): from the record
    // server while signed in; otherwise the player's own stored run (showOwnRecord), or the no-records
    // message when there is none.
    void requestRecords();
    // The list with the own best run and the refresh item (what an empty answer of the server shows);
    // the no-records message when the level has no stored time.
    void showOwnRecord();

    // --- the server's answers -------------------------------------------------------------------------
    // The friends' rows in the server's order (fastest first), with the own run placed among them by
    // time; the no-records message when there are none and no own time either.
    void setFriendRecords(const std::vector<FriendRecordEntry>& records) override;
    void setFriendRecords(const std::vector<FriendRecord*>& records);
    // The request failed: the failed-connection message and the refresh button.
    void responseFailed() override;
    // No records: the no-records message and the refresh button.
    void noRecordsFound() override;
    // The picture of the shown row of that record id; dropped when there is none.
    void setPicture(const std::string& recordId, engine::Sprite* picture) override;

    // The rows last shown (empty while loading or showing a message).
    std::vector<FriendRecord*> getFriendRecords() const;
    // The shown row of that record id, or null.
    FriendRecord* findFriendRecord(const std::string& recordId) const;

    // Touch handlers (touch ended only): the refresh button of a message, and the one of the list.
    void refreshPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void listRefreshPressed(engine::Ref* sender, engine::Widget::TouchEventType event);

    // --- state, for the menu and tests ------------------------------------------------------------
    engine::Sprite* getLoadingIcon() const { return _loadingIcon; }
    // The message shown now, or null.
    engine::Label* getMessage() const;
    SpriteButton* getRefreshButton() const { return _refreshButton; }
    engine::ListView* getListView() const { return _listView; }

private:
    void showLoading();
    void showRecords(const std::vector<FriendRecord*>& records);
    void showMessage(const std::string& key, bool failedConnection);
    void removeMessages();
    void removeListView();

    RecordListHost* _host = nullptr;                 // not owned
    OnlinePlay* _online = nullptr;                   // not owned
    engine::ClippingRectangleNode* _clip = nullptr;  // child
    engine::Sprite* _loadingIcon = nullptr;          // child of the clip node
    engine::Label* _connectionMessage = nullptr;     // child of the clip node, or null
    engine::Label* _noRecordsMessage = nullptr;      // child of the clip node, or null
    SpriteButton* _refreshButton = nullptr;          // child of the clip node, or null
    engine::ListView* _listView = nullptr;           // child of the clip node, or null
    std::vector<engine::RefPtr<FriendRecord>> _records;
};
